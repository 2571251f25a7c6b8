#include "WindowFixture.h"

#include "app/LinkDate.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

TEST_F(WindowTest, CaptionCarriesTheLinkDate)
{
    EXPECT_EQ(Form->windowTitle(), QStringLiteral("Редактирование тегов карты ВЕЛТОРН ") +
                                       QString::fromStdString(GetLinkDate()));
}

// Labels size themselves to their text: never narrower than designed, wider only when the font
// that stands in for Tahoma needs it.
void ExpectPlaced(const QWidget *control, QRect expected)
{
    const QRect actual = control->geometry();
    if (qobject_cast<const QLabel *>(control)) {
        EXPECT_EQ(actual.topLeft(), expected.topLeft());
        EXPECT_EQ(actual.height(), expected.height());
        EXPECT_GE(actual.width(), expected.width());
        EXPECT_GE(actual.width(), control->sizeHint().width());
    } else {
        EXPECT_EQ(actual, expected);
    }
}

TEST_F(WindowTest, ControlsAsDesignedAndFollowingTheirAnchors)
{
    const struct {
        const char *name;
        const char *kind;
        QRect designed;
        QRect resized; // client area 1018 x 678: 200 wider, 100 higher
    } controls[] = {
        {"lbl1", "QLabel", {10, 8, 70, 16}, {10, 8, 70, 16}},
        {"edtf1", "TFilenameEdit", {86, 8, 726, 24}, {86, 8, 926, 24}},
        {"btnLoadConfig", "QPushButton", {737, 35, 75, 25}, {937, 35, 75, 25}},
        {"lbl5", "QLabel", {8, 44, 133, 16}, {8, 44, 133, 16}},
        {"tv1", "TDeviceTreeView", {8, 66, 802, 338}, {8, 66, 1002, 438}},
        {"lbl3", "QLabel", {24, 410, 332, 16}, {24, 510, 332, 16}},
        {"lbl4", "QLabel", {24, 432, 459, 16}, {24, 532, 459, 16}},
        {"lbl2", "QLabel", {8, 454, 206, 16}, {8, 554, 206, 16}},
        {"mmo1", "QPlainTextEdit", {8, 478, 803, 89}, {8, 578, 1003, 89}},
    };
    Form->show();
    EXPECT_EQ(Form->size(), QSize(818, 578));
    for (const auto &c : controls) {
        SCOPED_TRACE(c.name);
        auto *control = Form->findChild<QWidget *>(QString::fromLatin1(c.name));
        ASSERT_NE(control, nullptr);
        EXPECT_STREQ(control->metaObject()->className(), c.kind);
        ExpectPlaced(control, c.designed);
    }
    Form->resize(1018, 678);
    for (const auto &c : controls) {
        SCOPED_TRACE(c.name);
        ExpectPlaced(Form->findChild<QWidget *>(QString::fromLatin1(c.name)), c.resized);
    }
}

