#include "workflows/ServerInventory.h"

#include "workflows/PathRules.h"

#include <QSet>

TDeviceNode *OpcDaNode(const TDeviceTree &tree)
{
    return FindChildNode(tree, nullptr, QStringLiteral("DA"));
}

QStringList RegisteredHosts(const TEditingState &state)
{
    QStringList hosts;
    if (!state.Configuration)
        return hosts;
    const auto servers = state.Configuration->GetOpc_da_server_list();
    for (int i = 0; i < servers->Count(); ++i)
        hosts.append(servers->GetServer(i)->GetHost());
    return hosts;
}

namespace {

QStringList HostsUnderDa(const TDeviceTree &tree)
{
    QStringList hosts;
    if (const TDeviceNode *da = OpcDaNode(tree)) {
        for (const TDeviceNode *server = da->FirstChild(); server; server = server->NextSibling())
            hosts.append(HostOfServerNode(server->Text()));
    }
    return hosts;
}

} // namespace

QStringList UnusedServerHosts(const TEditingState &state)
{
    if (!OpcDaNode(state.Tree))
        return {};
    const QStringList used = HostsUnderDa(state.Tree);
    const QSet<QString> named(used.begin(), used.end());
    QStringList unused;
    for (const QString &host : RegisteredHosts(state)) {
        if (!named.contains(host))
            unused.append(host);
    }
    return unused;
}

QStringList UnregisteredServerHosts(const TEditingState &state)
{
    const QStringList registeredList = RegisteredHosts(state);
    const QSet<QString> registered(registeredList.begin(), registeredList.end());
    QStringList missing;
    for (const QString &host : HostsUnderDa(state.Tree)) {
        if (!registered.contains(host))
            missing.append(host);
    }
    return missing;
}

QStringList DuplicatedHosts(const TEditingState &state)
{
    QSet<QString> seen, reported;
    QStringList duplicated;
    for (const QString &host : RegisteredHosts(state)) {
        // An entry without a host names no server a rename could reach.
        if (host.isEmpty())
            continue;
        if (!seen.contains(host))
            seen.insert(host);
        else if (!reported.contains(host)) {
            reported.insert(host);
            duplicated.append(host);
        }
    }
    return duplicated;
}
