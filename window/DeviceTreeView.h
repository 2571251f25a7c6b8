#pragma once

#include <QTreeView>

class QSortFilterProxyModel;
class TDeviceNode;
class TDeviceTreeModel;

// The device tree as the window shows it. Node texts are never edited in place and Qt never moves
// items itself: the right button and F2 ask for a rename of the selected node, and a drop of the
// tree's own drag (a device onto another server) is reported for the window to carry out; a drag
// started anywhere else is refused. Only the left button changes the selection.
class TDeviceTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TDeviceTreeView(QWidget *parent = nullptr);

    // Shows the model through a filter of the view's own.
    void SetDeviceModel(TDeviceTreeModel *model);

    // Shows only the nodes whose text holds `text` (letter case ignored), with their ancestors,
    // expanded; an empty text shows the whole tree again.
    void SetFilterText(const QString &text);

    TDeviceNode *Selected() const;
    // The node under a point of the viewport, or none over empty space.
    TDeviceNode *NodeAt(const QPoint &viewportPoint) const;
    // The view's index of a node (invalid when the filter hides it), and the node of an index.
    QModelIndex IndexOf(TDeviceNode *node) const;
    TDeviceNode *NodeOf(const QModelIndex &viewIndex) const;

signals:
    // The right button or F2 (with any modifiers) was pressed: rename the selected node.
    void RenameRequested();
    // The selected device was dropped on another server.
    void DeviceDropped(TDeviceNode *server);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool IsOurDrag(const QDropEvent *event) const;
    bool Accepts(const QDropEvent *event) const;

    TDeviceTreeModel *FModel = nullptr;
    QSortFilterProxyModel *FFilter = nullptr;
};
