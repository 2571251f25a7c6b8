/*
 * Presents the device tree to Qt's views as a read-only model of one column, without copying any
 * node: each index carries its node's pointer. The model registers as the tree's observer and
 * turns the tree's paired Before and After calls into Qt's begin and end calls. The tree therefore
 * has to announce a change before making it and close it afterwards, or views keep indexes to
 * wrong rows.
 */
#include "main/DeviceTreeModel.h"

#include <QMimeData>

DeviceTreeModel::DeviceTreeModel(TDeviceTree &tree, QObject *parent)
    : QAbstractItemModel(parent), FTree(tree)
{
    FTree.SetObserver(this);
}

DeviceTreeModel::~DeviceTreeModel()
{
    // Goes through the stored reference, so the tree must still be alive when the model is
    // destroyed.
    FTree.SetObserver(nullptr);
}

TDeviceNode *DeviceTreeModel::NodeFromIndex(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<TDeviceNode *>(index.internalPointer()) : nullptr;
}

QModelIndex DeviceTreeModel::IndexFromNode(TDeviceNode *node) const
{
    // A null node gives the invalid index, which Qt takes as the root; this is how top-level nodes
    // report their parent and how changes at the top level are announced.
    return node ? createIndex(node->Row(), 0, node) : QModelIndex();
}

QModelIndex DeviceTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // Checks the row and column against rowCount and columnCount, so Child and TopLevel are asked
    // only for rows that exist.
    if (!hasIndex(row, column, parent))
        return {};
    TDeviceNode *owner = NodeFromIndex(parent);
    return createIndex(row, column, owner ? owner->Child(row) : FTree.TopLevel(row));
}

QModelIndex DeviceTreeModel::parent(const QModelIndex &index) const
{
    const TDeviceNode *node = NodeFromIndex(index);
    return node ? IndexFromNode(node->Parent()) : QModelIndex();
}

int DeviceTreeModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only column 0 has children.
    if (parent.column() > 0)
        return 0;
    const TDeviceNode *owner = NodeFromIndex(parent);
    return owner ? owner->ChildCount() : FTree.TopLevelCount();
}

int DeviceTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant DeviceTreeModel::data(const QModelIndex &index, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    const TDeviceNode *node = NodeFromIndex(index);
    return node ? QVariant(node->Text()) : QVariant();
}

Qt::ItemFlags DeviceTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Drops are not enabled on the items, since the view asks the window's hooks instead of the
    // model.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
}

QStringList DeviceTreeModel::mimeTypes() const
{
    return {QString::fromLatin1(DragMimeType)};
}

QMimeData *DeviceTreeModel::mimeData(const QModelIndexList &indexes) const
{
    // The drop reads the tree's own selection; the payload only marks the drag as ours.
    if (indexes.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(DragMimeType), QByteArray());
    return data;
}

Qt::DropActions DeviceTreeModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

Qt::DropActions DeviceTreeModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

bool DeviceTreeModel::dropMimeData(const QMimeData *, Qt::DropAction, int, int, const QModelIndex &)
{
    // Refused, so that Qt never moves or inserts rows on its own.
    return false;
}

void DeviceTreeModel::BeforeInsert(TDeviceNode *parent, int row)
{
    beginInsertRows(IndexFromNode(parent), row, row);
}

void DeviceTreeModel::AfterInsert()
{
    endInsertRows();
}

void DeviceTreeModel::BeforeRemove(TDeviceNode *parent, int row)
{
    beginRemoveRows(IndexFromNode(parent), row, row);
}

void DeviceTreeModel::AfterRemove()
{
    endRemoveRows();
}

void DeviceTreeModel::BeforeMove(TDeviceNode *sourceParent, int sourceRow, TDeviceNode *destParent,
                                 int destRow)
{
    // Qt refuses a move that leaves the row where it is; the tree then changes nothing either.
    FMoveAnnounced = beginMoveRows(IndexFromNode(sourceParent), sourceRow, sourceRow,
                                   IndexFromNode(destParent), destRow);
}

void DeviceTreeModel::AfterMove()
{
    // endMoveRows may only follow a beginMoveRows that returned true. One flag holds that answer,
    // so moves must not nest.
    if (FMoveAnnounced)
        endMoveRows();
    FMoveAnnounced = false;
}

void DeviceTreeModel::TextChanged(TDeviceNode *node)
{
    const QModelIndex index = IndexFromNode(node);
    emit dataChanged(index, index, {Qt::DisplayRole});
}

void DeviceTreeModel::BeforeReset()
{
    beginResetModel();
}

void DeviceTreeModel::AfterReset()
{
    endResetModel();
}
