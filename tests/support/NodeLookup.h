#pragma once

#include "model/DeviceTree.h"

#include <QStringList>

// The node reached from the tree's first node through child texts, e.g. {"[S1{...}]", "D1"}; none
// when a step has no such child.
TDeviceNode *NodeAt(const TDeviceTree &tree, const QStringList &texts);

// The texts of a node's children, in order.
QStringList ChildTexts(const TDeviceNode *node);
