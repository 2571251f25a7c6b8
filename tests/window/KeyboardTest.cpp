// The window driven by the keyboard: rename keys, moving a device with Ctrl+X and Ctrl+V, the
// node menu, undo and redo from the search box, and where undo leaves the selection.
#include "WindowFixture.h"

#include "window/KeyboardMove.h"
#include "window/NodeContextMenu.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Works the active window through key presses, context-menu events and the undo stack, and checks
// the tree, map text, log, status line and questions asked. Key() sends to the tree; the test of
// the search box sends its keys to that box instead. MenuOf() opens a menu, lists it from a timer
// that fires while the menu is up, and can trigger an entry found by Entry(). Names for a query
// have to be queued before the key or menu entry that raises it.
class KeyboardTest : public WindowTest {
protected:
    void SetUp() override
    {
        ShowActiveWithPlant();
        // Qt matches shortcuts against the active window and the focus widget, so the tree gets
        // the focus once the window is active and loaded.
        Form->DeviceTreeView->setFocus();
    }

    TDeviceNode *S1() const { return Node({QStringLiteral("[S1{...}]")}); }
    TDeviceNode *S2() const { return Node({QStringLiteral("[S2{...}]")}); }
    // Looks the device up by its path on each call, so once D1 is renamed or moved this no longer
    // leads to it. A test that goes on with the device holds the pointer from before.
    TDeviceNode *D1() const { return Node({QStringLiteral("[S1{...}]"), QStringLiteral("D1")}); }

    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(Form->DeviceTreeView, Qt::Key(key), modifiers);
    }

    // Opens the selected node's menu with the keys and returns its entries ("-" before a
    // submenu's own entries, "(off)" after a disabled one); `choose` then runs inside the menu.
    QStringList MenuOf(const std::function<void()> &open,
                       const std::function<void(QMenu *)> &choose = {})
    {
        QStringList entries;
        bool shown = false;
        // Owned here: when no menu opens, it never fires after this returns.
        QTimer inMenu;
        // An open menu runs its own event loop and open() returns only after it closes, so the
        // listing cannot simply follow that call. The timer does the reading from inside that
        // loop.
        inMenu.setSingleShot(true);
        QObject::connect(&inMenu, &QTimer::timeout, [&] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            // With no popup open, the flag stays false, and the caller gets a failed check and an
            // empty list.
            shown = menu != nullptr;
            if (!menu)
                return;
            for (QAction *action : menu->actions()) {
                entries << action->text() + (action->isEnabled() ? "" : " (off)");
                // Submenus are listed one level deep, right after the entry that opens them, and
                // without the mark for disabled entries.
                if (action->menu())
                    for (QAction *sub : action->menu()->actions())
                        entries << QStringLiteral("- ") + sub->text();
            }
            // The entries are read before this runs, since a triggered action may change the tree
            // the menu was opened for.
            if (choose)
                choose(menu);
            // Closing ends the menu's event loop and lets open() return. Without it the test would
            // hang.
            menu->close();
        });
        // A zero timer fires when an event loop next runs. Started before open(), it is already
        // waiting when the menu's loop begins.
        inMenu.start(0);
        Form->DeviceTreeView->setFocus();
        open();
        EXPECT_TRUE(shown);
        return entries;
    }

    // The context-menu key, as the platform reports it: a context-menu event from the keyboard
    // at the mouse pointer, wherever that is. A right click's event opens no menu.
    void PressMenuKey()
    {
        const QPoint pointer(1, 1);
        // The position is by the viewport's corner and not on the selected row, so the right menu
        // comes up only if it goes by the selection.
        QContextMenuEvent event(QContextMenuEvent::Keyboard, pointer,
                                Form->DeviceTreeView->viewport()->mapToGlobal(pointer));
        QApplication::sendEvent(Form->DeviceTreeView->viewport(), &event);
    }

    // Searches the menu depth first, submenus included, and returns null when no entry has the
    // text. Callers trigger the result at once, so the text they pass must be in the menu.
    static QAction *Entry(QMenu *menu, const QString &text)
    {
        for (QAction *action : menu->actions()) {
            if (action->text() == text)
                return action;
            if (action->menu())
                if (QAction *sub = Entry(action->menu(), text))
                    return sub;
        }
        return nullptr;
    }

    // Holds for D1 moved from S1 to S2 as the plant is loaded, where one map line changes. A test
    // that has renamed the device writes out its own text.
    const QString MoveQuestion = QStringLiteral(
        "Выполнить перенос устройства: \r\n[S1{...}].D1\r\nна OPC-сервер:\r\n[S2{...}]"
        "\r\n\r\nБудет изменено строк карты: 1");
};

