#include "workflows/ServerInventory.h"

#include "workflows/PathRules.h"

#include <QHash>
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

void ForEachUnusedServerHost(const TEditingState &state,
                             const std::function<void(const QString &)> &visit)
{
    const TDeviceNode *da = OpcDaNode(state.Tree);
    if (!da)
        return;
    QSet<QString> named;
    named.reserve(da->ChildCount());
    ForEachHostUnder(*da, [&](const QString &host) { named.insert(host); });
    ForEachRegisteredHost(state, [&](const QString &host) {
        if (!named.contains(host))
            visit(host);
    });
}

QStringList UnusedServerHosts(const TEditingState &state)
{
    QStringList unused;
    ForEachUnusedServerHost(state, [&](const QString &host) { unused.append(host); });
    return unused;
}

QStringList UnregisteredServerHosts(const TEditingState &state)
{
    const TDeviceNode *da = OpcDaNode(state.Tree);
    if (!da)
        return {};
    // The map's hosts are gathered, each marked when an entry registers it, not the
    // configuration's: a list of 200,000 servers beside a map of a few is read, never held.
    QHash<QString, bool> registered;
    registered.reserve(da->ChildCount());
    ForEachHostUnder(*da, [&](const QString &host) { registered.insert(host, false); });
    ForEachRegisteredHost(state, [&](const QString &host) {
        if (const auto named = registered.find(host); named != registered.end())
            *named = true;
    });
    QStringList missing;
    ForEachHostUnder(*da, [&](const QString &host) {
        if (!registered.value(host))
            missing.append(host);
    });
    return missing;
}

QStringList DuplicatedHosts(const TEditingState &state)
{
    // First only the hosts' hashes, then the texts of the hosts whose hash came more than once:
    // a list of 200,000 servers is read twice at most, its texts never gathered.
    QSet<size_t> hashes, repeated;
    hashes.reserve(RegisteredCount(state));
    ForEachRegisteredHost(state, [&](const QString &host) {
        // An entry without a host names no server a rename could reach.
        if (host.isEmpty())
            return;
        const size_t hash = qHash(host);
        if (hashes.contains(hash))
            repeated.insert(hash);
        else
            hashes.insert(hash);
    });
    hashes = {};
    if (repeated.isEmpty())
        return {};
    QSet<QString> seen, reported;
    QStringList duplicated;
    ForEachRegisteredHost(state, [&](const QString &host) {
        if (host.isEmpty() || !repeated.contains(qHash(host)) || reported.contains(host))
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
