#include "window/ChangedNodeWatch.h"

#include "window/DeviceTreeModel.h"

TChangedNodeWatch::TChangedNodeWatch(TDeviceTreeModel *model) : FModel(model)
{
    connect(model, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex &topLeft) { Touched(FTouched, topLeft); });
    connect(model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &parent, int first) {
                Touched(FInserted, FModel->index(first, 0, parent));
            });
    connect(
        model, &QAbstractItemModel::rowsMoved, this,
        [this](const QModelIndex &source, int start, int, const QModelIndex &destination, int row) {
            // `row` counts the destination's rows before the move; moving down within one
            // parent, the moved row itself was one of them.
            Touched(FTouched, FModel->index(source == destination && row > start ? row - 1 : row, 0,
                                            destination));
        });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this](const QModelIndex &parent) {
        if (!FRemovedFrom.isValid())
            FRemovedFrom = parent;
    });
}

void TChangedNodeWatch::Touched(std::vector<QPersistentModelIndex> &list, const QModelIndex &index)
{
    if (index.isValid())
        list.emplace_back(index);
}

TDeviceNode *TChangedNodeWatch::Nearest(const std::vector<QPersistentModelIndex> &list) const
{
    TDeviceNode *nearest = nullptr;
    for (const QPersistentModelIndex &index : list) {
        TDeviceNode *node = index.isValid() ? FModel->NodeFromIndex(index) : nullptr;
        if (node && (!nearest || node->Level() < nearest->Level()))
            nearest = node;
    }
    return nearest;
}

TDeviceNode *TChangedNodeWatch::ChangedNode() const
{
    // A node put back only to hold a moved one (a server emptied by a move) is not what changed.
    if (TDeviceNode *node = Nearest(FTouched))
        return node;
    if (TDeviceNode *node = Nearest(FInserted))
        return node;
    return FRemovedFrom.isValid() ? FModel->NodeFromIndex(FRemovedFrom) : nullptr;
}
