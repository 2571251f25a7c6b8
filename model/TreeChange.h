#pragma once

#include "model/DeviceTree.h"

#include <QString>
#include <memory>
#include <vector>

// The changes one edit makes to the device tree, done through this journal so that they can be
// taken back and done again exactly: texts, positions and the very node objects (a view, a
// selection or a later journal may hold pointers to them). Undo and Redo must alternate, each
// with the tree as the other left it.
class TTreeChange {
public:
    explicit TTreeChange(TDeviceTree &tree) : FTree(tree) {}
    TTreeChange(const TTreeChange &) = delete;
    TTreeChange &operator=(const TTreeChange &) = delete;

    void SetText(TDeviceNode *node, const QString &text);
    // Makes the node the last child of newParent.
    void MoveTo(TDeviceNode *node, TDeviceNode *newParent);
    // Takes the node and its subtree out of the tree; the journal keeps them for Undo.
    void Delete(TDeviceNode *node);
    // Merges source into target as the load would have built them from one set of paths: each
    // child of source moves under target, or, where target has a child of the same text, merges
    // into that one, level by level; then source goes. Takes any depth without recursion.
    void MergeInto(TDeviceNode *source, TDeviceNode *target);

    bool IsEmpty() const { return FSteps.empty(); }
    void Undo();
    void Redo();

private:
    enum class TKind { Text, Move, Delete };
    struct TStep {
        TKind Kind;
        TDeviceNode *Node;
        QString OldText, NewText; // Text
        TDeviceNode *FromParent;  // Move, Delete: where the node stood
        int FromRow;
        TDeviceNode *ToParent;             // Move: where it went (as last child)
        std::unique_ptr<TDeviceNode> Kept; // Delete, while done
    };

    TDeviceTree &FTree;
    std::vector<TStep> FSteps;
};
