#pragma once

#include "workflows/EditingState.h"

#include <QStringList>
#include <functional>

// The protocol node whose servers opcclient.conf lists ("DA", wherever it sorts among the
// top-level nodes); none when the map has no such node.
TDeviceNode *OpcDaNode(const TDeviceTree &tree);

// Registered hosts that no server node under "DA" names, in file order; none when the map has no
// "DA" node.
QStringList UnusedServerHosts(const TEditingState &state);
// The same hosts handed to visit one at a time, never gathered.
void ForEachUnusedServerHost(const TEditingState &state,
                             const std::function<void(const QString &)> &visit);

// Hosts of the server nodes under "DA" that the configuration does not register, in tree order.
QStringList UnregisteredServerHosts(const TEditingState &state);

// Hosts (not the empty one) that more than one server entry of the configuration has, each
// once, in file order.
QStringList DuplicatedHosts(const TEditingState &state);
