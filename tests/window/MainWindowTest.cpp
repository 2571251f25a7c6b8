/*
 * Drives the main window through its own widgets and checks what a user would see: caption,
 * layout, texts, tab order, loading, the change log and closing. The tests work on the fixture's
 * Form, with map files written into Dir and with Dialogs recording message boxes and giving the
 * scripted answers. Files and answers therefore have to be in place before the click, event or
 * close that uses them. The first show posts an automatic load, and several tests deliver it by
 * hand to look at the window before and after it.
 */
#include "WindowFixture.h"
#include "window/ReferencesPanel.h"

#include "support/LinkDate.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// The title is read from the native window handle, which exists once the window has been shown.
// One move is enough to add the star, and the rest of the caption must stay the same.
TEST_F(WindowTest, CaptionCarriesTheLinkDateAndAStarForUnsavedEdits)
{
    const QString caption = QStringLiteral("Редактирование тегов карты ВЕЛТОРН ") +
                            QString::fromStdString(GetLinkDate());
    Form->show();
    // Delivers what show() posted, the automatic load included, so that it cannot run later in the
    // middle of the edit.
    QCoreApplication::sendPostedEvents();
    EXPECT_EQ(Form->windowHandle()->title(), caption);
    LoadPlant();
    MoveOntoS2(QStringLiteral("D1"));
    EXPECT_EQ(Form->windowHandle()->title(), caption + u'*');
}

// Labels size themselves to their text: never narrower than designed, wider only when the font
// that stands in for Tahoma needs it.
void ExpectPlaced(const QWidget *control, QRect expected)
{
    const QRect actual = control->geometry();
    // qobject_cast also accepts classes derived from QLabel, so these get the looser width rule
    // too.
    if (qobject_cast<const QLabel *>(control)) {
        EXPECT_EQ(actual.topLeft(), expected.topLeft());
        EXPECT_EQ(actual.height(), expected.height());
        // MapPathLabel is designed 70 wide: 74 passes if the font needs it, 69 fails. Position and
        // height must match exactly in both cases.
        EXPECT_GE(actual.width(), expected.width());
        EXPECT_GE(actual.width(), control->sizeHint().width());
    } else {
        EXPECT_EQ(actual, expected);
    }
}

TEST_F(WindowTest, ControlsAsDesignedAndFollowingTheirAnchors)
{
    // The two rectangles together show each anchor. LoadButton goes from x 737 to 937 with its
    // width kept, so it follows the right edge. MapPathBox grows from 726 to 926 wide. ChangeLog
    // moves from y 478 to 578 and widens but keeps its height of 89, while TreeSplitter grows in
    // both directions.
    const struct {
        const char *name;
        const char *kind;
        QRect designed;
        QRect resized; // client area 1018 x 698: 200 wider, 100 higher
    } controls[] = {
        {"MapPathLabel", "QLabel", {10, 8, 70, 16}, {10, 8, 70, 16}},
        {"MapPathBox", "TFilenameEdit", {86, 8, 726, 24}, {86, 8, 926, 24}},
        {"LoadButton", "QPushButton", {737, 35, 75, 25}, {937, 35, 75, 25}},
        {"SaveButton", "QPushButton", {656, 35, 75, 25}, {856, 35, 75, 25}},
        {"DeviceTreeLabel", "QLabel", {8, 44, 133, 16}, {8, 44, 133, 16}},
        {"TreeSplitter", "QSplitter", {8, 66, 802, 338}, {8, 66, 1002, 438}},
        {"RenameHintLabel", "QLabel", {24, 410, 332, 16}, {24, 510, 332, 16}},
        {"MoveHintLabel", "QLabel", {24, 432, 459, 16}, {24, 532, 459, 16}},
        {"ChangeLogLabel", "QLabel", {8, 454, 206, 16}, {8, 554, 206, 16}},
        {"ChangeLog", "QPlainTextEdit", {8, 478, 803, 89}, {8, 578, 1003, 89}},
        {"FilterBox", "QLineEdit", {160, 38, 300, 24}, {160, 38, 300, 24}},
        {"StatusLine", "QLabel", {8, 572, 803, 18}, {8, 672, 1003, 18}},
    };
    Form->show();
    // The second column of the table rests on this size: 818 + 200 = 1018 and 598 + 100 = 698. A
    // new design size means new numbers there as well.
    EXPECT_EQ(Form->size(), QSize(818, 598));
    for (const auto &c : controls) {
        SCOPED_TRACE(c.name);
        auto *control = Form->findChild<QWidget *>(QString::fromLatin1(c.name));
        // Ends the test before a missing control is dereferenced, which is why the second loop can
        // use findChild without a check.
        ASSERT_NE(control, nullptr);
        // The meta-object names the exact class, so a control replaced by a derived class with its
        // own Q_OBJECT fails here even if it looks the same.
        EXPECT_STREQ(control->metaObject()->className(), c.kind);
        ExpectPlaced(control, c.designed);
    }
    // The window is visible, so the resize event arrives during this call and the new geometry can
    // be read straight away.
    Form->resize(1018, 698);
    for (const auto &c : controls) {
        SCOPED_TRACE(c.name);
        ExpectPlaced(Form->findChild<QWidget *>(QString::fromLatin1(c.name)), c.resized);
    }
}

