/*
 * Finds nodes and lists texts and paths in a device tree, so that tests can compare its shape with
 * plain strings. The lookups use only the tree's links and rows, and the path list of a map comes
 * from building a new tree and walking that.
 */
#include "NodeLookup.h"

#include "model/DevicePaths.h"
#include "model/MapDocument.h"

#include <utility>
#include <vector>

// A plain walk over the children, independent of the tree's own lookup that tests check.
TDeviceNode *NodeAt(const TDeviceTree &tree, const QStringList &texts)
{
    // The text of this starting node is not checked, and an empty list of texts returns it.
    TDeviceNode *node = tree.FirstNode();
    for (const QString &text : texts) {
        TDeviceNode *found = nullptr;
        for (TDeviceNode *child = node ? node->FirstChild() : nullptr; child && !found;
             child = child->NextSibling()) {
            if (child->Text() == text)
                found = child;
        }
        // After a failed step this is null, and the remaining steps keep it null.
        node = found;
    }
    return node;
}

QStringList ChildTexts(const TDeviceNode *node)
{
    QStringList texts;
    for (const TDeviceNode *child = node ? node->FirstChild() : nullptr; child;
         child = child->NextSibling())
        texts.append(child->Text());
    return texts;
}

QStringList TreePaths(const TDeviceTree &tree)
{
    QStringList paths;
    // Nodes still to visit, each with its parent's path. They are taken from the end, so the
    // visiting order is not the tree's; the final sort makes that harmless.
    std::vector<std::pair<const TDeviceNode *, QString>> pending;
    for (int row = 0; row < tree.TopLevelCount(); ++row)
        pending.emplace_back(tree.TopLevel(row), QString());
    while (!pending.empty()) {
        const auto [node, prefix] = pending.back();
        pending.pop_back();
        const QString path = prefix + u'/' + node->Text();
        paths.append(path);
        for (int row = 0; row < node->ChildCount(); ++row)
            pending.emplace_back(node->Child(row), path);
    }
    paths.sort();
    return paths;
}

QStringList FreshTreePaths(const TMapDocument &map)
{
    TDeviceTree tree;
    BuildDeviceTree(tree, map);
    return TreePaths(tree);
}