TEST_F(KeyboardTest, EnterAndF2RenameAndOnTheProtocolNodeExplain)
{
    const struct {
        const char *name;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
    } keys[] = {
        {"F2", Qt::Key_F2, Qt::NoModifier},
        {"Return", Qt::Key_Return, Qt::NoModifier},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier},
    };
    for (const auto &k : keys) {
        SCOPED_TRACE(k.name);
        // Starts each round from zero, so the counts below speak for one key and not for the sum
        // of the keys so far.
        Dialogs.Boxes.clear();
        Dialogs.Queries.clear();
        Select(S1());
        // No input is queued, and the next round expects the same initial value, so the query must
        // leave the name alone. The value offered is the bare S1, without the brackets and {...}
        // of the tree.
        Key(k.key, k.modifiers);
        ASSERT_EQ(Dialogs.Queries.size(), 1u);
        EXPECT_EQ(Dialogs.Queries[0].InitialValue, QStringLiteral("S1"));

        Select(Form->State().Tree.FirstNode());
        Key(k.key, k.modifiers);
        // Still 1, the query from S1: on DA the key asks for no name and brings up the explanation
        // instead.
        EXPECT_EQ(Dialogs.Queries.size(), 1u);
        ASSERT_EQ(Dialogs.Boxes.size(), 1u);
        EXPECT_EQ(Dialogs.Boxes[0].Text,
                  QStringLiteral("Узел протокола DA не переименовывается: его имя начинает "
                                 "каждый тег карты.\r\nПереименовать можно OPC-сервер, "
                                 "устройство или подустройство."));
        EXPECT_EQ(Dialogs.Boxes[0].Icon, TMsgIcon::Information);
        EXPECT_EQ(Dialogs.Boxes[0].Buttons, TMsgButtons::OK);
    }
    // The right button keeps doing what it did: on the protocol node, nothing.
    Dialogs.Boxes.clear();
    QTest::mouseClick(Form->DeviceTreeView->viewport(), Qt::RightButton, {},
                      PointOf(Form->State().Tree.FirstNode()));
    EXPECT_TRUE(Dialogs.Boxes.empty());
    // The one query counted here is left from the last round of the loop, so the right click added
    // none.
    EXPECT_EQ(Dialogs.Queries.size(), 1u);
}

