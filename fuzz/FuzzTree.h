#pragma once

// The nodes of a tree in a fixed order (depth first, children in their rows), for fuzz targets
// that pick nodes by number.

#include "model/DeviceTree.h"

#include <vector>

// Every node that keep(node) accepts.
template <typename TKeep>
std::vector<TDeviceNode *> NodesInOrder(const TDeviceTree &tree, TKeep keep)
{
    std::vector<TDeviceNode *> nodes;
    std::vector<TDeviceNode *> pending;
    for (int row = tree.TopLevelCount() - 1; row >= 0; --row)
        pending.push_back(tree.TopLevel(row));
    while (!pending.empty()) {
        TDeviceNode *node = pending.back();
        pending.pop_back();
        if (keep(node))
            nodes.push_back(node);
        for (int row = node->ChildCount() - 1; row >= 0; --row)
            pending.push_back(node->Child(row));
    }
    return nodes;
}
