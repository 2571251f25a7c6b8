/*
 * Presents the device tree to Qt's views: index calls read the tree directly, and the tree's
 * notifications become the model signals Qt expects. An index carries the address of its node, so
 * it must not be used once the node is gone. Each Before call has to be followed by its After
 * call, with the tree changed in between, or the views would lose step with it. The model observes
 * the tree for its whole life, so the tree must outlive it.
 */
#include "window/DeviceTreeModel.h"

#include "workflows/PathRules.h"

#include <QApplication>
#include <QMimeData>
#include <QStyle>

TDeviceTreeModel::TDeviceTreeModel(TDeviceTree &tree, QObject *parent)
    : QAbstractItemModel(parent), FTree(tree)
{
    FTree.SetObserver(this);
}

TDeviceTreeModel::~TDeviceTreeModel()
{
    // Without this the tree would go on notifying a destroyed model.
    FTree.SetObserver(nullptr);
}

TDeviceNode *TDeviceTreeModel::NodeFromIndex(const QModelIndex &index) const
{
    return index.isValid() ? static_cast<TDeviceNode *>(index.internalPointer()) : nullptr;
}

QModelIndex TDeviceTreeModel::IndexFromNode(TDeviceNode *node) const
{
    // The row is asked for at the time of the call, so an index made before a structural change
    // may carry an old row. A null node gives the invalid index, which Qt takes as the root.
    return node ? createIndex(node->Row(), 0, node) : QModelIndex();
}

QModelIndex TDeviceTreeModel::index(int row, int column, const QModelIndex &parent) const
{
    // Rows and columns out of range stop here, so Child and TopLevel are asked only for rows that
    // exist.
    if (!hasIndex(row, column, parent))
        return {};
    TDeviceNode *owner = NodeFromIndex(parent);
    return createIndex(row, column, owner ? owner->Child(row) : FTree.TopLevel(row));
}

QModelIndex TDeviceTreeModel::parent(const QModelIndex &index) const
{
    const TDeviceNode *node = NodeFromIndex(index);
    return node ? IndexFromNode(node->Parent()) : QModelIndex();
}

int TDeviceTreeModel::rowCount(const QModelIndex &parent) const
{
    // By Qt's convention only the first column has children.
    if (parent.column() > 0)
        return 0;
    const TDeviceNode *owner = NodeFromIndex(parent);
    return owner ? owner->ChildCount() : FTree.TopLevelCount();
}

int TDeviceTreeModel::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant TDeviceTreeModel::data(const QModelIndex &index, int role) const
{
    const TDeviceNode *node = NodeFromIndex(index);
    if (!node)
        return {};
    if (role == Qt::DisplayRole)
        return node->Text();
    if ((role == Qt::DecorationRole || role == Qt::ToolTipRole) && IsUnregisteredServer(node)) {
        if (role == Qt::ToolTipRole)
            return QStringLiteral("В opcclient.conf нет записи для OPC-сервера %1")
                .arg(HostOfServerNode(node->Text()));
        return QApplication::style()->standardIcon(QStyle::SP_MessageBoxWarning);
    }
    return {};
}

bool TDeviceTreeModel::IsUnregisteredServer(const TDeviceNode *node) const
{
    // The level is tested first because a top-level node has no parent to ask. With no hosts to
    // mark, the texts are not looked at.
    return node->Level() == 1 && !FUnregisteredHosts.isEmpty() &&
           node->Parent()->Text() == QStringLiteral("DA") &&
           FUnregisteredHosts.contains(HostOfServerNode(node->Text()));
}

void TDeviceTreeModel::SetUnregisteredHosts(const QSet<QString> &hosts)
{
    if (hosts == FUnregisteredHosts)
        return;
    FUnregisteredHosts = hosts;
    // Only the server rows under "DA" show the mark.
    for (int row = 0; row < FTree.TopLevelCount(); ++row) {
        const TDeviceNode *top = FTree.TopLevel(row);
        // With no children the last row would be -1, which gives no valid range to announce.
        if (top->Text() != QStringLiteral("DA") || top->ChildCount() == 0)
            continue;
        const QModelIndex parent = index(row, 0);
        // One range covers all the children, whether or not their mark changed; naming the roles
        // tells views that the texts are the same.
        emit dataChanged(index(0, 0, parent), index(top->ChildCount() - 1, 0, parent),
                         {Qt::DecorationRole, Qt::ToolTipRole});
    }
}

Qt::ItemFlags TDeviceTreeModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // There is no drop flag, so Qt's own handling finds no target here and the view has to judge
    // drops itself.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsDragEnabled;
}

QStringList TDeviceTreeModel::mimeTypes() const
{
    return {QString::fromLatin1(DragMimeType)};
}

QMimeData *TDeviceTreeModel::mimeData(const QModelIndexList &indexes) const
{
    // The drop reads the tree's own selection; the payload only marks the drag as ours.
    if (indexes.isEmpty())
        return nullptr;
    auto *data = new QMimeData;
    data->setData(QString::fromLatin1(DragMimeType), QByteArray());
    return data;
}

Qt::DropActions TDeviceTreeModel::supportedDragActions() const
{
    return Qt::MoveAction;
}

Qt::DropActions TDeviceTreeModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

bool TDeviceTreeModel::dropMimeData(const QMimeData *, Qt::DropAction, int, int,
                                    const QModelIndex &)
{
    // False tells Qt that nothing was taken, so a drop that gets this far leaves the tree alone.
    return false;
}

void TDeviceTreeModel::BeforeInsert(TDeviceNode *parent, int row)
{
    // Must run before the tree changes, while row counts and indexes still describe the old state.
    // One row is announced at a time, so first and last are the same.
    beginInsertRows(IndexFromNode(parent), row, row);
}

void TDeviceTreeModel::AfterInsert()
{
    endInsertRows();
}

void TDeviceTreeModel::BeforeRemove(TDeviceNode *parent, int row)
{
    beginRemoveRows(IndexFromNode(parent), row, row);
}

void TDeviceTreeModel::AfterRemove()
{
    endRemoveRows();
}

// Qt counts destRow before the move: taking row 1 to just below row 3 of the same parent passes 4.
// For row 1, destinations 1 and 2 under its own parent are refused. The answer is kept for
// AfterMove.
void TDeviceTreeModel::BeforeMove(TDeviceNode *sourceParent, int sourceRow, TDeviceNode *destParent,
                                  int destRow)
{
    // Qt refuses a move that leaves the row where it is; the tree then changes nothing either.
    FMoveAnnounced = beginMoveRows(IndexFromNode(sourceParent), sourceRow, sourceRow,
                                   IndexFromNode(destParent), destRow);
}

void TDeviceTreeModel::AfterMove()
{
    // Ending a move that Qt refused to begin would upset its record of changes.
    if (FMoveAnnounced)
        endMoveRows();
    FMoveAnnounced = false;
}

void TDeviceTreeModel::TextChanged(TDeviceNode *node)
{
    const QModelIndex index = IndexFromNode(node);
    // The display role is what a filter proxy matches by default, so the changed row can be tested
    // against the filter again.
    emit dataChanged(index, index, {Qt::DisplayRole});
}

void TDeviceTreeModel::BeforeReset()
{
    beginResetModel();
}

void TDeviceTreeModel::AfterReset()
{
    endResetModel();
}
