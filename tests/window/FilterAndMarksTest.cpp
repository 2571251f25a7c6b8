// The filter box, the warning marks of unregistered servers and the cursor while the window
// waits for the user.
#include "WindowFixture.h"

#include "support/CursorHelper.h"

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace {

// Drives a window with a loaded plant through its search box, load button and edit keys, then
// compares what the tree shows. Set-up shows the window and loads the plant, so a test starts from
// a full tree. Shown() reads the model, which the filter narrows, while Type() goes the user's way
// through Ctrl+F. A test that calls Type() must make the window active first, since no widget has
// the focus without an active window. Names a query will ask for are queued in Dialogs before the
// key or call that raises it.
class FilterTest : public WindowTest {
protected:
    void SetUp() override
    {
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        // Events queued by showing the window are delivered here, so that they cannot arrive after
        // LoadPlant() and disturb the tree a test works on.
        QCoreApplication::sendPostedEvents();
        LoadPlant();
    }

    // The texts the view shows, depth first, indented by level.
    QStringList Shown() const
    {
        QStringList texts;
        const QAbstractItemModel *model = Form->DeviceTreeView->model();
        // A depth-first walk with its own stack. The invisible root starts at -1 so that its
        // children land on depth 0: DA gets no indent, S1 two spaces, D1 four.
        std::vector<std::pair<QModelIndex, int>> pending{{QModelIndex(), -1}};
        while (!pending.empty()) {
            const auto [index, depth] = pending.back();
            pending.pop_back();
            if (index.isValid())
                texts << QString(2 * depth, u' ') + index.data().toString();
            // Rows are pushed last to first because the stack hands back the newest entry: S1 is
            // then listed, with its whole branch, before S2. Closed branches are listed too, since
            // the model is asked and not the view.
            for (int row = model->rowCount(index) - 1; row >= 0; --row)
                pending.emplace_back(model->index(row, 0, index), depth + 1);
        }
        return texts;
    }

    void Type(const QString &text)
    {
        // The shortcut goes to the window and the text to the box, so the check between them shows
        // that Ctrl+F moved the focus.
        QTest::keyClick(Form.get(), Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(QApplication::focusWidget(), Form->FilterBox);
        QTest::keyClicks(Form->FilterBox, text);
    }
};

TEST_F(FilterTest, CtrlFTypesAFilterThatShowsMatchesWithAncestorsAndEscClearsIt)
{
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    EXPECT_EQ(Form->FilterBox->placeholderText(), QStringLiteral("Поиск"));
    Type(QStringLiteral("d3"));
    // The lower-case d3 finds D3, so case does not count. S1 and its devices are gone, while DA
    // and S2 stay as the way down to the match.
    EXPECT_EQ(Shown(), QStringList({"DA", "  [S2{...}]", "    D3"}));
    TDeviceNode *d3 = Node({QStringLiteral("[S2{...}]"), QStringLiteral("D3")});
    // Being in the model is not enough to be seen: the match's parent must also be open in the
    // view.
    EXPECT_TRUE(Form->DeviceTreeView->isExpanded(IndexOf(d3->Parent())));

    QTest::keyClick(Form->FilterBox, Qt::Key_Escape);
    EXPECT_TRUE(Form->FilterBox->text().isEmpty());
    EXPECT_EQ(Shown().size(), 7); // DA, S1, D1, Line1, D2, S2, D3
}

TEST_F(FilterTest, ASearchThatMatchesNothingSaysSoWhereTheTreeWas)
{
    Form->FilterBox->setText(QStringLiteral("zzz"));
    EXPECT_TRUE(Shown().isEmpty());
    const QLabel *noMatch = Form->DeviceTreeView->NoMatchLabel();
    EXPECT_TRUE(noMatch->isVisible());
    EXPECT_EQ(noMatch->text(), QStringLiteral("Ничего не найдено"));
    // The label lies over the viewport at its full size, in place of the rows. The same label
    // object is then followed through the rest of the test as the filter changes.
    EXPECT_EQ(noMatch->parentWidget(), Form->DeviceTreeView->viewport());
    EXPECT_EQ(noMatch->geometry(), Form->DeviceTreeView->viewport()->rect());

    Form->FilterBox->setText(QStringLiteral("d"));
    EXPECT_FALSE(noMatch->isVisible());
    Form->FilterBox->clear();
    EXPECT_FALSE(noMatch->isVisible());
}

TEST_F(FilterTest, EscKeepsTheSelectedNodeInSightAndTheTreeAsBeforeTheSearch)
{
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    // Before the search: only DA and S1 open.
    Form->DeviceTreeView->collapseAll();
    Form->DeviceTreeView->expand(IndexOf(Form->State().Tree.FirstNode()));
    Form->DeviceTreeView->expand(IndexOf(Node({QStringLiteral("[S1{...}]")})));
    const QStringList before = {"DA", "  [S1{...}]", "    D1", "    D2", "  [S2{...}]"};
    const auto visible = [this] {
        QStringList texts;
        // indexBelow() steps through the rows as laid out, so children of a closed branch are
        // skipped, unlike in Shown(). Depth comes from counting parents: D1 has S1 and DA above
        // it, hence 2 and four spaces.
        for (QModelIndex index = Form->DeviceTreeView->model()->index(0, 0); index.isValid();
             index = Form->DeviceTreeView->indexBelow(index)) {
            int depth = 0;
            for (QModelIndex p = index.parent(); p.isValid(); p = p.parent())
                ++depth;
            texts << QString(2 * depth, u' ') + index.data().toString();
        }
        return texts;
    };
    ASSERT_EQ(visible(), before);

    // A node found by the search and selected stays selected, its branch opened for it.
    Type(QStringLiteral("d3"));
    TDeviceNode *d3 = Node({QStringLiteral("[S2{...}]"), QStringLiteral("D3")});
    Select(d3);
    QTest::keyClick(Form->FilterBox, Qt::Key_Escape);
    EXPECT_TRUE(Form->FilterBox->text().isEmpty());
    EXPECT_EQ(Form->DeviceTreeView->Selected(), d3);
    // S2 was closed before the search and is open now for the sake of D3. It is the last branch,
    // so its row comes at the end of the list.
    EXPECT_EQ(visible(), QStringList(before) << "    D3");
    EXPECT_TRUE(Form->DeviceTreeView->viewport()->rect().contains(
        Form->DeviceTreeView->visualRect(IndexOf(d3))));

    // With a node selected that was open already, the tree is exactly as before.
    Form->DeviceTreeView->collapse(IndexOf(d3->Parent()));
    Select(Node({QStringLiteral("[S1{...}]"), QStringLiteral("D2")}));
    // Line1 lies under D1, which was closed before the search. After Esc, D1 must be closed again,
    // or Line1 would turn up in the list.
    Type(QStringLiteral("line"));
    QTest::keyClick(Form->FilterBox, Qt::Key_Escape);
    EXPECT_EQ(visible(), before);
}

TEST_F(FilterTest, F2RenamesOnAFilteredTree)
{
    TDeviceNode *d1 = Node({QStringLiteral("[S1{...}]"), QStringLiteral("D1")});
    Form->FilterBox->setText(QStringLiteral("1"));
    // "1" shows S1, D1 and Line1, but not S2.
    EXPECT_FALSE(IndexOf(Node({QStringLiteral("[S2{...}]")})).isValid());
    Select(d1);
    // The new name keeps a 1 in it, so the renamed node still passes the filter and can be looked
    // for in Shown().
    Dialogs.Inputs.push_back(QStringLiteral("Pult1"));
    QTest::keyClick(Form->DeviceTreeView, Qt::Key_F2);
    EXPECT_EQ(d1->Text(), QStringLiteral("Pult1"));
    EXPECT_TRUE(Shown().contains(QStringLiteral("    Pult1")));
    EXPECT_EQ(Form->ChangeLog->toPlainText(),
              QStringLiteral("1. DA.[S1{...}].D1. --> DA.[S1{...}].Pult1."));
}

TEST_F(FilterTest, UnregisteredServersAreMarked)
{
    WriteBytes(Dir.path() + QStringLiteral("/settings/opcclient.conf"),
               "<opcclient><opc_da_server_list><server host=\"S1\"/></opc_da_server_list>"
               "</opcclient>");
    Form->LoadButton->click();
    // The indexes are taken after the load, since a plain QModelIndex holds only until the model
    // changes.
    const QModelIndex s1 = IndexOf(Node({QStringLiteral("[S1{...}]")}));
    const QModelIndex s2 = IndexOf(Node({QStringLiteral("[S2{...}]")}));
    EXPECT_FALSE(s1.data(Qt::DecorationRole).isValid());
    EXPECT_FALSE(s1.data(Qt::ToolTipRole).isValid());
    EXPECT_TRUE(s2.data(Qt::DecorationRole).value<QIcon>().availableSizes().size() > 0 ||
                !s2.data(Qt::DecorationRole).value<QIcon>().isNull());
    EXPECT_EQ(s2.data(Qt::ToolTipRole).toString(),
              QStringLiteral("В opcclient.conf нет записи для OPC-сервера S2"));
}

TEST_F(FilterTest, NoBusyCursorWhileTheUserIsAsked)
{
    std::vector<bool> busyWhileAsked;
    Dialogs.OnBox = [&] { busyWhileAsked.push_back(QGuiApplication::overrideCursor() != nullptr); };
    Select(Node({QStringLiteral("[S1{...}]"), QStringLiteral("D1")}));
    Dialogs.Inputs.push_back(QStringLiteral("D2"));       // a sibling's name: refused with a box
    const auto busy = TCursorHelper::ChangeToHourglass(); // as a workflow holds it
    Form->RenameSelected();
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Text, QStringLiteral("Повтор. Введенное значение уже используется"));
    // One entry, and it is false: one box came up, and the hourglass set before the rename was
    // lifted while the box was open.
    EXPECT_EQ(busyWhileAsked, std::vector<bool>{false});
    // The busy cursor is back once the box is answered.
    EXPECT_NE(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(FilterTest, CtrlZAndCtrlYTakeAnEditBackAndDoItAgain)
{
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    TDeviceNode *d1 = Node({QStringLiteral("[S1{...}]"), QStringLiteral("D1")});
    const QString mapBefore = Form->State().Map.Text();
    EXPECT_FALSE(Form->UndoButton->isEnabled());
    Select(d1);
    Dialogs.Inputs.push_back(QStringLiteral("Pult1"));
    QTest::keyClick(Form->DeviceTreeView, Qt::Key_F2);
    ASSERT_EQ(d1->Text(), QStringLiteral("Pult1"));
    EXPECT_EQ(Form->StatusLine->text(), QStringLiteral("Изменено строк карты: 1"));
    EXPECT_TRUE(Form->UndoButton->isEnabled());
    EXPECT_TRUE(Form->isWindowModified());

    QTest::keyClick(Form->DeviceTreeView, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(d1->Text(), QStringLiteral("D1"));
    // The map is compared as a whole, so an undo that restored the node's name but not its line in
    // the map would fail here.
    EXPECT_EQ(Form->State().Map.Text(), mapBefore);
    EXPECT_FALSE(Form->isWindowModified());
    EXPECT_TRUE(Form->RedoButton->isEnabled());

    QTest::keyClick(Form->DeviceTreeView, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(d1->Text(), QStringLiteral("Pult1"));
    Form->UndoButton->click();
    EXPECT_EQ(d1->Text(), QStringLiteral("D1"));
    QTest::keyClick(Form->DeviceTreeView, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(d1->Text(), QStringLiteral("Pult1"));
    EXPECT_EQ(Form->ChangeLog->toPlainText(),
              QStringLiteral("1. DA.[S1{...}].D1. --> DA.[S1{...}].Pult1.\n"
                             "2. Отменено: 1. DA.[S1{...}].D1. --> DA.[S1{...}].Pult1.\n"
                             "3. DA.[S1{...}].D1. --> DA.[S1{...}].Pult1.\n"
                             "4. Отменено: 3. DA.[S1{...}].D1. --> DA.[S1{...}].Pult1.\n"
                             "5. DA.[S1{...}].D1. --> DA.[S1{...}].Pult1."));

    // A new load starts afresh: nothing to take back.
    Dialogs.Answers.push_back(TMsgResult::Yes); // discard the unsaved edit, where asked
    // The last key redid the rename, so there is a step on the undo side that the load has to
    // drop.
    Form->LoadButton->click();
    EXPECT_FALSE(Form->UndoButton->isEnabled());
}

} // namespace