TEST_F(WindowTest, TextsFontAndInitialContent)
{
    // QFont::family() returns the family that was asked for, not the one the system found, so this
    // holds on machines without Tahoma.
    EXPECT_EQ(Form->font().family(), QStringLiteral("Tahoma"));
    // pixelSize() is -1 for a font sized in points, so this also checks that the size was set in
    // pixels.
    EXPECT_EQ(Form->font().pixelSize(), 13);
    EXPECT_EQ(Form->MapPathLabel->text(), QStringLiteral("Файл карты"));
    EXPECT_EQ(Form->LoadButton->text(), QStringLiteral("Прочитать"));
    EXPECT_EQ(Form->DeviceTreeLabel->text(), QStringLiteral("Устройства на карте..."));
    EXPECT_EQ(Form->RenameHintLabel->text(),
              QStringLiteral("Выбрать элемент, нажать правой кнопкой мыши или F2"));
    EXPECT_EQ(
        Form->MoveHintLabel->text(),
        QStringLiteral("Вы можете перемещать Пульт/ДВИЛ/IP-концентраторы между OPC-серверами"));
    EXPECT_EQ(Form->ChangeLogLabel->text(), QStringLiteral("Протокол выполненных изменений"));
    // This is the log's content before any load. Other tests compare with it to show that no load
    // has run.
    EXPECT_EQ(Form->ChangeLog->toPlainText(), QStringLiteral("mmo1"));
    EXPECT_TRUE(Form->ChangeLog->isReadOnly());
    EXPECT_EQ(Form->ChangeLog->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(
        Form->MapPathBox->Filters(),
        QStringList({"Карта ВЕЛТОРН (map.conf)", "Файлы настроек (*.conf)", "Все файлы (*)"}));
    EXPECT_EQ(Form->DeviceTreeView->indentation(), 19);
    EXPECT_TRUE(Form->DeviceTreeView->isHeaderHidden());
    // With no edit triggers, neither a click nor a key starts editing in the view by itself.
    EXPECT_EQ(Form->DeviceTreeView->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(Form->DeviceTreeView->dragEnabled());

    // A second window without the fixture's preparation shows the defaults: the relative map path,
    // no changes, no configuration and an empty tree.
    TMainWindow fresh;
    EXPECT_EQ(fresh.MapPathBox->text(), QStringLiteral("..\\settings\\map.conf"));
    EXPECT_EQ(fresh.State().ChangeCounter, 0);
    EXPECT_FALSE(fresh.State().MapChanged);
    EXPECT_FALSE(fresh.State().ConfigChanged);
    EXPECT_TRUE(fresh.State().ConfigPath.isEmpty());
    EXPECT_FALSE(fresh.State().Configuration);
    EXPECT_EQ(fresh.State().Tree.Count(), 0);
}

// Walks the focus chain with real key presses, first with the edit buttons disabled and then with
// all of them enabled.
TEST_F(WindowTest, TabOrder)
{
    Form->show();
    QApplication::setActiveWindow(Form.get());
    // Without an active window focusWidget() can be null, and the key clicks below would have no
    // target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    Form->MapPathBox->setFocus();
    // Without edits the save and undo buttons are disabled and take no focus.
    const QWidget *expected[] = {Form->MapPathBox->BrowseButton(),
                                 Form->LoadButton,
                                 Form->FilterBox,
                                 Form->DeviceTreeView,
                                 Form->ReferencesPanel->List(),
                                 Form->ChangeLog,
                                 Form->MapPathBox->LineEdit(),
                                 Form->MapPathBox->BrowseButton()};
    // Focus given to the path box as a whole must land in its line edit.
    EXPECT_EQ(QApplication::focusWidget(), Form->MapPathBox->LineEdit());
    for (const QWidget *next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->metaObject()->className();
    }

    // With two edits, one taken back, every control is a stop, in order, both ways.
    LoadPlant();
    MoveOntoS2(QStringLiteral("D1"));
    MoveOntoS2(QStringLiteral("D2"));
    // One of the two edits stays and one is undone. That leaves a change to save, a step to undo
    // and a step to redo, so all three buttons are enabled.
    Form->UndoStack()->undo();
    ASSERT_TRUE(Form->SaveButton->isEnabled());
    ASSERT_TRUE(Form->UndoButton->isEnabled());
    ASSERT_TRUE(Form->RedoButton->isEnabled());
    // The order of this list is the expected tab order. A new control that takes focus has to be
    // added at its place here.
    const std::vector<QWidget *> all = {Form->MapPathBox->LineEdit(),
                                        Form->MapPathBox->BrowseButton(),
                                        Form->LoadButton,
                                        Form->SaveButton,
                                        Form->FilterBox,
                                        Form->UndoButton,
                                        Form->RedoButton,
                                        Form->DeviceTreeView,
                                        Form->ReferencesPanel->List(),
                                        Form->ChangesButton,
                                        Form->ChangeLog};
    Form->MapPathBox->LineEdit()->setFocus();
    // The list has 11 stops. The first Tab must reach all[1], and for i = 11 the index 11 % 11 = 0
    // expects the wrap back to the line edit.
    for (size_t i = 1; i <= all.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), all[i % all.size()]) << i;
    }
    // The forward pass ended on all[0], so the first step back must reach the last stop, all[10],
    // and the last one all[0] again.
    for (size_t i = all.size(); i > 0; --i) {
        // Shift+Tab reaches a widget as Key_Backtab with the Shift modifier, so the test sends
        // that pair.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        EXPECT_EQ(QApplication::focusWidget(), all[i - 1]) << i;
    }
}

