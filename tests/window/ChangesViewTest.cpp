// "Изменения" (Ctrl+D): every unsaved change in a view that only reads, and the offer to show it
// in the questions before a save.
#include "WindowFixture.h"
#include "window/ChangesDialog.h"
#include "window/ChangesModel.h"

#include <QApplication>
#include <QLabel>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

class ChangesViewTest : public WindowTest {
protected:
    void SetUp() override
    {
        ShowActive();
        LoadPlant();
    }

    // Renames S1 to S7 (both files), then moves D3 of S2 onto S7.
    void RenameAndMove()
    {
        Select(Node({QStringLiteral("[S1{...}]")}));
        Dialogs.Inputs = {QStringLiteral("S7")};
        Form->RenameSelected();
        Select(Node({QStringLiteral("[S2{...}]"), QStringLiteral("D3")}));
        Form->MoveSelectedOnto(Node({QStringLiteral("[S7{...}]")}));
        Dialogs.Boxes.clear();
    }

    // What the changes view shows once it is up (opened by `open`): its summary, then each row's
    // cells joined by " | "; it is then closed with its button.
    QStringList Shown(const std::function<void()> &open)
    {
        QStringList shown;
        // A timer of this call alone: when nothing opens the view, it never fires elsewhere.
        QTimer timer;
        timer.setSingleShot(true);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            auto *dialog = qobject_cast<TChangesDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Изменения"));
            shown << dialog->Summary()->text();
            const QAbstractItemModel *model = dialog->Table()->model();
            for (int row = 0; row < model->rowCount(); ++row) {
                QStringList cells;
                for (int column = 0; column < model->columnCount(); ++column)
                    cells << model->index(row, column).data().toString();
                // A heading runs across the row.
                if (dialog->Table()->columnSpan(row, 0) == model->columnCount())
                    cells = QStringList{QStringLiteral("== ") + cells[0]};
                shown << cells.join(QStringLiteral(" | "));
            }
            QTest::mouseClick(dialog->CloseButton(), Qt::LeftButton);
        });
        timer.start(0);
        open();
        return shown;
    }

    // A shortcut of the window, pressed with the window active (a closed dialog leaves it not).
    void Press(Qt::Key key)
    {
        QApplication::setActiveWindow(Form.get());
        QTest::keyClick(Form.get(), key, Qt::ControlModifier);
    }

    QString Line(const QString &server, const QString &rest) const
    {
        return QStringLiteral("<Item><Tag>DA.[") + server + Id + u']' + rest +
               QStringLiteral("</Tag></Item>");
    }
};

TEST_F(ChangesViewTest, CtrlDShowsEveryLineAndEntryPerEditAndChangesNothing)
{
    EXPECT_EQ(Form->ChangesButton->text(), QStringLiteral("Изменения"));
    EXPECT_FALSE(Form->ChangesButton->isEnabled());
    RenameAndMove();
    EXPECT_TRUE(Form->ChangesButton->isEnabled());
    const QByteArray map = Form->State().Map.Bytes().toByteArray();
    const int undoIndex = Form->UndoStack()->index();

    const QStringList expected = {
        QStringLiteral("Изменено строк карты: 3, записей opcclient.conf: 1"),
        QStringLiteral("== 1. [S1{...}] --> [S7{...}]"),
        QStringLiteral("1 | ") + Line(QStringLiteral("S1"), QStringLiteral(".D1.Line1.State")) +
            QStringLiteral(" | ") + Line(QStringLiteral("S7"), QStringLiteral(".D1.Line1.State")),
        QStringLiteral("2 | ") + Line(QStringLiteral("S1"), QStringLiteral(".D2.State")) +
            QStringLiteral(" | ") + Line(QStringLiteral("S7"), QStringLiteral(".D2.State")),
        QStringLiteral("opcclient.conf | <server host=\"S1\" …> | <server host=\"S7\" …>"),
        QStringLiteral("== 2. DA.[S2{...}].D3 --> DA.[S7{...}].D3"),
        QStringLiteral("3 | ") + Line(QStringLiteral("S2"), QStringLiteral(".D3.State")) +
            QStringLiteral(" | ") + Line(QStringLiteral("S7"), QStringLiteral(".D3.State")),
    };
    EXPECT_EQ(Shown([&] { Press(Qt::Key_D); }), expected);
    EXPECT_EQ(Shown([&] { QTest::mouseClick(Form->ChangesButton, Qt::LeftButton); }), expected);

    // Only read: the document, the undo stack and the flags are as they were.
    EXPECT_EQ(Form->State().Map.Bytes().toByteArray(), map);
    EXPECT_EQ(Form->UndoStack()->index(), undoIndex);
    EXPECT_TRUE(Form->State().MapChanged);
    EXPECT_TRUE(Form->State().ConfigChanged);
    EXPECT_TRUE(Dialogs.Boxes.empty());

    // An edit taken back is no longer a change.
    Form->UndoStack()->undo();
    EXPECT_EQ(Shown([&] { Press(Qt::Key_D); }).mid(0, 5),
              (QStringList{QStringLiteral("Изменено строк карты: 2, записей opcclient.conf: 1")} +
               expected.mid(1, 4)));
}

