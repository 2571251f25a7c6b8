#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <vector>

class QAbstractItemModel;
class TDeviceNode;
class TDeviceTreeModel;

// Watches the tree model while it lives and tells which node the changes touched: a node whose
// text changed or that moved, else one that was inserted, the one nearest the root when there are
// several; for changes that only took nodes out, the parent they were taken from.
class TChangedNodeWatch : public QObject {
    Q_OBJECT
public:
    explicit TChangedNodeWatch(TDeviceTreeModel *model);

    TDeviceNode *ChangedNode() const;

private:
    static void Touched(std::vector<QPersistentModelIndex> &list, const QModelIndex &index);
    TDeviceNode *Nearest(const std::vector<QPersistentModelIndex> &list) const;

    TDeviceTreeModel *FModel;
    std::vector<QPersistentModelIndex> FTouched; // texts changed, rows moved
    std::vector<QPersistentModelIndex> FInserted;
    QPersistentModelIndex FRemovedFrom;
};
