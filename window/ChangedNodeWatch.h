#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <vector>

class QAbstractItemModel;
class TDeviceNode;
class TDeviceTreeModel;

// Watches the tree model while it lives and tells which node the changes touched: the node whose
// text changed or that was inserted or moved, the one nearest the root when there are several;
// for changes that only took nodes out, the parent they were taken from.
class TChangedNodeWatch : public QObject {
    Q_OBJECT
public:
    explicit TChangedNodeWatch(TDeviceTreeModel *model);

    TDeviceNode *ChangedNode() const;

private:
    void Touched(const QModelIndex &index);

    TDeviceTreeModel *FModel;
    std::vector<QPersistentModelIndex> FTouched;
    QPersistentModelIndex FRemovedFrom;
};
