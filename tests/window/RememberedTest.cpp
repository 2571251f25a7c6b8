// What the window remembers between runs, and which map the first load of a run reads.
#include "WindowFixture.h"

#include "window/StartupMap.h"
#include "window/WindowSettings.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSettings>
#include <QSignalSpy>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

namespace {

// Covers the list rule alone, without a window or settings.
TEST(RecentMaps, TheLastReadComesFirstOnceAndTheListStaysShort)
{
    const struct {
        const char *name;
        QStringList before;
        QString read;
        // The limit applies after the new path is put in front: with three paths and /d added
        // there are four, so the last one, /c, is dropped.
        int limit;
        QStringList after;
    } cases[] = {
        {"empty", {}, "/a/map.conf", 3, {"/a/map.conf"}},
        {"new first", {"/a/map.conf"}, "/b/map.conf", 3, {"/b/map.conf", "/a/map.conf"}},
        {"read again moves up",
         {"/a/map.conf", "/b/map.conf", "/c/map.conf"},
         "/c/map.conf",
         3,
         {"/c/map.conf", "/a/map.conf", "/b/map.conf"}},
        {"the oldest drops out",
         {"/a/map.conf", "/b/map.conf", "/c/map.conf"},
         "/d/map.conf",
         3,
         {"/d/map.conf", "/a/map.conf", "/b/map.conf"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A path that is already listed is moved, not copied: reading /c again takes it from the
        // end to the front and the length stays 3.
        EXPECT_EQ(WithRecentMap(c.before, c.read, c.limit), c.after);
    }
}

class RememberedTest : public WindowTest {
protected:
    QString SettingsFile() const { return Dir.path() + QStringLiteral("/maptags.conf"); }
    // Lies in the test's own folder, so no test sees the settings of another or of the user. It
    // must stay declared before Remembered, which is initialized from it.
    QSettings Settings{SettingsFile(), QSettings::IniFormat};
    TWindowSettings Remembered{Settings};

    // The last map and the recent list are kept with the platform's separators, so expected values
    // need this form.
    QString NativeMap() const { return QDir::toNativeSeparators(MapFile()); }
};

TEST_F(RememberedTest, TheStartupMapIsTheDesignedPathElseTheLastMapElseNone)
{
    WritePlant();
    const QString missing = Dir.path() + QStringLiteral("/nowhere/map.conf");
    // The designed path wins whenever it names a file, and the last map is tried only after that.
    // A path that exists but is a folder does not count as a map.
    const struct {
        const char *name;
        QString designed, last;
        std::optional<QString> expected;
    } cases[] = {
        {"the designed path names a map", MapFile(), missing, MapFile()},
        {"else the last map", missing, NativeMap(), NativeMap()},
        {"no last map", missing, QString(), std::nullopt},
        {"the last map is gone", missing, missing, std::nullopt},
        {"the last map is a folder", missing, Dir.path(), std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The chosen text comes back as it was given, with its separators unchanged.
        EXPECT_EQ(StartupMapText(c.designed, c.last), c.expected);
    }
}

TEST_F(RememberedTest, WithNoMapToReadTheWindowStartsEmptyWithThePathBoxFocused)
{
    QSignalSpy clicks(Form->LoadButton, &QPushButton::clicked);
    // No startup map means that no load may follow the first show.
    Form->SetStartupMap(std::nullopt);
    Form->show();
    QApplication::setActiveWindow(Form.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(Form.get()));
    // Together with processEvents() this gives a load that was posted by mistake the chance to
    // run, so the zero clicks below mean more than that it is still waiting.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_EQ(clicks.size(), 0);
    EXPECT_TRUE(Dialogs.Boxes.empty()) << Dialogs.Texts().join(u'\n').toStdString();
    EXPECT_EQ(Form->State().Tree.Count(), 0);
    EXPECT_EQ(QApplication::focusWidget(), Form->MapPathBox->LineEdit());
    // The whole path is selected, so typing or pasting replaces it.
    EXPECT_EQ(Form->MapPathBox->LineEdit()->selectedText(), Form->MapPathBox->text());

    // With a map named the first load reads it.
    WritePlant();
    // A new window is needed because the automatic load belongs to the first show, which Form has
    // already had.
    TMainWindow second;
    second.SetDialogs(&Dialogs);
    // Reports the program as not running, so no warning comes up before the load.
    second.SetVeltornCheck([] { return false; });
    second.SetStartupMap(MapFile());
    second.show();
    QCoreApplication::sendPostedEvents(&second, AutoLoadEvent);
    EXPECT_EQ(second.MapPathBox->text(), MapFile());
    EXPECT_GT(second.State().Tree.Count(), 0);
}

TEST_F(RememberedTest, ALoadRemembersItsMapAndTheRecentMenuOffersIt)
{
    Form->SetSettings(&Remembered);
    const QList<QAction *> none = Form->MapPathBox->RecentMenu()->actions();
    // An empty list still gives the menu one entry, a disabled one that says there is nothing to
    // choose.
    ASSERT_EQ(none.size(), 1);
    EXPECT_EQ(none[0]->text(), QStringLiteral("Нет недавних карт"));
    EXPECT_FALSE(none[0]->isEnabled());

    LoadPlant();
    EXPECT_EQ(Remembered.LastMap(), NativeMap());
    const QString other = Dir.path() + QStringLiteral("/other/map.conf");
    // The second map is a copy of the first, with a copy of its configuration file beside it, so
    // it loads in the same way.
    WriteBytes(other, ReadBytes(MapFile()));
    WriteBytes(Dir.path() + QStringLiteral("/other/opcclient.conf"),
               ReadBytes(Dir.path() + QStringLiteral("/settings/opcclient.conf")));
    Form->MapPathBox->setText(other);
    Form->LoadButton->click();
    // A load that finds no map remembers nothing new.
    Form->MapPathBox->setText(Dir.path() + QStringLiteral("/settings/none.conf"));
    Form->LoadButton->click();

    const QString nativeOther = QDir::toNativeSeparators(other);
    EXPECT_EQ(Remembered.LastMap(), nativeOther);
    // The newest map comes first. The path without a file, tried last, appears neither here nor as
    // the last map.
    EXPECT_EQ(Remembered.RecentMaps(), QStringList({nativeOther, NativeMap()}));
    QStringList offered;
    for (const QAction *action : Form->MapPathBox->RecentMenu()->actions())
        offered << action->text();
    EXPECT_EQ(offered, QStringList({nativeOther, NativeMap()}));
    EXPECT_EQ(Form->MapPathBox->BrowseButton()->menu(), Form->MapPathBox->RecentMenu());

    // Choosing a recent map is choosing it in the browse dialog: into the box, nothing read.
    QSignalSpy clicks(Form->LoadButton, &QPushButton::clicked);
    // Entry 1 is the older map. The box still holds the path that failed, so the change of its
    // text is visible.
    Form->MapPathBox->RecentMenu()->actions().at(1)->trigger();
    EXPECT_EQ(Form->MapPathBox->text(), NativeMap());
    EXPECT_EQ(clicks.size(), 0);

    // Kept in the settings file for the next run.
    Settings.sync();
    QSettings reread(SettingsFile(), QSettings::IniFormat);
    EXPECT_EQ(TWindowSettings(reread).RecentMaps(), QStringList({nativeOther, NativeMap()}));
}

TEST_F(RememberedTest, TheNextRunGetsTheWindowsGeometryAndSplitterPositions)
{
    // A splitter as a panel of the window would add one.
    const auto addSplitter = [](TMainWindow &window) {
        auto *splitter = new QSplitter(Qt::Vertical, &window);
        splitter->setObjectName(QStringLiteral("PanelSplitter"));
        splitter->addWidget(new QWidget);
        splitter->addWidget(new QWidget);
        // No layout manages this splitter, so it gets a fixed size. Both windows then divide the
        // same height of 400.
        splitter->resize(200, 400);
        return splitter;
    };
    // Added before SetSettings, because the saved positions are applied in that call and the
    // splitter must exist by then.
    QSplitter *splitter = addSplitter(*Form);
    Form->SetSettings(&Remembered);
    Form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Form.get()));
    Form->resize(1000, 700);
    splitter->setSizes({300, 100});
    // The handle takes part of the 400, so the parts may not be exactly 300 and 100. The sizes
    // really given are what the next window must repeat.
    const QList<int> sizes = splitter->sizes();
    // Closing ends the first run, so the next window must find its geometry in the settings.
    ASSERT_TRUE(Form->close());

    TMainWindow next;
    QSplitter *nextSplitter = addSplitter(next);
    next.SetDialogs(&Dialogs);
    next.SetSettings(&Remembered);
    // Checked without showing the window: the settings alone must already have set its size and
    // the splitter.
    EXPECT_EQ(next.size(), QSize(1000, 700));
    EXPECT_EQ(nextSplitter->sizes(), sizes);
}

} // namespace