// The warning has to appear during show(), while the load waits in the event queue. The test
// counts button clicks at each stage to tell the two apart.
TEST_F(WindowTest, FirstShowPostsTheAutomaticLoad)
{
    VeltornRunning = true;
    QSignalSpy clicks(Form->LoadButton, &QPushButton::clicked);
    // -1 means that no box has appeared yet, so that a box shown before any click gives 0 and is
    // told apart from no box at all.
    int clicksAtWarning = -1;
    Dialogs.OnBox = [&] {
        // Only the first box is recorded; boxes raised by the load itself must not overwrite the
        // count.
        if (clicksAtWarning < 0)
            clicksAtWarning = int(clicks.size());
    };
    Form->show();
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_EQ(clicksAtWarning, 0);
    EXPECT_EQ(Dialogs.Boxes[0].Text,
              QStringLiteral("Если вы планируете вносить изменения, следует "
                             "\r\nпредварительно закрыть программу ВЕЛТОРН"));
    EXPECT_EQ(Dialogs.Boxes[0].Icon, TMsgIcon::Warning);
    EXPECT_EQ(Dialogs.Boxes[0].Buttons, TMsgButtons::OK);
    EXPECT_EQ(Dialogs.Boxes[0].Kind, TMsgKind::Application);
    EXPECT_EQ(clicks.size(), 0); // posted, not sent
    EXPECT_EQ(Form->ChangeLog->toPlainText(), QStringLiteral("mmo1"));

    // Delivers only this event type to this window and leaves the rest of the queue alone, so the
    // click can come only from the automatic load.
    QCoreApplication::sendPostedEvents(Form.get(), AutoLoadEvent);
    EXPECT_EQ(clicks.size(), 1);

    // Shown again: no second warning, no second load.
    Form->hide();
    Form->show();
    QCoreApplication::sendPostedEvents(Form.get(), AutoLoadEvent);
    EXPECT_EQ(clicks.size(), 1);
    // Counts only the boxes that name the program. No map was written here, so the load may have
    // shown boxes of its own.
    EXPECT_EQ(Dialogs.Texts().filter(QStringLiteral("ВЕЛТОРН")).size(), 1);
}

