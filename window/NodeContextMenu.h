#pragma once

#include <QObject>
#include <QPoint>
#include <functional>
#include <vector>

class QMenu;
class TDeviceNode;

// The small menu of the selected node that the keyboard opens (the context-menu key or
// Shift+F10): rename, move to another server (devices), copy the node's path. Other panels of the
// window add their own entries through AddExtension.
class TNodeContextMenu : public QObject {
    Q_OBJECT
public:
    struct THandlers {
        std::function<void()> Rename;
        std::function<void(TDeviceNode *device, TDeviceNode *server)> Move;
        std::function<void(TDeviceNode *node)> CopyPath;
    };
    // Adds entries for a node to the menu being built (after the menu's own ones).
    using TExtension = std::function<void(QMenu &menu, TDeviceNode *node)>;

    explicit TNodeContextMenu(THandlers handlers, QObject *parent = nullptr)
        : QObject(parent), FHandlers(std::move(handlers))
    {}

    void AddExtension(TExtension extension) { FExtensions.push_back(std::move(extension)); }

    // Builds the node's entries into the menu.
    void Fill(QMenu &menu, TDeviceNode *node) const;
    // Shows the menu for the node at a point of the screen and runs what is chosen.
    void Popup(TDeviceNode *node, const QPoint &globalPoint) const;

private:
    THandlers FHandlers;
    std::vector<TExtension> FExtensions;
};

// The servers a device may move to: the other servers under its protocol node, in tree order.
std::vector<TDeviceNode *> MoveTargetsOf(TDeviceNode *device);

// The node's path as the map refers to it: the texts from the protocol node down, joined by ".",
// with the class identifier in place of "{...}".
QString MapReferenceOf(const TDeviceNode *node);
