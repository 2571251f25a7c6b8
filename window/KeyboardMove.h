#pragma once

#include <QObject>
#include <QPersistentModelIndex>
#include <functional>

class TDeviceNode;
class TDeviceTreeModel;
class TDeviceTreeView;

// Moving a device without the mouse: Ctrl+X on a device remembers it, Ctrl+V on another server
// hands both to the same move a drop runs. What happens is said in the status line.
class TKeyboardMove : public QObject {
    Q_OBJECT
public:
    using TMove = std::function<void(TDeviceNode *device, TDeviceNode *server)>;
    using TStatus = std::function<void(const QString &text, bool warning)>;

    TKeyboardMove(TDeviceTreeView *view, TDeviceTreeModel *model, TMove move, TStatus status);

    void Cut();
    void Paste();
    // The device Ctrl+X remembered, while it is still in the tree.
    TDeviceNode *CutDevice() const;

private:
    TDeviceTreeView *FView;
    TDeviceTreeModel *FModel;
    TMove FMove;
    TStatus FStatus;
    QPersistentModelIndex FCut; // in the tree model: a load or a deletion lets go of it
};
