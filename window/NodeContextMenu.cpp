/*
 * Fills a menu according to the node's level: a node at level 0 cannot be renamed, and a device
 * also gets a submenu of the servers it may move to. The choices call the handlers given to the
 * constructor, and the extensions add their entries last. The node is held as a bare pointer, so
 * it has to stay alive while the menu is in use.
 */
#include "window/NodeContextMenu.h"

#include "model/DeviceTree.h"
#include "model/OPCTagHelper.h"

#include <QMenu>
#include <QStringList>

namespace {

constexpr int DeviceLevel = 2;

} // namespace

std::vector<TDeviceNode *> MoveTargetsOf(TDeviceNode *device)
{
    std::vector<TDeviceNode *> servers;
    // This check is what lets both Parent() calls below go without a null test.
    if (!device || device->Level() != DeviceLevel)
        return servers;
    TDeviceNode *server = device->Parent();
    TDeviceNode *protocol = server->Parent();
    for (int row = 0; row < protocol->ChildCount(); ++row) {
        if (protocol->Child(row) != server)
            servers.push_back(protocol->Child(row));
    }
    return servers;
}

QString MapReferenceOf(const TDeviceNode *node)
{
    QStringList texts;
    // The walk goes from the node up, so prepending puts the topmost text first: C under B under A
    // gives "A.B.C".
    for (; node; node = node->Parent())
        texts.prepend(node->Text());
    return ExpandServerId(texts.join(u'.'));
}

void TNodeContextMenu::Fill(QMenu &menu, TDeviceNode *node) const
{
    if (!node)
        return;
    QAction *rename = menu.addAction(QStringLiteral("Переименовать"), FHandlers.Rename);
    rename->setShortcut(QKeySequence(Qt::Key_F2));
    rename->setEnabled(node->Level() > 0);
    if (node->Level() == DeviceLevel) {
        QMenu *move = menu.addMenu(QStringLiteral("Переместить на сервер"));
        const std::vector<TDeviceNode *> servers = MoveTargetsOf(node);
        for (TDeviceNode *server : servers) {
            QAction *target = move->addAction(server->Text());
            // With the menu as context, the connection ends when the menu is destroyed.
            connect(target, &QAction::triggered, &menu,
                    [this, node, server] { FHandlers.Move(node, server); });
        }
        move->setEnabled(!servers.empty());
    }
    QAction *copy = menu.addAction(QStringLiteral("Копировать путь"));
    connect(copy, &QAction::triggered, &menu, [this, node] { FHandlers.CopyPath(node); });
    for (const TExtension &extension : FExtensions)
        extension(menu, node);
}

void TNodeContextMenu::Popup(TDeviceNode *node, const QPoint &globalPoint) const
{
    QMenu menu;
    Fill(menu, node);
    // exec returns only once the menu closes, so a menu on the stack lives long enough.
    menu.exec(globalPoint);
}
