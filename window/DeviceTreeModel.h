#pragma once

#include "model/DeviceTree.h"

#include <QAbstractItemModel>
#include <QSet>

// The device tree as Qt's views see it: one column, the node texts, each index carrying its
// TDeviceNode. It follows every change of the tree through the tree's notifications. Items can be
// dragged but never edited, and Qt never moves or copies them itself: the window handles drops.
class TDeviceTreeModel : public QAbstractItemModel, private IDeviceTreeObserver {
    Q_OBJECT
public:
    static constexpr const char *DragMimeType = "application/x-maptags-device";

    explicit TDeviceTreeModel(TDeviceTree &tree, QObject *parent = nullptr);
    ~TDeviceTreeModel() override;

    // Hosts whose server nodes under "DA" get a warning mark and a tooltip: the configuration
    // has no entry for them.
    void SetUnregisteredHosts(const QSet<QString> &hosts);

    TDeviceNode *NodeFromIndex(const QModelIndex &index) const;
    QModelIndex IndexFromNode(TDeviceNode *node) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &index) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;
    Qt::DropActions supportedDropActions() const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

private:
    void BeforeInsert(TDeviceNode *parent, int row) override;
    void AfterInsert() override;
    void BeforeRemove(TDeviceNode *parent, int row) override;
    void AfterRemove() override;
    void BeforeMove(TDeviceNode *sourceParent, int sourceRow, TDeviceNode *destParent,
                    int destRow) override;
    void AfterMove() override;
    void TextChanged(TDeviceNode *node) override;
    void BeforeReset() override;
    void AfterReset() override;

    bool IsUnregisteredServer(const TDeviceNode *node) const;

    TDeviceTree &FTree;
    QSet<QString> FUnregisteredHosts;
    bool FMoveAnnounced = false;
};
