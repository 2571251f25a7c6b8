#pragma once

#include "model/DeviceTree.h"
#include "model/MapDocument.h"

#include <QList>
#include <QString>
#include <utility>
#include <vector>

// The references of a tree node in the map, found one way for everything that shows or changes
// them: a rename, a move, the references panel, the rename preview and `maptags-cli refs`. A
// node's reference is its tree path as the map writes it, with whatever class identifier the
// map gives the server there, followed by "." (so that D1 leaves D10 alone); a server's is
// "DA.[host{". Each is matched as ReplaceAll matches text: on character boundaries, from left to
// right without overlapping.

// One text the map holds and what an edit writes in its place.
struct TReferencePattern {
    QString Old;
    QString New;
    bool operator==(const TReferencePattern &) const = default;
};
using TReferencePatterns = std::vector<TReferencePattern>;

// The node's ancestors, each followed by ".", in front of name: DA.[S1{...}].D1.Sub
QString TreePath(const TDeviceNode &node, const QString &name);

// The pairs that rewrite oldPath as newPath, both written with the server's class identifier as
// "{...}": one pair for each class identifier with which the map writes oldPath, in the order the
// map first does, each keeping its identifier. A path without "{...}" is one pair as it is. One
// pass over the map's references of the path's server.
TReferencePatterns PathPatterns(const TMapDocument &map, const QString &oldPath,
                                const QString &newPath);

// What renaming the node replaces: a server's host (newName is the host) under every class
// identifier; a device's or sub-device's path (newName is the element, dots already replaced).
TReferencePatterns RenamePatterns(const TMapDocument &map, const TDeviceNode &node,
                                  const QString &newName);
// The node's references (NodePatterns) as a rename to newName rewrites them: what RenamePatterns
// gives, without reading the map again.
TReferencePatterns WithNewName(TReferencePatterns references, const TDeviceNode &node,
                               const QString &newName);
// What moving the device onto the server replaces.
TReferencePatterns MovePatterns(const TMapDocument &map, const TDeviceNode &device,
                                const TDeviceNode &server);
// The node's references: the pairs of a rename to the name it has.
TReferencePatterns NodePatterns(const TMapDocument &map, const TDeviceNode &node);

// The lines (0-based, ascending) that hold an old pattern: the lines the edit changes.
std::vector<int> ReferenceLines(const TMapDocument &map, const TReferencePatterns &patterns);

// Where the old patterns stand in one line of text, as (start, length), left to right.
QList<std::pair<qsizetype, qsizetype>> ReferenceRuns(const QString &line,
                                                     const TReferencePatterns &patterns);
// The line as the edit leaves it.
QString RewrittenLine(const QString &line, const TReferencePatterns &patterns);
