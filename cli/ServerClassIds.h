#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

class TMapDocument;

// The class identifiers the map writes for each server (protocol.[host{id}]), in the order
// first met, keyed by ServerKey. The tree shows them all as one node "[host{...}]".
using TServerClassIds = QHash<QString, QStringList>;
TServerClassIds ServerClassIds(const TMapDocument &map);

// The key of a server in TServerClassIds: protocol and host, letter case ignored as the tree's
// grouping ignores it.
QString ServerKey(const QString &protocol, const QString &host);