TEST_F(WindowTest, NoWarningWithoutTheSupervisoryProgram)
{
    WritePlant();
    Form->show();
    EXPECT_TRUE(Dialogs.Boxes.empty());
    QCoreApplication::sendPostedEvents(Form.get(), AutoLoadEvent);
    // The node can exist only if the posted event really ran the load, since the test never clicks
    // the button.
    EXPECT_NE(Node({QStringLiteral("[S1{...}]"), QStringLiteral("D1")}), nullptr);
}

TEST_F(WindowTest, LoadButtonShowsTheTreeWithTheFirstNodeExpanded)
{
    WritePlant();
    // Puts a line of its own into the log, to show that a load clears earlier entries as well as
    // the initial text.
    Form->AppendLog(QStringLiteral("old line"));
    Form->LoadButton->click();
    EXPECT_TRUE(Dialogs.Boxes.empty()) << Dialogs.Texts().join(u'\n').toStdString();
    TDeviceNode *s1 = Node({QStringLiteral("[S1{...}]")});
    ASSERT_NE(s1, nullptr);
    EXPECT_EQ(Form->TreeModel()->rowCount(), 1);
    EXPECT_TRUE(Form->DeviceTreeView->isExpanded(IndexOf(Form->State().Tree.FirstNode())));
    // The single top row is another node than the server S1, which stays collapsed: a load opens
    // one level and no more.
    EXPECT_FALSE(Form->DeviceTreeView->isExpanded(IndexOf(s1)));
    // A load that left updates switched off would leave the tree unpainted.
    EXPECT_TRUE(Form->DeviceTreeView->updatesEnabled());
    EXPECT_FALSE(Form->ChangeLog->toPlainText().contains(QStringLiteral("mmo1")));
    EXPECT_FALSE(Form->ChangeLog->toPlainText().contains(QStringLiteral("old line")));
}

TEST_F(WindowTest, TheServerQuestionIsAskedWithTheNewTreeOnScreen)
{
    WritePlant();
    // Written after WritePlant so that the load reads this list. It names a third server, Unused,
    // and that name is what the question is about.
    WriteBytes(Dir.path() + QStringLiteral("/settings/opcclient.conf"),
               "<opcclient><opc_da_server_list><server host=\"S1\"/><server host=\"S2\"/>"
               "<server host=\"Unused\"/></opc_da_server_list></opcclient>");
    bool treeShown = false;
    // The state is sampled while the box is up. Checked after the click it would prove nothing
    // about the order, because the load is finished by then.
    Dialogs.OnBox = [&] {
        treeShown = Form->DeviceTreeView->updatesEnabled() && Form->TreeModel()->rowCount() == 1 &&
                    Form->DeviceTreeView->isExpanded(IndexOf(Form->State().Tree.FirstNode()));
    };
    Dialogs.Answers = {TMsgResult::Cancel};
    Form->LoadButton->click();
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_TRUE(Dialogs.Boxes[0].Text.contains(QStringLiteral("Unused")));
    EXPECT_TRUE(treeShown);
}

