#pragma once

#include <QTreeView>
#include <functional>

class TDeviceNode;
class DeviceTreeModel;

// The tree of tv1. Node texts are never edited in place and Qt never moves items itself: the
// right button and F2 ask for a rename, and a drag of the tree's own item is judged and carried
// out by the window through the hooks below.
class TDeviceTreeView : public QTreeView {
    Q_OBJECT
public:
    explicit TDeviceTreeView(QWidget *parent = nullptr);

    void SetDeviceModel(DeviceTreeModel *model);

    TDeviceNode *Selected() const;
    // The node under a point of the viewport, or none over empty space.
    TDeviceNode *NodeAt(const QPoint &viewportPoint) const;

    // Right button anywhere over the tree, or F2 with any modifiers.
    std::function<void()> OnRenameRequest;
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
