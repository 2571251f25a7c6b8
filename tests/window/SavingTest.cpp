// Saving while the window stays open (Ctrl+S, "Сохранить") and the question before a load drops
// unsaved edits.
#include "WindowFixture.h"

#include <QApplication>
#include <QFileDialog>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// The tests act through the form's own widgets and then compare the bytes on disk, the star in the
// title, the button's state and the boxes the script recorded.
class SavingTest : public WindowTest {
protected:
    void SetUp() override
    {
        // The window has to be active before keys are sent, since Qt delivers a shortcut such as
        // Ctrl+S only to the active window.
        ShowActive();
        LoadPlant();
        // Read after LoadPlant, which writes the map. The tests derive their expected files from
        // these bytes, so the byte order mark and the CRLF ends are compared too.
        OriginalMap = ReadBytes(MapFile());
    }

    QString BackupFolder() const { return Dir.path() + QStringLiteral("/settings/backup"); }
    QStringList Backups() const { return QDir(BackupFolder()).entryList(QDir::Files, QDir::Name); }
    // The records of changes, oldest name first.
    QList<QByteArray> Records() const
    {
        QList<QByteArray> records;
        const QDir folder(BackupFolder());
        // Name order is also save order when two records share a stamp: the later one gets the
        // suffix _1, and '.' sorts before '_'.
        for (const QString &name :
             folder.entryList({QStringLiteral("changes_zobrit*.log")}, QDir::Files, QDir::Name))
            records.append(ReadBytes(folder.filePath(name)));
        return records;
    }

    // windowHandle() is null until the widget has a native window, so this may be called only
    // after the form was shown.
    bool Starred() const { return Form->windowHandle()->title().endsWith(u'*'); }

    // A second plant in other/: the same servers, device D9 in place of D3.
    QString OtherPlant() const
    {
        const QString other = Dir.path() + QStringLiteral("/other/map.conf");
        // D3 stands on one line of the plant, under S2. A tree with D9 can therefore come only
        // from this second map.
        WriteBytes(other, QByteArray(OriginalMap).replace(".D3.", ".D9."));
        WriteBytes(Dir.path() + QStringLiteral("/other/opcclient.conf"),
                   ReadBytes(Dir.path() + QStringLiteral("/settings/opcclient.conf")));
        return other;
    }

    // Presses the browse button and chooses `file` in the dialog.
    void Browse(const QString &file)
    {
        // click() blocks inside the modal dialog, so the timer is set first and fires in the
        // dialog's event loop. Without it the click would not return.
        QTimer::singleShot(0, [file] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialog->selectFile(file);
            // QFileDialog::accept is protected while QDialog::accept is public. The call is
            // virtual, so the file dialog's own accept still runs.
            static_cast<QDialog *>(dialog)->accept();
        });
        Form->MapPathBox->BrowseButton()->click();
    }

    QByteArray OriginalMap;
};

TEST_F(SavingTest, TheSaveButtonSitsLeftOfTheLoadButtonAndWaitsForEdits)
{
    EXPECT_EQ(Form->SaveButton->text(), QStringLiteral("Сохранить"));
    EXPECT_FALSE(Form->SaveButton->isEnabled());
    EXPECT_FALSE(Starred());
    MoveOntoS2(QStringLiteral("D1"));
    EXPECT_TRUE(Form->SaveButton->isEnabled());
    EXPECT_TRUE(Starred());
}

TEST_F(SavingTest, CtrlSSavesNowAndTheCloseThenAsksNothing)
{
    MoveOntoS2(QStringLiteral("D1"));
    // The key goes to the tree rather than to the form: saving must work from the widget that
    // holds the devices.
    QTest::keyClick(Form->DeviceTreeView, Qt::Key_S, Qt::ControlModifier);

    EXPECT_TRUE(Dialogs.Boxes.empty()) << Dialogs.Texts().join(u'\n').toStdString();
    // The pattern includes ".D1.", so one line changes and D2 stays on S1.
    const QByteArray saved =
        QByteArray(OriginalMap)
            .replace("[S1" + Id.toUtf8() + "].D1.", "[S2" + Id.toUtf8() + "].D1.");
    EXPECT_EQ(ReadBytes(MapFile()), saved);
    const QStringList backups = Backups();
    // A device move edits the map alone, so there is one copy and one record and no copy of
    // opcclient.conf. Sorted by name, "changes_" comes before "map_".
    ASSERT_EQ(backups.size(), 2) << backups.join(u' ').toStdString();
    EXPECT_TRUE(backups[0].startsWith(QStringLiteral("changes_zobrit")));
    EXPECT_TRUE(backups[1].startsWith(QStringLiteral("map_zobrit")));
    EXPECT_EQ(ReadBytes(BackupFolder() + u'/' + backups[1]), OriginalMap);
    EXPECT_EQ(Records(), QList<QByteArray>{"1. DA.[S1{...}].D1 --> DA.[S2{...}].D1\n"});
    EXPECT_FALSE(Starred());
    EXPECT_FALSE(Form->SaveButton->isEnabled());
    EXPECT_EQ(Form->ChangeLog->toPlainText(),
              QStringLiteral("1. DA.[S1{...}].D1 --> DA.[S2{...}].D1"));

    // With nothing unsaved the close must not save again; a further copy or record would change
    // this list.
    EXPECT_TRUE(Form->close());
    EXPECT_TRUE(Dialogs.Boxes.empty());
    EXPECT_EQ(Backups(), backups);
}