// Records the paint events of a window's widgets, and those of its tree's viewport while the
// tree has rows.
class TPaintRecorder : public QObject {
public:
    // The form is only borrowed and must outlive the recorder, which reads its tree at each paint
    // event in the application.
    explicit TPaintRecorder(TMainWindow *form) : FForm(form)
    {
        // A filter on the application object sees the events of all widgets, so children created
        // later are counted too.
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~TPaintRecorder() override { QCoreApplication::instance()->removeEventFilter(this); }

    int WindowPaints = 0;
    int TreePaintsWithRows = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        // A paint of the tree's viewport counts here and again below if the tree has rows, because
        // the viewport is also a descendant of the window.
        if (widget == FForm || FForm->isAncestorOf(widget))
            ++WindowPaints;
        if (widget == FForm->DeviceTreeView->viewport() && FForm->TreeModel()->rowCount() > 0)
            ++TreePaintsWithRows;
        // Returning false passes the event on, so recording does not keep the widget from
        // painting.
        return false;
    }

private:
    TMainWindow *FForm;
};

TEST_F(WindowTest, TheWindowIsPaintedBeforeItsLoadAndTheTreeBeforeTheQuestion)
{
    WritePlant();
    WriteBytes(Dir.path() + QStringLiteral("/settings/opcclient.conf"),
               "<opcclient><opc_da_server_list><server host=\"S1\"/><server host=\"S2\"/>"
               "<server host=\"Unused\"/></opc_da_server_list></opcclient>");
    // Installed before show(), or the first paints would be missed.
    TPaintRecorder paints(Form.get());
    int windowPaintsAtLoad = -1;
    // The window's own handler of the button runs on its click, after the press.
    QObject::connect(Form->LoadButton, &QPushButton::pressed, &paints,
                     [&] { windowPaintsAtLoad = paints.WindowPaints; });
    // Both -1 and 0 fail the final check: -1 means that no question came, 0 that it came before
    // any row was painted.
    int treePaintsAtQuestion = -1;
    Dialogs.OnBox = [&] { treePaintsAtQuestion = paints.TreePaintsWithRows; };
    Dialogs.Answers = {TMsgResult::Cancel};

    Form->show();
    // The test runs no event loop of its own. The paints it counts must therefore happen inside
    // show() or while this event is handled.
    QCoreApplication::sendPostedEvents(Form.get(), AutoLoadEvent);
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_TRUE(Dialogs.Boxes[0].Text.contains(QStringLiteral("Unused")));
    EXPECT_GT(windowPaintsAtLoad, 0);
    EXPECT_GT(treePaintsAtQuestion, 0);
}

// The error must end in a message box instead of leaving the click handler, and the tree must be
// usable afterwards.
TEST_F(WindowTest, AFailingHandlerShowsTheGeneralErrorBoxAndTheWindowGoesOn)
{
    // A map path that is a folder cannot be read as a file.
    QDir(Dir.path()).mkpath(QStringLiteral("settings/map.conf"));
    WriteBytes(Dir.path() + QStringLiteral("/settings/opcclient.conf"), "<opcclient/>");
    Form->LoadButton->click();
    ASSERT_FALSE(Dialogs.Boxes.empty());
    // Looks at the last box only, so messages before the error do not matter.
    EXPECT_EQ(Dialogs.Boxes.back().Icon, TMsgIcon::Error);
    EXPECT_EQ(Dialogs.Boxes.back().Buttons, TMsgButtons::OK);
    // The failure must not skip the step that switches the tree's updates on again.
    EXPECT_TRUE(Form->DeviceTreeView->updatesEnabled());
}

TEST_F(WindowTest, MapPathFromThePathBox)
{
    WritePlant();
    EXPECT_EQ(Form->MapPath(), MapFile());
    // With a quoted path the text between the quotes counts and the rest is dropped: "<map>" extra
    // gives <map>.
    Form->MapPathBox->setText(QStringLiteral("\"") + MapFile() + QStringLiteral("\" extra"));
    EXPECT_EQ(Form->MapPath(), MapFile());
}

TEST_F(WindowTest, ChangeLogLines)
{
    // Removes the initial text, which would otherwise stand before the first appended line.
    Form->ClearLog();
    Form->AppendLog(QStringLiteral("1. a --> b"));
    Form->AppendLog(QStringLiteral("2. c --> d"));
    EXPECT_EQ(Form->ChangeLog->toPlainText(), QStringLiteral("1. a --> b\n2. c --> d"));
}

