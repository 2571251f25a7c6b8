#pragma once

#include <QPersistentModelIndex>
#include <QTreeView>
#include <vector>

class QLabel;
class QSortFilterProxyModel;
class TDeviceNode;
class TDeviceTreeModel;

// The device tree as the window shows it. Node texts are never edited in place and Qt never moves
// items itself: the right button, F2 and Enter ask for a rename of the selected node, and a drop
// of the tree's own drag (a device onto another server) is reported for the window to carry out; a
// drag started anywhere else is refused. Only the left button changes the selection. The
// context-menu key (or Shift+F10) asks for the selected node's menu.
class TDeviceTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TDeviceTreeView(QWidget *parent = nullptr);

    // Shows the model through a filter of the view's own.
    void SetDeviceModel(TDeviceTreeModel *model);

    // Shows only the nodes whose text holds `text` (letter case ignored), with their ancestors,
    // expanded; where nothing matches, the view says so. An empty text shows the whole tree again
    // as it was expanded before the search, with the selected node selected and in sight.
    void SetFilterText(const QString &text);
    // The text shown over the view while a search matches nothing (hidden otherwise).
    QLabel *NoMatchLabel() const { return FNoMatch; }

    // Selects the node, opens its ancestors and scrolls it into view (when the filter shows it).
    void ShowNode(TDeviceNode *node);

    TDeviceNode *Selected() const;
    // The node under a point of the viewport, or none over empty space.
    TDeviceNode *NodeAt(const QPoint &viewportPoint) const;
    // The view's index of a node (invalid when the filter hides it), and the node of an index.
    QModelIndex IndexOf(TDeviceNode *node) const;
    TDeviceNode *NodeOf(const QModelIndex &viewIndex) const;

signals:
    // The right button was pressed: rename the selected node.
    void RenameRequested();
    // F2 (with any modifiers) or Enter was pressed: rename the selected node.
    void RenameKeyPressed();
    // The context-menu key or Shift+F10: the selected node's menu, at a point of the viewport.
    void NodeMenuRequested(const QPoint &viewportPoint);
    // The selected device was dropped on another server.
    void DeviceDropped(TDeviceNode *server);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool IsOurDrag(const QDropEvent *event) const;
    bool Accepts(const QDropEvent *event) const;
    void RequestNodeMenu();
    void RememberExpansion();
    void RestoreExpansion();
    void PlaceNoMatchLabel();

    TDeviceTreeModel *FModel = nullptr;
    QSortFilterProxyModel *FFilter = nullptr;
    QLabel *FNoMatch = nullptr;
    // The nodes expanded when a search began (in the tree model, so they survive the filter).
    std::vector<QPersistentModelIndex> FExpandedBeforeSearch;
    bool FSearching = false;
};
