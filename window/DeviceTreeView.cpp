#include "window/DeviceTreeView.h"

#include "window/DeviceTreeModel.h"
#include "workflows/Workflows.h"

#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QSortFilterProxyModel>

TDeviceTreeView::TDeviceTreeView(QWidget *parent) : QTreeView(parent)
{
    setHeaderHidden(true);
    setIndentation(19);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(true);
}

void TDeviceTreeView::SetDeviceModel(TDeviceTreeModel *model)
{
    FModel = model;
    if (!FFilter) {
        FFilter = new QSortFilterProxyModel(this);
        FFilter->setRecursiveFilteringEnabled(true);
        FFilter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    }
    FFilter->setSourceModel(model);
    setModel(FFilter);
}

void TDeviceTreeView::SetFilterText(const QString &text)
{
    if (!FFilter)
        return;
    FFilter->setFilterFixedString(text);
    if (!text.isEmpty())
        expandAll();
}

TDeviceNode *TDeviceTreeView::NodeOf(const QModelIndex &viewIndex) const
{
    return FModel ? FModel->NodeFromIndex(FFilter->mapToSource(viewIndex)) : nullptr;
}

QModelIndex TDeviceTreeView::IndexOf(TDeviceNode *node) const
{
    return FModel ? FFilter->mapFromSource(FModel->IndexFromNode(node)) : QModelIndex();
}

TDeviceNode *TDeviceTreeView::Selected() const
{
    if (!selectionModel())
        return nullptr;
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? nullptr : NodeOf(selected.first());
}

TDeviceNode *TDeviceTreeView::NodeAt(const QPoint &viewportPoint) const
{
    return NodeOf(indexAt(viewportPoint));
}

void TDeviceTreeView::mousePressEvent(QMouseEvent *event)
{
    // Only the left button selects (and may start a drag): F2 and the right button rename the
    // node picked with it.
    if (event->button() == Qt::LeftButton)
        QTreeView::mousePressEvent(event);
    else
        event->accept();
    if (event->button() == Qt::RightButton)
        emit RenameRequested();
}

void TDeviceTreeView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        QTreeView::mouseReleaseEvent(event);
    else
        event->accept();
}

void TDeviceTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        QTreeView::mouseDoubleClickEvent(event);
    else
        event->accept();
}

void TDeviceTreeView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F2)
        event->accept();
    else
        QTreeView::keyPressEvent(event);
    if (event->key() == Qt::Key_F2)
        emit RenameRequested();
}

bool TDeviceTreeView::IsOurDrag(const QDropEvent *event) const
{
    // A drag started in another window (of this program or another one) would move whatever
    // this window has selected.
    return event->source() == this && event->mimeData() &&
           event->mimeData()->hasFormat(QString::fromLatin1(TDeviceTreeModel::DragMimeType));
}

bool TDeviceTreeView::Accepts(const QDropEvent *event) const
{
    return IsOurDrag(event) && AcceptsDeviceDrop(Selected(), NodeAt(event->position().toPoint()));
}

void TDeviceTreeView::dragEnterEvent(QDragEnterEvent *event)
{
    // Entered drags are judged point by point in dragMoveEvent.
    if (IsOurDrag(event)) {
        setState(DraggingState);
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TDeviceTreeView::dragMoveEvent(QDragMoveEvent *event)
{
    QTreeView::dragMoveEvent(event); // auto-scroll and the drop indicator
    if (Accepts(event)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TDeviceTreeView::dropEvent(QDropEvent *event)
{
    stopAutoScroll();
    setState(NoState);
    viewport()->update();
    if (!Accepts(event)) {
        event->ignore();
        return;
    }
    // Reported as a copy so that the drag's source never removes rows on its own.
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit DeviceDropped(NodeAt(event->position().toPoint()));
}