// Closing with an unsaved edit leads to a save, and the save needs its backup first. When that
// fails, the close is refused and the edit stays marked as unsaved.
TEST_F(WindowTest, CloseThatFailsKeepsTheWindowOpen)
{
    Form->show();
    // Gets the automatic load out of the way before the plant is loaded and edited.
    QCoreApplication::sendPostedEvents();
    LoadPlant();
    MoveOntoS2(QStringLiteral("D1"));
    // A file where the backup folder should be: the backup cannot be made.
    WriteBytes(Dir.path() + QStringLiteral("/settings/backup"), "not a folder");
    // QWidget::close() returns false when the window ignored the close event.
    const bool closed = Form->close();
    EXPECT_FALSE(closed);
    EXPECT_TRUE(Form->isVisible());
    EXPECT_TRUE(Form->State().MapChanged);
    ASSERT_FALSE(Dialogs.Boxes.empty());
    EXPECT_EQ(Dialogs.Boxes.back().Icon, TMsgIcon::Error);
}

TEST_F(WindowTest, DecliningToOverwriteAChangedFileKeepsTheWindowOpenWithoutAnError)
{
    Form->show();
    QCoreApplication::sendPostedEvents();
    LoadPlant();
    MoveOntoS2(QStringLiteral("D1"));
    // The semicolon ends the \xBF escape. A digit or a letter from a to f in its place would be
    // read as part of the escape.
    const QByteArray theirs = "\xEF\xBB\xBF; written by someone else\r\n";
    // The file changes after the load and before the close, so the save finds other content than
    // the window read.
    WriteBytes(MapFile(), theirs);
    // The answers are used in order: OK for the first box, then Cancel for the warning about
    // overwriting.
    Dialogs.Answers = {TMsgResult::OK, TMsgResult::Cancel};
    EXPECT_FALSE(Form->close());
    EXPECT_TRUE(Form->isVisible());
    EXPECT_TRUE(Form->State().MapChanged);
    // Exactly two boxes: a third would mean that declining was reported as an error.
    ASSERT_EQ(Dialogs.Boxes.size(), 2u);
    EXPECT_EQ(Dialogs.Boxes[1].Icon, TMsgIcon::Warning);
    // Pressing Enter without reading must keep the other person's file.
    EXPECT_EQ(Dialogs.Boxes[1].DefaultButton, TMsgResult::Cancel);
    // Compares the raw bytes, so a rewrite that changed only the byte order mark or the line ends
    // would fail too.
    EXPECT_EQ(ReadBytes(MapFile()), theirs);
}

} // namespace

namespace {

// Choosing a file and loading it are separate steps: after the dialog the path has changed, but
// there is no click, no tree and no log entry.
TEST_F(WindowTest, BrowsingOnlyPutsThePathInTheBox)
{
    WritePlant();
    QSignalSpy clicks(Form->LoadButton, &QPushButton::clicked);
    QStringList filters;
    QString folder;
    // The browse dialog blocks inside click(), so its script is queued beforehand and runs in the
    // dialog's own event loop.
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        folder = dialog->directory().absolutePath();
        dialog->selectFile(MapFile());
        // accept() is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's version still runs.
        static_cast<QDialog *>(dialog)->accept();
    });
    Form->MapPathBox->BrowseButton()->click();
    // map.conf first, then any configuration file, then everything; in the current map's folder.
    EXPECT_EQ(filters, QStringList({"Карта ВЕЛТОРН (map.conf)", "Файлы настроек (*.conf)",
                                    "Все файлы (*)"}));
    EXPECT_EQ(folder, QFileInfo(MapFile()).absolutePath());
    EXPECT_EQ(Form->MapPathBox->text(), QDir::toNativeSeparators(MapFile()));
    EXPECT_EQ(clicks.size(), 0);
    EXPECT_EQ(Form->State().Tree.Count(), 0);
    EXPECT_EQ(Form->ChangeLog->toPlainText(), QStringLiteral("mmo1"));
}

} // namespace