TEST_F(SavingTest, TheButtonSavesLaterEditsAndTheCloseAsksOnlyAboutTheirs)
{
    MoveOntoS2(QStringLiteral("D1"));
    QTest::mouseClick(Form->SaveButton, Qt::LeftButton);
    const QByteArray first = ReadBytes(MapFile());
    ASSERT_NE(first, OriginalMap);

    MoveOntoS2(QStringLiteral("D2"));
    EXPECT_TRUE(Starred());
    Dialogs.Answers = {TMsgResult::OK};
    EXPECT_TRUE(Form->close());
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(Dialogs.Boxes[0].Text, QStringLiteral("Сохранить изменения?"));
    // The second save builds on the first: D1 is already on S2 in these bytes and only D2 moves.
    EXPECT_EQ(ReadBytes(MapFile()), QByteArray(first).replace("[S1" + Id.toUtf8() + "].D2.",
                                                              "[S2" + Id.toUtf8() + "].D2."));
    const QList<QByteArray> records = Records();
    // Each save writes a record of its own with just the lines added since the last one, while the
    // numbering runs on from 1 to 2.
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records.join(), "1. DA.[S1{...}].D1 --> DA.[S2{...}].D1\n"
                              "2. DA.[S1{...}].D2 --> DA.[S2{...}].D2\n");
    EXPECT_EQ(Backups().filter(QStringLiteral("map_zobrit")).size(), 2);
}

TEST_F(SavingTest, LoadingWithUnsavedEditsAsksFirst)
{
    MoveOntoS2(QStringLiteral("D1"));
    const QString log = Form->ChangeLog->toPlainText();

    // The No must be scripted, because a Yes/No box without an answer gets Yes.
    Dialogs.Answers = {TMsgResult::No};
    Form->LoadButton->click();
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(
        Dialogs.Boxes[0].Text,
        QStringLiteral("Есть несохраненные изменения. Отменить их и прочитать файлы заново?"));
    EXPECT_EQ(Dialogs.Boxes[0].Icon, TMsgIcon::Question);
    EXPECT_EQ(Dialogs.Boxes[0].Buttons, TMsgButtons::YesNo);
    EXPECT_EQ(Dialogs.Boxes[0].DefaultButton, TMsgResult::No);
    EXPECT_TRUE(Form->State().MapChanged);
    EXPECT_TRUE(Starred());
    EXPECT_EQ(Form->ChangeLog->toPlainText(), log);
    EXPECT_NE(Node({QStringLiteral("[S2{...}]"), QStringLiteral("D1")}), nullptr);

    Dialogs.Answers = {TMsgResult::Yes};
    Form->LoadButton->click();
    // Boxes still holds the first question, so two means one new box.
    EXPECT_EQ(Dialogs.Boxes.size(), 2u);
    EXPECT_FALSE(Form->State().MapChanged);
    EXPECT_FALSE(Starred());
    EXPECT_TRUE(Form->ChangeLog->toPlainText().isEmpty());
    EXPECT_NE(Node({QStringLiteral("[S1{...}]"), QStringLiteral("D1")}), nullptr);
    EXPECT_EQ(ReadBytes(MapFile()), OriginalMap);
}

TEST_F(SavingTest, BrowsingWithUnsavedEditsAsksAndLoadsTheChosenMap)
{
    const QString other = OtherPlant();
    MoveOntoS2(QStringLiteral("D1"));

    Dialogs.Answers = {TMsgResult::No};
    Browse(other);
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(
        Dialogs.Boxes[0].Text,
        QStringLiteral("Есть несохраненные изменения. Отменить их и прочитать файлы заново?"));
    EXPECT_EQ(Form->MapPathBox->text(), MapFile()) << "No keeps the old path";
    EXPECT_TRUE(Form->State().MapChanged);

    Dialogs.Answers = {TMsgResult::Yes};
    // Browsing asks before the path changes and then loads, so one question covers both steps.
    Browse(other);
    EXPECT_EQ(Dialogs.Boxes.size(), 2u) << "the load does not ask again";
    EXPECT_EQ(Form->MapPathBox->text(), QDir::toNativeSeparators(other));
    EXPECT_FALSE(Form->State().MapChanged);
    EXPECT_FALSE(Starred());
    EXPECT_NE(Node({QStringLiteral("[S2{...}]"), QStringLiteral("D9")}), nullptr);
    // The state keeps the path with forward slashes, while the box above shows it with native
    // separators.
    EXPECT_EQ(Form->State().LoadedMapPath, other);
    EXPECT_EQ(ReadBytes(MapFile()), OriginalMap);
}

} // namespace
