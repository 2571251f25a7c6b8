/*
 * A tree view over a filter proxy that turns mouse, key and drop input into signals and leaves
 * changes of the tree to their receivers. The view's indexes belong to the proxy, so NodeOf and
 * IndexOf do the crossing to and from nodes. A search saves which branches are open when it starts
 * and restores them when it ends. Drops count only when the drag began in this same view and the
 * workflow rule accepts the selected node and the target. Until SetDeviceModel has made the proxy,
 * filter text is ignored.
 */
#include "window/DeviceTreeView.h"

#include "window/DeviceTreeModel.h"
#include "workflows/Workflows.h"

#include <QContextMenuEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLabel>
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

    FNoMatch = new QLabel(QStringLiteral("Ничего не найдено"), viewport());
    FNoMatch->setObjectName(QStringLiteral("NoMatchLabel"));
    FNoMatch->setAlignment(Qt::AlignCenter);
    // The label covers the viewport, so mouse events have to pass through it to reach the view.
    FNoMatch->setAttribute(Qt::WA_TransparentForMouseEvents);
    FNoMatch->hide();
}

void TDeviceTreeView::SetDeviceModel(TDeviceTreeModel *model)
{
    FModel = model;
    // The proxy is made once and reused, so another source model keeps the same filter settings.
    if (!FFilter) {
        FFilter = new QSortFilterProxyModel(this);
        // Keeps a parent that does not match when something below it does; otherwise the match
        // would disappear along with its parent.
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
    // Saved only on the step from no filter to a filter. Typing a second letter must not save
    // again, since by then every branch has been expanded for the search.
    if (!text.isEmpty() && !FSearching)
        RememberExpansion();
    // Read before the filter changes, because a row that is filtered out loses its selection.
    TDeviceNode *selected = Selected();
    FFilter->setFilterFixedString(text);
    FSearching = !text.isEmpty();
    if (FSearching) {
        expandAll();
    } else {
        // Restoring collapses everything first, so the selected node is shown afterwards; in the
        // other order its branch could be closed again.
        RestoreExpansion();
        if (selected)
            ShowNode(selected);
    }
    // Top-level rows are enough to count: a match keeps its ancestors, so none left means nothing
    // matched.
    FNoMatch->setVisible(FSearching && FFilter->rowCount() == 0);
    PlaceNoMatchLabel();
}

void TDeviceTreeView::RememberExpansion()
{
    FExpandedBeforeSearch.clear();
    // The invalid index stands for the root. Only expanded children are walked further, so a
    // branch left open inside a closed one is not remembered.
    std::vector<QModelIndex> pending{QModelIndex()};
    while (!pending.empty()) {
        const QModelIndex parent = pending.back();
        pending.pop_back();
        for (int row = 0; row < FFilter->rowCount(parent); ++row) {
            const QModelIndex child = FFilter->index(row, 0, parent);
            if (isExpanded(child)) {
                // Stored as source indexes because the proxy's own come and go with the filter.
                // Being persistent, they follow moved nodes and turn invalid for removed ones,
                // which the restore skips.
                FExpandedBeforeSearch.emplace_back(FFilter->mapToSource(child));
                pending.push_back(child);
            }
        }
    }
}

void TDeviceTreeView::RestoreExpansion()
{
    collapseAll();
    for (const QPersistentModelIndex &source : FExpandedBeforeSearch) {
        if (source.isValid())
            expand(FFilter->mapFromSource(source));
    }
    FExpandedBeforeSearch.clear();
}

void TDeviceTreeView::ShowNode(TDeviceNode *node)
{
    // A node hidden by the filter has no index in the proxy; the selection and the open branches
    // then stay as they are.
    const QModelIndex index = IndexOf(node);
    if (!index.isValid())
        return;
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        expand(parent);
    setCurrentIndex(index);
    scrollTo(index);
}

void TDeviceTreeView::PlaceNoMatchLabel()
{
    // No layout manages the label, so it is fitted again after each resize.
    FNoMatch->setGeometry(viewport()->rect());
}

void TDeviceTreeView::resizeEvent(QResizeEvent *event)
{
    QTreeView::resizeEvent(event);
    PlaceNoMatchLabel();
}

TDeviceNode *TDeviceTreeView::NodeOf(const QModelIndex &viewIndex) const
{
    // A point over empty space gives an invalid index, which maps to a null node.
    return FModel ? FModel->NodeFromIndex(FFilter->mapToSource(viewIndex)) : nullptr;
}

QModelIndex TDeviceTreeView::IndexOf(TDeviceNode *node) const
{
    return FModel ? FFilter->mapFromSource(FModel->IndexFromNode(node)) : QModelIndex();
}

TDeviceNode *TDeviceTreeView::Selected() const
{
    // A view has no selection model before it is given a model.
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
    // The press does not change the selection: with one node selected, a right click on another
    // still asks to rename the selected one.
    if (event->button() == Qt::RightButton)
        emit RenameRequested();
}

void TDeviceTreeView::mouseReleaseEvent(QMouseEvent *event)
{
    // Filtered like the press, so the base class never gets a release whose press it did not see.
    if (event->button() == Qt::LeftButton)
        QTreeView::mouseReleaseEvent(event);
    else
        event->accept();
}

void TDeviceTreeView::mouseDoubleClickEvent(QMouseEvent *event)
{
    // The second press of a quick double click comes here and not to mousePressEvent, so a right
    // double click asks for one rename, not two.
    if (event->button() == Qt::LeftButton)
        QTreeView::mouseDoubleClickEvent(event);
    else
        event->accept();
}

void TDeviceTreeView::keyPressEvent(QKeyEvent *event)
{
    // Enter on the keypad carries the keypad modifier, which is masked out. With Ctrl or Shift
    // held, Enter goes to the base class, while F2 counts with any modifier.
    const bool enter = (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
                       (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    const bool renameKey = event->key() == Qt::Key_F2 || enter;
    // The context-menu key arrives as a context-menu event; Shift+F10 is the other key for it.
    if (event->key() == Qt::Key_F10 && event->modifiers() == Qt::ShiftModifier) {
        event->accept();
        RequestNodeMenu();
        return;
    }
    if (!renameKey) {
        QTreeView::keyPressEvent(event);
        return;
    }
    event->accept();
    emit RenameKeyPressed();
}

void TDeviceTreeView::contextMenuEvent(QContextMenuEvent *event)
{
    // The right button keeps its own meaning (rename, on its press); only the keyboard's menu
    // key opens the menu.
    if (event->reason() != QContextMenuEvent::Keyboard) {
        // Accepted although no menu opens, so that the event does not go on to the parent widget.
        event->accept();
        return;
    }
    event->accept();
    RequestNodeMenu();
}

void TDeviceTreeView::RequestNodeMenu()
{
    const QModelIndex current = currentIndex();
    // In Qt an index can be current without being selected, so both are checked.
    if (!Selected() || !current.isValid())
        return;
    // Scrolling comes first, because the rectangle read next depends on the scroll position.
    scrollTo(current);
    const QRect rect = visualRect(current);
    // The point is in viewport coordinates, not screen ones.
    emit NodeMenuRequested(QPoint(rect.left() + 8, rect.bottom()));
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
    // Either node may be null, with nothing selected or the pointer over empty space;
    // AcceptsDeviceDrop gets them as they are.
    return IsOurDrag(event) && AcceptsDeviceDrop(Selected(), NodeAt(event->position().toPoint()));
}

void TDeviceTreeView::dragEnterEvent(QDragEnterEvent *event)
{
    // Entered drags are judged point by point in dragMoveEvent.
    if (IsOurDrag(event)) {
        // The base enter handler is not called, so the state is set here; the view paints its drop
        // indicator only while in it.
        setState(DraggingState);
        event->acceptProposedAction();
    } else {
        event->ignore();
    }
}

void TDeviceTreeView::dragMoveEvent(QDragMoveEvent *event)
{
    QTreeView::dragMoveEvent(event); // auto-scroll and the drop indicator
    // Comes after the base handler, which goes by the model's flags and would refuse, so this
    // answer is the one that stands.
    if (Accepts(event)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TDeviceTreeView::dropEvent(QDropEvent *event)
{
    // The base drop handler is not called, so its clean-up is done here, before the check, for
    // refused drops as well: scrolling stops, the state returns to normal and the repaint removes
    // the indicator.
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
    // Sent last, once the event is answered, since a receiver may rearrange the tree.
    emit DeviceDropped(NodeAt(event->position().toPoint()));
}
