/*
 * Checks how the device tree reacts to keys, mouse buttons and drags: what renames a node, what
 * changes the selection and where a dragged device may land. The fixture loads the small plant,
 * keeps pointers to four of its nodes and plays a drag inside Qt's own drag loop. Mouse and drag
 * events are aimed at the middle of a node's visible rectangle, so the tree has to be shown and
 * laid out first. Results are read from the nodes, the model indexes, the change log and the
 * scripted dialogs.
 */
#include "WindowFixture.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTest>
#include <QTimer>

namespace {

class TreeViewTest : public WindowTest {
protected:
    void SetUp() override
    {
        Form->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
        QCoreApplication::sendPostedEvents(); // the automatic load, before the plant exists
        // LoadPlant also clears the recorded boxes, so the counts in the tests start from zero.
        LoadPlant();
        s1 = Node({QStringLiteral("[S1{...}]")});
        s2 = Node({QStringLiteral("[S2{...}]")});
        d1 = Node({QStringLiteral("[S1{...}]"), QStringLiteral("D1")});
        d3 = Node({QStringLiteral("[S2{...}]"), QStringLiteral("D3")});
        ASSERT_TRUE(s1 && s2 && d1 && d3);
    }

    // An item view gets its mouse and drag events through its viewport, and PointOf gives points
    // in the viewport's coordinates.
    QWidget *Viewport() const { return Form->DeviceTreeView->viewport(); }

