#pragma once

#include "model/DeviceTree.h"

class TMapDocument;

#include <QStringList>

// The node reached from the tree's first node through child texts, e.g. {"[S1{...}]", "D1"}; none
// when a step has no such child.
TDeviceNode *NodeAt(const TDeviceTree &tree, const QStringList &texts);

// The texts of a node's children, in order.
QStringList ChildTexts(const TDeviceNode *node);

// The tree as the sorted list of its nodes' paths ("/DA/[S1{...}]/D1"): what a fresh load shows,
// whatever the order of siblings.
QStringList TreePaths(const TDeviceTree &tree);
// The same for the tree a fresh load of the map builds.
QStringList FreshTreePaths(const TMapDocument &map);
