#include "workflows/ServerInventory.h"

#include "workflows/PathRules.h"

#include <QSet>

TDeviceNode *OpcDaNode(const TDeviceTree &tree)
{
    return FindChildNode(tree, nullptr, QStringLiteral("DA"));
}

namespace {

// The hosts of the configuration's server entries, one at a time in file order: a configuration
// of 200,000 servers is not gathered into a list for each question asked of it.
template <typename TVisit> void ForEachRegisteredHost(const TEditingState &state, TVisit &&visit)
{
    if (!state.Configuration)
        return;
    const auto servers = state.Configuration->GetOpc_da_server_list();
    for (int i = 0; i < servers->Count(); ++i)
        visit(servers->GetServer(i)->GetHost());
}

int RegisteredCount(const TEditingState &state)
{
    return state.Configuration ? state.Configuration->GetOpc_da_server_list()->Count() : 0;
}

// The hosts of the server nodes under the protocol node, in tree order.
template <typename TVisit> void ForEachHostUnder(const TDeviceNode &da, TVisit &&visit)
{
    for (const TDeviceNode *server = da.FirstChild(); server; server = server->NextSibling())
        visit(HostOfServerNode(server->Text()));
}

} // namespace

QStringList UnusedServerHosts(const TEditingState &state)
{
    const TDeviceNode *da = OpcDaNode(state.Tree);
    if (!da)
        return {};
    QSet<QString> named;
    named.reserve(da->ChildCount());
    ForEachHostUnder(*da, [&](const QString &host) { named.insert(host); });
    QStringList unused;
    ForEachRegisteredHost(state, [&](const QString &host) {
        if (!named.contains(host))
            unused.append(host);
    });
    return unused;
}

QStringList UnregisteredServerHosts(const TEditingState &state)
{
    const TDeviceNode *da = OpcDaNode(state.Tree);
    if (!da)
        return {};
    QSet<QString> registered;
    registered.reserve(RegisteredCount(state));
    ForEachRegisteredHost(state, [&](const QString &host) { registered.insert(host); });
    QStringList missing;
    ForEachHostUnder(*da, [&](const QString &host) {
        if (!registered.contains(host))
            missing.append(host);
    });
    return missing;
}

QStringList DuplicatedHosts(const TEditingState &state)
{
    QSet<QString> seen, reported;
    seen.reserve(RegisteredCount(state));
    QStringList duplicated;
    ForEachRegisteredHost(state, [&](const QString &host) {
        // An entry without a host names no server a rename could reach.
        if (host.isEmpty() || reported.contains(host))
            return;
        if (!seen.contains(host))
            seen.insert(host);
        else {
            reported.insert(host);
            duplicated.append(host);
        }
    });
    return duplicated;
}