TEST_F(ChangesViewTest, CtrlSOfBothFilesAsksAndOffersTheChangesAndTheViewThenStartsAfresh)
{
    RenameAndMove();
    const QByteArray onDisk = ReadBytes(MapFile());

    // Cancel keeps the edits unsaved.
    Dialogs.Answers = {TMsgResult::Cancel};
    Press(Qt::Key_S);
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Text, QStringLiteral("Сохранить изменения?"));
    EXPECT_EQ(Dialogs.Boxes[0].Buttons, TMsgButtons::OKCancel);
    EXPECT_EQ(Dialogs.Offers, std::vector<size_t>{0});
    EXPECT_EQ(ReadBytes(MapFile()), onDisk);
    EXPECT_TRUE(Form->State().MapChanged);

    // The offer taken: the view, then the same question; OK saves.
    Dialogs.Boxes.clear();
    Dialogs.Offers.clear();
    Dialogs.PressShowChanges = true;
    const QStringList shown = Shown([&] { Press(Qt::Key_S); });
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown[0], QStringLiteral("Изменено строк карты: 3, записей opcclient.conf: 1"));
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Offers, std::vector<size_t>{0});
    EXPECT_FALSE(Form->State().MapChanged);
    EXPECT_NE(ReadBytes(MapFile()), onDisk);
    EXPECT_FALSE(Form->ChangesButton->isEnabled());

    // After the save, only the later edits are changes.
    Dialogs.PressShowChanges = false;
    Select(Node({QStringLiteral("[S7{...}]"), QStringLiteral("D3")}));
    Dialogs.Inputs = {QStringLiteral("D4")};
    Form->RenameSelected();
    EXPECT_EQ(Shown([&] { Press(Qt::Key_D); }),
              (QStringList{QStringLiteral("Изменено строк карты: 1, записей opcclient.conf: 0"),
                           QStringLiteral("== 3. DA.[S7{...}].D3. --> DA.[S7{...}].D4."),
                           QStringLiteral("3 | ") +
                               Line(QStringLiteral("S7"), QStringLiteral(".D3.State")) +
                               QStringLiteral(" | ") +
                               Line(QStringLiteral("S7"), QStringLiteral(".D4.State"))}));

    // Taken back past the save: the saved move is a change again, counted without its lines;
    // an edit made then is shown with them.
    Form->UndoStack()->undo();
    Form->UndoStack()->undo();
    const QString takenBack =
        QStringLiteral("; отменено сохраненных правок: 1 (их строки здесь не показаны)");
    EXPECT_EQ(Shown([&] { Press(Qt::Key_D); }),
              QStringList{QStringLiteral("Изменено строк карты: 0, записей opcclient.conf: 0") +
                          takenBack});
    Select(Node({QStringLiteral("[S7{...}]"), QStringLiteral("D1")}));
    Dialogs.Inputs = {QStringLiteral("D6")};
    Form->RenameSelected();
    const QStringList shownAfter = Shown([&] { Press(Qt::Key_D); });
    ASSERT_EQ(shownAfter.size(), 3);
    EXPECT_EQ(shownAfter[0],
              QStringLiteral("Изменено строк карты: 1, записей opcclient.conf: 0") + takenBack);
    EXPECT_TRUE(shownAfter[1].endsWith(QStringLiteral(". DA.[S7{...}].D1. --> DA.[S7{...}].D6.")))
        << shownAfter[1].toStdString();
    EXPECT_EQ(shownAfter[2], QStringLiteral("1 | ") +
                                 Line(QStringLiteral("S7"), QStringLiteral(".D1.Line1.State")) +
                                 QStringLiteral(" | ") +
                                 Line(QStringLiteral("S7"), QStringLiteral(".D6.Line1.State")));
}

TEST_F(ChangesViewTest, TheCloseQuestionOffersTheChanges)
{
    MoveOntoS2(QStringLiteral("D1"));
    Dialogs.PressShowChanges = true;
    Dialogs.Answers = {TMsgResult::Cancel};
    bool closed = false;
    const QStringList shown = Shown([&] { closed = Form->close(); });
    EXPECT_TRUE(closed);
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Text, QStringLiteral("Сохранить изменения?"));
    EXPECT_EQ(Dialogs.Offers, std::vector<size_t>{0});
    ASSERT_EQ(shown.size(), 3);
    EXPECT_EQ(shown[1], QStringLiteral("== 1. DA.[S1{...}].D1 --> DA.[S2{...}].D1"));
}

} // namespace