    // A drag of the selected node, started in `source` (the tree by default), over `point`, as
    // Qt delivers it; whether the tree accepts it there. With `drop` the button is then released
    // there. The events go out while a real drag runs, so that they name its source.
    bool Drag(QPoint point, bool drop, QObject *source = nullptr)
    {
        // Qt deletes the drag once exec has ended, so nothing here does. The object passed in is
        // what the tree later sees as the source of the drag.
        auto *drag = new QDrag(source ? source : Form->DeviceTreeView);
        // The data is made from the tree's current index, even when `source` is another widget, so
        // a test calls Select first.
        drag->setMimeData(Form->DeviceTreeView->model()->mimeData(
            {Form->DeviceTreeView->selectionModel()->currentIndex()}));
        const QMimeData *data = drag->mimeData();
        bool accepted = false;
        // exec blocks in its own loop, and the timer fires there. The captured locals stay alive
        // because exec returns only after the lambda has sent Esc.
        QTimer::singleShot(0, Viewport(), [&] {
            QDragEnterEvent enter(point, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(Viewport(), &enter);
            QDragMoveEvent move(point, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(Viewport(), &move);
            // Taken from the move, not from the enter event, since the answer depends on the node
            // under the point.
            accepted = move.isAccepted();
            if (drop) {
                // The drop is sent even where the move was refused, so the tests see that the drop
                // itself is turned down there too.
                QDropEvent dropEvent(point, Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
                QCoreApplication::sendEvent(Viewport(), &dropEvent);
            } else {
                QDragLeaveEvent leave;
                QCoreApplication::sendEvent(Viewport(), &leave);
            }
            // Esc ends the drag's own event loop.
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QCoreApplication::sendEvent(Viewport(), &escape);
        });
        drag->exec(Qt::MoveAction);
        return accepted;
    }
    bool DragOver(QPoint point) { return Drag(point, false); }
    void Drop(QPoint point) { Drag(point, true); }

    // Tests compare these pointers after a move, so the move must hang the same node under its new
    // parent rather than make another.
    TDeviceNode *s1 = nullptr, *s2 = nullptr, *d1 = nullptr, *d3 = nullptr;
};

TEST_F(TreeViewTest, F2WithAnyModifiersRenamesTheSelectedNode)
{
    Select(d1);
    Form->DeviceTreeView->setFocus();
    for (Qt::KeyboardModifiers modifiers :
         {Qt::KeyboardModifiers(Qt::NoModifier), Qt::KeyboardModifiers(Qt::ShiftModifier),
          Qt::KeyboardModifiers(Qt::ControlModifier)}) {
        SCOPED_TRACE(int(modifiers));
        // No name is scripted, so each query is cancelled and D1 keeps its name for the next
        // round. Clearing the list makes the count below that of one key press.
        Dialogs.Queries.clear();
        QTest::keyClick(Form->DeviceTreeView, Qt::Key_F2, modifiers);
        ASSERT_EQ(Dialogs.Queries.size(), 1u);
        EXPECT_EQ(Dialogs.Queries[0].Caption, QStringLiteral("Переименовать элемент"));
        EXPECT_EQ(Dialogs.Queries[0].Prompt, QStringLiteral("D1: "));
        EXPECT_EQ(Dialogs.Queries[0].InitialValue, QStringLiteral("D1"));
    }
    // Qt's own editor never opens.
    EXPECT_EQ(Form->DeviceTreeView->findChild<QLineEdit *>(), nullptr);
}

TEST_F(TreeViewTest, RightButtonRenamesTheSelectionNotTheNodeUnderThePointer)
{
    Select(d1);
    Dialogs.Inputs.push_back(QStringLiteral("Пульт 1"));
    QTest::mouseClick(Viewport(), Qt::RightButton, Qt::NoModifier, PointOf(d3));
    ASSERT_EQ(Dialogs.Queries.size(), 1u);
    EXPECT_EQ(Dialogs.Queries[0].Prompt, QStringLiteral("D1: "));
    EXPECT_EQ(Form->DeviceTreeView->Selected(), d1);
    EXPECT_EQ(d1->Text(), QStringLiteral("Пульт 1"));
    // The node and the model are checked apart: a new text in the node must also reach what the
    // view shows.
    EXPECT_EQ(IndexOf(d1).data().toString(), QStringLiteral("Пульт 1"));
    EXPECT_TRUE(Form->State().MapChanged);
    // The line of a rename ends each path with a dot; the line of a move does not.
    EXPECT_EQ(Form->ChangeLog->toPlainText(),
              QStringLiteral("1. DA.[S1{...}].D1. --> DA.[S1{...}].Пульт 1."));
}

TEST_F(TreeViewTest, RightButtonWithNothingSelectedAsksNothing)
{
    // clearSelection leaves Qt's current index as it is, so the null expected below concerns the
    // selection.
    Form->DeviceTreeView->clearSelection();
    QTest::mouseClick(Viewport(), Qt::RightButton, Qt::NoModifier, PointOf(d3));
    EXPECT_TRUE(Dialogs.Queries.empty());
    EXPECT_EQ(Form->DeviceTreeView->Selected(), nullptr);
}

TEST_F(TreeViewTest, LeftButtonSelects)
{
    Select(d1);
    QTest::mouseClick(Viewport(), Qt::LeftButton, Qt::NoModifier, PointOf(d3));
    EXPECT_EQ(Form->DeviceTreeView->Selected(), d3);
    EXPECT_TRUE(Dialogs.Queries.empty());
}

TEST_F(TreeViewTest, ADeviceDropsOnlyOnAnotherServer)
{
    // A point three pixels above the bottom edge; the assertion makes sure that no row reaches
    // down to it.
    const QPoint empty(10, Viewport()->height() - 3);
    ASSERT_FALSE(Form->DeviceTreeView->indexAt(empty).isValid());
    // The points are computed once for all rows of the table. They stay right because DragOver
    // never drops, so no node changes its place.
    const struct {
        const char *what;
        TDeviceNode *dragged;
        QPoint over;
        bool accepted;
    } cases[] = {
        {"device onto another server", d1, PointOf(s2), true},
        {"device onto its own server", d1, PointOf(s1), false},
        {"device onto a device", d1, PointOf(d3), false},
        {"device onto the protocol node", d1, PointOf(Form->State().Tree.FirstNode()), false},
        {"device onto empty space", d1, empty, false},
        {"server onto a server", s1, PointOf(s2), false},
        {"sub-device onto a server", d1->Child(0), PointOf(s2), false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Select(c.dragged);
        EXPECT_EQ(DragOver(c.over), c.accepted);
    }
    EXPECT_TRUE(Dialogs.Boxes.empty());
}

TEST_F(TreeViewTest, DropOnAnotherServerMovesTheDevice)
{
    Select(d1);
    Drop(PointOf(s2));
    // The box has no scripted answer and gets Yes, which lets the move go on.
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Buttons, TMsgButtons::YesNo);
    EXPECT_EQ(d1->Parent(), s2);
    // D3 was there before, and D1 makes two.
    EXPECT_EQ(s2->ChildCount(), 2);
    EXPECT_EQ(IndexOf(d1).parent(), IndexOf(s2));
    EXPECT_EQ(Form->ChangeLog->toPlainText(),
              QStringLiteral("1. DA.[S1{...}].D1 --> DA.[S2{...}].D1"));
}

TEST_F(TreeViewTest, DropWhereNotAcceptedDoesNothing)
{
    const QString before = Form->State().Map.Text();
    Select(d1);
    Drop(PointOf(s1));
    Drop(PointOf(d3));
    EXPECT_TRUE(Dialogs.Boxes.empty());
    EXPECT_EQ(d1->Parent(), s1);
    EXPECT_EQ(Form->State().Map.Text(), before);
    EXPECT_FALSE(Form->State().MapChanged);
}

TEST_F(TreeViewTest, DragsFromAnotherWidgetAreRefused)
{
    // Another window's tree: its drag carries the same kind of data.
    QWidget other;
    const QString before = Form->State().Map.Text();
    Select(d1);
    // The data and the point are those of an accepted drag and only the source differs, so the
    // refusal must come from the source.
    EXPECT_FALSE(Drag(PointOf(s2), false, &other));
    Drag(PointOf(s2), true, &other);
    EXPECT_TRUE(Dialogs.Boxes.empty());
    EXPECT_EQ(d1->Parent(), s1);
    EXPECT_EQ(Form->State().Map.Text(), before);
    EXPECT_FALSE(Form->State().MapChanged);
    EXPECT_TRUE(DragOver(PointOf(s2))) << "the tree's own drag is still accepted there";
}

TEST_F(TreeViewTest, MiddleAndRightButtonsLeaveTheSelection)
{
    Select(d1);
    for (Qt::MouseButton button : {Qt::MiddleButton, Qt::RightButton}) {
        SCOPED_TRACE(int(button));
        Dialogs.Inputs.push_back(std::nullopt); // the right button asks for a new name
        QTest::mouseClick(Viewport(), button, Qt::NoModifier, PointOf(d3));
        // A double click may ask again. An empty script cancels the query just as a null entry
        // does, so the name stays the same.
        QTest::mouseDClick(Viewport(), button, Qt::NoModifier, PointOf(d3));
        EXPECT_EQ(Form->DeviceTreeView->Selected(), d1);
        // Qt keeps the current index apart from the selection, and neither may follow the pointer.
        EXPECT_EQ(Form->DeviceTreeView->currentIndex(), IndexOf(d1));
    }
}

TEST_F(TreeViewTest, DragOnAFilteredTreeMovesTheDevice)
{
    // "S" shows both servers and D1 renamed to a name holding an s, not D3.
    Select(d1);
    Dialogs.Inputs.push_back(QStringLiteral("Sever1"));
    Form->RenameSelected();
    Form->FilterBox->setText(QStringLiteral("s"));
    // Qt puts off the layout after a change of rows. Doing it now gives PointOf the rectangles of
    // the filtered tree.
    Form->DeviceTreeView->doItemsLayout();
    EXPECT_FALSE(IndexOf(d3).isValid());
    Select(d1);
    Drop(PointOf(s2));
    EXPECT_EQ(d1->Parent(), s2);
    EXPECT_TRUE(Form->ChangeLog->toPlainText().endsWith(
        QStringLiteral("2. DA.[S1{...}].Sever1 --> DA.[S2{...}].Sever1")));
}

} // namespace