TEST_F(WindowTest, TextsFontAndInitialContent)
{
    EXPECT_EQ(Form->font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(Form->font().pixelSize(), 13);
    EXPECT_EQ(Form->lbl1->text(), QStringLiteral("Файл карты"));
    EXPECT_EQ(Form->btnLoadConfig->text(), QStringLiteral("Прочитать"));
    EXPECT_EQ(Form->lbl5->text(), QStringLiteral("Устройства на карте..."));
    EXPECT_EQ(Form->lbl3->text(),
              QStringLiteral("Выбрать элемент, нажать правой кнопкой мыши или F2"));
    EXPECT_EQ(
        Form->lbl4->text(),
        QStringLiteral("Вы можете перемещать Пульт/ДВИЛ/IP-концентраторы между OPC-серверами"));
    EXPECT_EQ(Form->lbl2->text(), QStringLiteral("Протокол выполненных изменений"));
    EXPECT_EQ(Form->mmo1->toPlainText(), QStringLiteral("mmo1"));
    EXPECT_TRUE(Form->mmo1->isReadOnly());
    EXPECT_EQ(Form->mmo1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(Form->edtf1->Filter(), QStringLiteral("Карта ВЕЛТОРН (map.conf)"));
    EXPECT_EQ(Form->tv1->indentation(), 19);
    EXPECT_TRUE(Form->tv1->isHeaderHidden());
    EXPECT_EQ(Form->tv1->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_TRUE(Form->tv1->dragEnabled());

    TForm1 fresh;
    EXPECT_EQ(fresh.edtf1->text(), QStringLiteral("..\\settings\\map.conf"));
    EXPECT_EQ(fresh.FCOunter, 0);
    EXPECT_FALSE(fresh.FMAPChanged);
    EXPECT_FALSE(fresh.FOPCChanged);
    EXPECT_TRUE(fresh.FOPCFileName.isEmpty());
    EXPECT_FALSE(fresh.OPCCL);
    EXPECT_EQ(fresh.Tree.Count(), 0);
}

TEST_F(WindowTest, TabOrder)
{
    Form->show();
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    Form->edtf1->setFocus();
    const QWidget *expected[] = {Form->btnLoadConfig, Form->tv1, Form->mmo1,
                                 Form->edtf1->LineEdit(), Form->btnLoadConfig};
    EXPECT_EQ(QApplication::focusWidget(), Form->edtf1->LineEdit());
    for (const QWidget *next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next) << next->objectName().toStdString();
    }
    EXPECT_EQ(Form->edtf1->BrowseButton()->focusPolicy(), Qt::NoFocus);
}

TEST_F(WindowTest, FirstShowPostsTheAutomaticLoad)
{
    VeltornRunning = true;
    QSignalSpy clicks(Form->btnLoadConfig, &QPushButton::clicked);
    int clicksAtWarning = -1;
    Dialogs.OnBox = [&] {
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
    EXPECT_EQ(Form->mmo1->toPlainText(), QStringLiteral("mmo1"));

    QCoreApplication::sendPostedEvents(Form.get(), WM_AUTOLOAD);
    EXPECT_EQ(clicks.size(), 1);

    // Shown again: no second warning, no second load.
    Form->hide();
    Form->show();
    QCoreApplication::sendPostedEvents(Form.get(), WM_AUTOLOAD);
    EXPECT_EQ(clicks.size(), 1);
    EXPECT_EQ(Dialogs.Texts().filter(QStringLiteral("ВЕЛТОРН")).size(), 1);
}

TEST_F(WindowTest, NoWarningWithoutTheSupervisoryProgram)
{
    WritePlant();
    Form->show();
    EXPECT_TRUE(Dialogs.Boxes.empty());
    QCoreApplication::sendPostedEvents(Form.get(), WM_AUTOLOAD);
    EXPECT_NE(Node({QStringLiteral("[S1{...}]"), QStringLiteral("D1")}), nullptr);
}

TEST_F(WindowTest, LoadButtonShowsTheTreeWithTheFirstNodeExpanded)
{
    WritePlant();
    Form->AppendLog(QStringLiteral("old line"));
    Form->btnLoadConfig->click();
    EXPECT_TRUE(Dialogs.Boxes.empty()) << Dialogs.Texts().join(u'\n').toStdString();
    TDeviceNode *s1 = Node({QStringLiteral("[S1{...}]")});
    ASSERT_NE(s1, nullptr);
    EXPECT_EQ(Form->TreeModel()->rowCount(), 1);
    EXPECT_TRUE(Form->tv1->isExpanded(IndexOf(Form->Tree.FirstNode())));
    EXPECT_FALSE(Form->tv1->isExpanded(IndexOf(s1)));
    EXPECT_TRUE(Form->tv1->updatesEnabled());
    EXPECT_FALSE(Form->mmo1->toPlainText().contains(QStringLiteral("mmo1")));
    EXPECT_FALSE(Form->mmo1->toPlainText().contains(QStringLiteral("old line")));
}

TEST_F(WindowTest, TheServerQuestionIsAskedWithTheNewTreeOnScreen)
{
    WritePlant();
    Write(Dir.path() + QStringLiteral("/settings/opcclient.conf"),
          "<opcclient><opc_da_server_list><server host=\"S1\"/><server host=\"S2\"/>"
          "<server host=\"Unused\"/></opc_da_server_list></opcclient>");
    bool treeShown = false;
    Dialogs.OnBox = [&] {
        treeShown = Form->tv1->updatesEnabled() && Form->TreeModel()->rowCount() == 1 &&
                    Form->tv1->isExpanded(IndexOf(Form->Tree.FirstNode()));
    };
    Dialogs.Answers = {TMsgResult::Cancel};
    Form->btnLoadConfig->click();
    ASSERT_EQ(Dialogs.Boxes.size(), 1u);
    EXPECT_TRUE(Dialogs.Boxes[0].Text.contains(QStringLiteral("Unused")));
    EXPECT_TRUE(treeShown);
}

TEST_F(WindowTest, AFailingHandlerShowsTheGeneralErrorBoxAndTheWindowGoesOn)
{
    // A map path that is a folder cannot be read as a file.
    QDir(Dir.path()).mkpath(QStringLiteral("settings/map.conf"));
    Write(Dir.path() + QStringLiteral("/settings/opcclient.conf"), "<opcclient/>");
    Form->btnLoadConfig->click();
    ASSERT_FALSE(Dialogs.Boxes.empty());
    EXPECT_EQ(Dialogs.Boxes.back().Icon, TMsgIcon::Error);
    EXPECT_EQ(Dialogs.Boxes.back().Buttons, TMsgButtons::OK);
    EXPECT_TRUE(Form->tv1->updatesEnabled());
}

TEST_F(WindowTest, MapPathFromThePathBox)
{
    WritePlant();
    EXPECT_EQ(Form->MapPath(), MapFile());
    Form->edtf1->setText(QStringLiteral("\"") + MapFile() + QStringLiteral("\" extra"));
    EXPECT_EQ(Form->MapPath(), MapFile());
}

TEST_F(WindowTest, ChangeLogLines)
{
    Form->ClearLog();
    Form->AppendLog(QStringLiteral("1. a --> b"));
    Form->AppendLog(QStringLiteral("2. c --> d"));
    EXPECT_EQ(Form->mmo1->toPlainText(), QStringLiteral("1. a --> b\n2. c --> d"));
}

TEST_F(WindowTest, CloseThatFailsKeepsTheWindowOpen)
{
    Form->show();
    QCoreApplication::sendPostedEvents();
    LoadPlant();
    Select(Node({QStringLiteral("[S1{...}]"), QStringLiteral("D1")}));
    Form->tv1DragDrop(Node({QStringLiteral("[S2{...}]")}));
    ASSERT_TRUE(Form->FMAPChanged);
    // A file where the backup folder should be: the backup cannot be made.
    Write(Dir.path() + QStringLiteral("/settings/backup"), "not a folder");
    Dialogs.Boxes.clear();
    const bool closed = Form->close();
    EXPECT_FALSE(closed);
    EXPECT_TRUE(Form->isVisible());
    EXPECT_TRUE(Form->FMAPChanged);
    ASSERT_FALSE(Dialogs.Boxes.empty());
    EXPECT_EQ(Dialogs.Boxes.back().Icon, TMsgIcon::Error);
}

} // namespace

namespace {

TEST_F(WindowTest, BrowsingOnlyPutsThePathInTheBox)
{
    WritePlant();
    QSignalSpy clicks(Form->btnLoadConfig, &QPushButton::clicked);
    QStringList filters;
    QTimer::singleShot(0, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        filters = dialog->nameFilters();
        dialog->selectFile(MapFile());
        static_cast<QDialog *>(dialog)->accept();
    });
    Form->edtf1->BrowseButton()->click();
    EXPECT_EQ(filters, QStringList{QStringLiteral("Карта ВЕЛТОРН (map.conf)")});
    EXPECT_EQ(Form->edtf1->text(), QDir::toNativeSeparators(MapFile()));
    EXPECT_EQ(clicks.size(), 0);
    EXPECT_EQ(Form->Tree.Count(), 0);
    EXPECT_EQ(Form->mmo1->toPlainText(), QStringLiteral("mmo1"));
}

} // namespace