TEST_F(KeyboardTest, CtrlXAndCtrlVRunTheDropsMoveWithItsQuestions)
{
    // A namesake on S2 first, so that the move also asks whether to merge.
    Select(Node({QStringLiteral("[S2{...}]"), QStringLiteral("D3")}));
    Dialogs.Inputs.push_back(QStringLiteral("D1"));
    Key(Qt::Key_F2);
    Dialogs.Boxes.clear();

    Select(D1());
    Key(Qt::Key_X, Qt::ControlModifier);
    EXPECT_EQ(Form->StatusLine->text(),
              QStringLiteral("Вырезано: D1. Выберите OPC-сервер и нажмите Ctrl+V"));
    EXPECT_EQ(Form->KeyboardMove()->CutDevice(), D1());
    Select(S2());
    Key(Qt::Key_V, Qt::ControlModifier);

    // The order matters: first whether to move, then, because S2 now has a D1 too, whether to
    // merge. No answer is queued in this test, yet the log line below needs both questions agreed
    // to.
    ASSERT_EQ(Dialogs.Boxes.size(), 2u) << Dialogs.Texts().join(u'\n').toStdString();
    EXPECT_EQ(Dialogs.Boxes[0].Text, MoveQuestion);
    EXPECT_EQ(Dialogs.Boxes[0].Kind, TMsgKind::TopMost);
    EXPECT_EQ(Dialogs.Boxes[0].Buttons, TMsgButtons::YesNo);
    EXPECT_EQ(Dialogs.Boxes[1].Question, TQuestion::ConfirmMerge);
    EXPECT_EQ(Form->ChangeLog->toPlainText(),
              QStringLiteral("1. DA.[S2{...}].D3. --> DA.[S2{...}].D1.\n"
                             "2. DA.[S1{...}].D1 --> DA.[S2{...}].D1"));
    // The map holds the server's full id where the tree and the log write {...}, so the text to
    // look for is put together with Id.
    EXPECT_FALSE(Form->State().Map.Text().contains(QStringLiteral("[S1") + Id + "].D1."));
    // A finished move lets go of the cut, so a second Ctrl+V would have no device to move.
    EXPECT_EQ(Form->KeyboardMove()->CutDevice(), nullptr);
}

TEST_F(KeyboardTest, CtrlXAndCtrlVRefuseWhatNoDropWouldTake)
{
    // The rows run in turn on one window. The row that skips Ctrl+X relies on no device having
    // been cut before it, so it must stay first. The nodes are looked up once and stay good
    // because the pastes are refused and the tree does not change.
    const struct {
        const char *name;
        TDeviceNode *cut; // selected for Ctrl+X, or none to skip it
        TDeviceNode *pasteOn;
        QString status;
    } cases[] = {
        {"nothing cut", nullptr, S2(), QStringLiteral("Сначала вырежьте устройство (Ctrl+X)")},
        {"a server cut", S1(), S2(), QStringLiteral("Сначала вырежьте устройство (Ctrl+X)")},
        {"onto its own server", D1(), S1(),
         QStringLiteral("Вставить (Ctrl+V) можно только на другой OPC-сервер")},
        {"onto a device", D1(), Node({QStringLiteral("[S2{...}]"), QStringLiteral("D3")}),
         QStringLiteral("Вставить (Ctrl+V) можно только на другой OPC-сервер")},
    };
    const QString map = Form->State().Map.Text();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.cut) {
            Select(c.cut);
            Key(Qt::Key_X, Qt::ControlModifier);
        }
        // Devices are at level 2: DA is 0, S1 is 1, D1 is 2. The refusal is read before Ctrl+V,
        // whose own message then replaces it in the status line.
        if (c.cut && c.cut->Level() != 2) {
            EXPECT_EQ(Form->StatusLine->text(),
                      QStringLiteral("Вырезать (Ctrl+X) можно только устройство"));
        }
        Select(c.pasteOn);
        Key(Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(Form->StatusLine->text(), c.status);
        EXPECT_TRUE(Dialogs.Boxes.empty());
        EXPECT_EQ(Form->State().Map.Text(), map);
    }
    // A load lets go of the device cut before it.
    Select(D1());
    Key(Qt::Key_X, Qt::ControlModifier);
    // The device cut belongs to the tree from before the load, so it must not be left for a later
    // Ctrl+V.
    Form->LoadButton->click();
    EXPECT_EQ(Form->KeyboardMove()->CutDevice(), nullptr);
}

