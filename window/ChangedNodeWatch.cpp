#include "window/ChangedNodeWatch.h"

#include "window/DeviceTreeModel.h"

TChangedNodeWatch::TChangedNodeWatch(TDeviceTreeModel *model) : FModel(model)
{
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft) { Touched(topLeft); });
    connect(
        model, &QAbstractItemModel::rowsInserted, this,
        [this](const QModelIndex &parent, int first) { Touched(FModel->index(first, 0, parent)); });
    connect(
        model, &QAbstractItemModel::rowsMoved, this,
        [this](const QModelIndex &source, int start, int, const QModelIndex &destination, int row) {
            // `row` counts the destination's rows before the move; moving down within one
            // parent, the moved row itself was one of them.
            Touched(FModel->index(source == destination && row > start ? row - 1 : row, 0,
                                  destination));
        });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &parent) {
        if (!FRemovedFrom.isValid())
            FRemovedFrom = parent;
    });
}

void TChangedNodeWatch::Touched(const QModelIndex &index)
{
    if (index.isValid())
        FTouched.emplace_back(index);
}

TDeviceNode *TChangedNodeWatch::ChangedNode() const
{
    TDeviceNode *nearest = nullptr;
    for (const QPersistentModelIndex &index : FTouched) {
        TDeviceNode *node = index.isValid() ? FModel->NodeFromIndex(index) : nullptr;
        if (node && (!nearest || node->Level() < nearest->Level()))
            nearest = node;
    }
    if (nearest)
        return nearest;
    return FRemovedFrom.isValid() ? FModel->NodeFromIndex(FRemovedFrom) : nullptr;
}
