/*
 * Edits the device tree while journalling each change as a step that holds what is needed to
 * reverse it. A forward edit records the state it is about to destroy and then changes the tree;
 * Undo walks the steps from last to first and Redo from first to last, so each step meets the tree
 * as it was when recorded. Ownership of a deleted subtree passes between the tree and the step's
 * Kept, which keeps the node pointers in other steps valid.
 */
#include "model/TreeChange.h"

#include <utility>

void TTreeChange::SetText(TDeviceNode *node, const QString &text)
{
    FSteps.push_back({TKind::Text, node, node->Text(), text, nullptr, 0, nullptr, nullptr});
    FTree.SetText(node, text);
}

void TTreeChange::MoveTo(TDeviceNode *node, TDeviceNode *newParent)
{
    // Parent and row must be read before the move, which changes both.
    FSteps.push_back({TKind::Move, node, {}, {}, node->Parent(), node->Row(), newParent, nullptr});
    FTree.MoveTo(node, newParent);
}

void TTreeChange::Delete(TDeviceNode *node)
{
    TStep step{TKind::Delete, node, {}, {}, node->Parent(), node->Row(), nullptr, nullptr};
    step.Kept = FTree.Take(node);
    FSteps.push_back(std::move(step));
}

void TTreeChange::MergeInto(TDeviceNode *source, TDeviceNode *target)
{
    // Pairs still to merge; what stays under a source once its other children have moved are
    // namesakes, merged in their turn and then deleted with the top source.
    std::vector<std::pair<TDeviceNode *, TDeviceNode *>> pending{{source, target}};
    for (size_t next = 0; next < pending.size(); ++next) {
        const auto [from, into] = pending[next];
        int row = 0;
        // A move brings the next child into the same row, so the row advances only past namesakes.
        // With children A, B, C and B a namesake, A leaves row 0, B stays there and C leaves row
        // 1.
        while (row < from->ChildCount()) {
            TDeviceNode *child = from->Child(row);
            if (TDeviceNode *namesake = FindChildNode(FTree, into, child->Text())) {
                pending.emplace_back(child, namesake);
                ++row;
            } else {
                MoveTo(child, into);
            }
        }
    }
    Delete(source);
}

void TTreeChange::Undo()
{
    for (auto step = FSteps.rbegin(); step != FSteps.rend(); ++step) {
        switch (step->Kind) {
        case TKind::Text:
            FTree.SetText(step->Node, step->OldText);
            break;
        case TKind::Move:
            FTree.MoveTo(step->Node, step->FromParent, step->FromRow);
            break;
        case TKind::Delete:
            FTree.Insert(step->FromParent, step->FromRow, std::move(step->Kept));
            break;
        }
    }
}

void TTreeChange::Redo()
{
    for (TStep &step : FSteps) {
        switch (step.Kind) {
        case TKind::Text:
            FTree.SetText(step.Node, step.NewText);
            break;
        case TKind::Move:
            FTree.MoveTo(step.Node, step.ToParent);
            break;
        case TKind::Delete:
            step.Kept = FTree.Take(step.Node);
            break;
        }
    }
}