TEST_F(KeyboardTest, TheMenuKeyAndShiftF10OpenTheNodeMenu)
{
    const auto menuKey = [this] { PressMenuKey(); };
    const auto shiftF10 = [this] { Key(Qt::Key_F10, Qt::ShiftModifier); };
    Select(D1());
    // S2 is the one target offered, since D1 is already on S1. A server's menu has no move entry,
    // while on DA the rename entry is there but disabled.
    const QStringList deviceMenu = {"Переименовать", "Переместить на сервер", "- [S2{...}]",
                                    "Копировать путь"};
    EXPECT_EQ(MenuOf(menuKey), deviceMenu);
    EXPECT_EQ(MenuOf(shiftF10), deviceMenu);
    Select(S1());
    EXPECT_EQ(MenuOf(menuKey), QStringList({"Переименовать", "Копировать путь"}));
    Select(Form->State().Tree.FirstNode());
    EXPECT_EQ(MenuOf(shiftF10), QStringList({"Переименовать (off)", "Копировать путь"}));

    // Another panel's entries come after the menu's own.
    QStringList extendedFor;
    // The extension gets the menu and the node it is for, and adds to that same menu. It writes to
    // a local list by reference, so no node menu may be opened once this test body has ended.
    Form->NodeMenu()->AddExtension([&](QMenu &menu, TDeviceNode *node) {
        menu.addAction(QStringLiteral("Ссылки"));
        extendedFor << node->Text();
    });
    Select(S2());
    EXPECT_EQ(MenuOf(menuKey), QStringList({"Переименовать", "Копировать путь", "Ссылки"}));
    EXPECT_EQ(extendedFor, QStringList{"[S2{...}]"});
}

TEST_F(KeyboardTest, TheNodeMenusEntriesRenameMoveAndCopy)
{
    TDeviceNode *d1 = D1();
    Select(d1);
    // The returned list is not needed here. The entry is triggered while the menu is open, and its
    // effect is checked after the menu has closed.
    MenuOf([this] { PressMenuKey(); },
           [](QMenu *menu) { Entry(menu, QStringLiteral("Копировать путь"))->trigger(); });
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("DA.[S1") + Id + "].D1");
    EXPECT_EQ(Form->StatusLine->text(), QStringLiteral("Скопировано: DA.[S1") + Id + "].D1");

    Dialogs.Inputs.push_back(QStringLiteral("Pult1"));
    MenuOf([this] { PressMenuKey(); },
           [](QMenu *menu) { Entry(menu, QStringLiteral("Переименовать"))->trigger(); });
    ASSERT_EQ(d1->Text(), QStringLiteral("Pult1"));

    // The server's entry sits in the submenu, which Entry() searches as well. The question must
    // name the device as renamed, Pult1, so MoveQuestion does not fit here.
    MenuOf([this] { PressMenuKey(); },
           [](QMenu *menu) { Entry(menu, QStringLiteral("[S2{...}]"))->trigger(); });
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Text, QStringLiteral("Выполнить перенос устройства: "
                                                    "\r\n[S1{...}].Pult1\r\nна OPC-сервер:"
                                                    "\r\n[S2{...}]\r\n\r\nБудет изменено "
                                                    "строк карты: 1"));
    EXPECT_NE(Node({QStringLiteral("[S2{...}]"), QStringLiteral("Pult1")}), nullptr);
}

