#pragma once

#include <QTreeView>
#include <functional>

class TDeviceNode;
class DeviceTreeModel;

// The tree of tv1. Node texts are never edited in place and Qt never moves items itself: key and
// mouse presses go to the window's handlers, and a drag of the tree's own item is judged and
// carried out by the window, through the hooks below. The right button never changes the
// selection.
class TDeviceTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TDeviceTreeView(QWidget *parent = nullptr);

    void SetDeviceModel(DeviceTreeModel *model);

    TDeviceNode *Selected() const;
    // The node under a point of the viewport, or none over empty space.
    TDeviceNode *NodeAt(const QPoint &viewportPoint) const;

    std::function<void(Qt::MouseButton button)> OnMouseDown;
    // Every key pressed in the tree; F2 is never passed on to Qt's editing.
    std::function<void(int key)> OnKeyDown;
    // Whether the dragged selection may be dropped on the node (none over empty space).
    std::function<bool(TDeviceNode *target)> OnDragOver;
    std::function<void(TDeviceNode *target)> OnDrop;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    bool IsOurDrag(const QDropEvent *event) const;
    bool Accepts(const QDropEvent *event) const;

    DeviceTreeModel *FModel = nullptr;
};