TEST_F(KeyboardTest, UndoAndRedoKeysWorkWhileTheSearchBoxHasTheFocus)
{
    MoveOntoS2(QStringLiteral("D1"));
    QTest::keyClick(Form.get(), Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget(), Form->FilterBox);
    // A line edit has an undo of its own and claims these keys while it has the focus. The typed
    // letter gives it something to undo, so the test notices if the box takes the key instead of
    // the window.
    QTest::keyClicks(Form->FilterBox, QStringLiteral("d"));
    // Taken after the move, so this is the text a redo must bring back.
    const QString map = Form->State().Map.Text();

    const auto key = [this](Qt::Key k, Qt::KeyboardModifiers modifiers) {
        QTest::keyClick(Form->FilterBox, k, modifiers);
    };
    // The undo button names the edit as the log does, before and after a redo logs it again.
    const QString moveText = QStringLiteral("DA.[S1{...}].D1 --> DA.[S2{...}].D1");
    EXPECT_EQ(Form->UndoButton->toolTip(), moveText);
    key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(Node({QStringLiteral("[S1{...}]"), QStringLiteral("D1")}), nullptr);
    key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(Form->State().Map.Text(), map);
    EXPECT_EQ(Form->UndoButton->toolTip(), moveText);
    key(Qt::Key_Z, Qt::ControlModifier);
    key(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(Form->State().Map.Text(), map);
    // The search text is no edit: the keys leave it as typed.
    EXPECT_EQ(Form->FilterBox->text(), QStringLiteral("d"));
    EXPECT_EQ(QApplication::focusWidget(), Form->FilterBox);
}

TEST_F(KeyboardTest, AfterUndoAndRedoTheChangedNodeIsSelectedAndInSight)
{
    // Enough devices on S1 that S2's device lies below the view's bottom edge.
    QByteArray map = "\xEF\xBB\xBF";
    for (int i = 0; i < 60; ++i)
        map += QStringLiteral("<Tag>DA.[S1%1].Dev%2.State</Tag>\r\n").arg(Id).arg(i).toUtf8();
    map += QStringLiteral("<Tag>DA.[S2%1].D3.State</Tag>\r\n").arg(Id).toUtf8();
    WriteBytes(MapFile(), map);
    Form->LoadButton->click();
    Form->DeviceTreeView->expandAll();
    TDeviceNode *d3 = Node({QStringLiteral("[S2{...}]"), QStringLiteral("D3")});
    // Both halves are needed: a node can be current and yet scrolled out, or on screen without
    // being selected.
    const auto inSight = [&](TDeviceNode *node) {
        const QModelIndex index = IndexOf(node);
        return Form->DeviceTreeView->currentIndex() == index &&
               Form->DeviceTreeView->viewport()->rect().contains(
                   Form->DeviceTreeView->visualRect(index));
    };
    // Removes what could put the node in sight by chance: another node is selected, the parent's
    // branch is closed and the view goes to the top. After the move the parent is S1, so it is
    // S1's branch that closes then.
    const auto lookElsewhere = [&] {
        Select(Node({QStringLiteral("[S1{...}]"), QStringLiteral("Dev0")}));
        Form->DeviceTreeView->collapse(IndexOf(d3->Parent()));
        Form->DeviceTreeView->scrollToTop();
    };

    Select(d3);
    Dialogs.Inputs.push_back(QStringLiteral("Pult3"));
    Key(Qt::Key_F2);
    ASSERT_EQ(d3->Text(), QStringLiteral("Pult3"));
    lookElsewhere();
    // Shows that the node really is out of sight, or the check after the undo could pass though
    // the undo did nothing for the view.
    ASSERT_FALSE(inSight(d3));
    Form->UndoStack()->undo();
    EXPECT_TRUE(inSight(d3));
    lookElsewhere();
    Form->UndoStack()->redo();
    EXPECT_TRUE(inSight(d3));

    // A move taken back: the device, back on its server.
    Select(d3);
    Form->MoveSelectedOnto(Node({QStringLiteral("[S1{...}]")}));
    // The same node object changes its parent, so the pointer stays good through the move and its
    // undo.
    ASSERT_EQ(d3->Parent(), Node({QStringLiteral("[S1{...}]")}));
    lookElsewhere();
    Form->UndoStack()->undo();
    EXPECT_EQ(d3->Parent()->Text(), QStringLiteral("[S2{...}]"));
    EXPECT_TRUE(inSight(d3));
}

TEST_F(KeyboardTest, TheFirstLoadLeavesTheFocusInTheTree)
{
    TMainWindow fresh;
    // Dialogs, check and map path are set before the window is shown, so they are in place when
    // the automatic load runs.
    fresh.SetDialogs(&Dialogs);
    fresh.SetVeltornCheck([] { return false; });
    fresh.MapPathBox->setText(MapFile());
    fresh.show();
    QApplication::setActiveWindow(&fresh);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&fresh));
    // Delivers just the queued load event, and to this window alone, so the load has run by the
    // time the focus is checked.
    QCoreApplication::sendPostedEvents(&fresh, AutoLoadEvent);
    EXPECT_EQ(QApplication::focusWidget(), fresh.DeviceTreeView);
    EXPECT_EQ(fresh.DeviceTreeView->Selected(), fresh.State().Tree.FirstNode());
}

} // namespace
