/*
 * Checks the rules for paths and short texts: how the contents of a path box become a file name,
 * where the configuration and the backups lie relative to the map, how a backup gets a name that
 * is still free, how entries are joined with commas, and how a host is cut out of a server's text.
 * Tables of inputs and expected results cover the rules that work on text alone. Tests that depend
 * on existing files create them in a temporary folder, which disappears with its QTemporaryDir
 * object.
 */
#include "workflows/PathRules.h"
#include "FakeWindow.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

struct TTextCase {
    QString Input;
    QString Expected;
};

// These paths are expected not to exist, so the text is cut at the first space or tab outside
// quotes. An opening quote at the start is dropped and the name runs to the closing one, or to the
// end if there is none. Quotes further in protect the space between them but stay in the result. A
// leading space leaves an empty name.
TEST(PathRules, FileNameFromPathBoxCutsTextsThatNameNothing)
{
    const TTextCase cases[] = {
        {QStringLiteral("/no/such/map.conf"), QStringLiteral("/no/such/map.conf")},
        {QStringLiteral("/no/such/map.conf -x"), QStringLiteral("/no/such/map.conf")},
        {QStringLiteral("/no/such/map.conf\tx"), QStringLiteral("/no/such/map.conf")},
        {QStringLiteral("\"/no/such dir/map.conf\" rest"), QStringLiteral("/no/such dir/map.conf")},
        {QStringLiteral("\"/no/such dir/map.conf"), QStringLiteral("/no/such dir/map.conf")},
        {QStringLiteral("/no/\"such dir\"/map.conf x"),
         QStringLiteral("/no/\"such dir\"/map.conf")},
        {QStringLiteral(" /no/such/map.conf"), QString()},
        {QString(), QString()},
        {QStringLiteral("..\\settings\\map.conf"), QStringLiteral("../settings/map.conf")},
    };
    for (const TTextCase &c : cases) {
        SCOPED_TRACE(c.Input.toStdString());
        // Windows keeps its own separator, other systems read it as "/".
        EXPECT_EQ(QDir::fromNativeSeparators(FileNameFromPathBox(c.Input)), c.Expected);
    }
}

TEST(PathRules, FileNameFromPathBoxKeepsExistingFilesAndMarksFolders)
{
    QTemporaryDir dir;
    const QString folder = dir.path() + QStringLiteral("/my maps");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/map 1.conf");
    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(file).open(QIODevice::WriteOnly);

    // The path has spaces in the folder and in the file name. Were it not found on disk, it would
    // be cut after "/my".
    EXPECT_EQ(FileNameFromPathBox(file), file);
    // With a separator at the end, ConfigPathFor and BackupFolderFor take the whole text as the
    // folder, as the "/srv/plant/" case below shows.
    EXPECT_EQ(FileNameFromPathBox(folder), folder + QDir::separator());
    // The same file named the Windows way (kept so on Windows, read with "/" elsewhere).
    QString windowsStyle = file;
    windowsStyle.replace(u'/', u'\\');
    EXPECT_EQ(QDir::fromNativeSeparators(FileNameFromPathBox(windowsStyle)), file);
}

// What follows the last separator is replaced. Both "/" and "\" count on any system, and so does
// the colon of a drive: "C:map.conf" gives "C:opcclient.conf", with no separator added. A bare
// file name gives bare names.
TEST(PathRules, ConfigurationAndBackupFolderBesideTheMap)
{
    struct {
        QString MapPath, Config, Backup;
    } const cases[] = {
        {QStringLiteral("../settings/map.conf"), QStringLiteral("../settings/opcclient.conf"),
         QStringLiteral("../settings/backup")},
        {QStringLiteral("D:\\data\\settings\\map.conf"),
         QStringLiteral("D:\\data\\settings\\opcclient.conf"),
         QStringLiteral("D:\\data\\settings\\backup")},
        {QStringLiteral("C:\\map.conf"), QStringLiteral("C:\\opcclient.conf"),
         QStringLiteral("C:\\backup")},
        {QStringLiteral("C:map.conf"), QStringLiteral("C:opcclient.conf"),
         QStringLiteral("C:backup")},
        {QStringLiteral("map.conf"), QStringLiteral("opcclient.conf"), QStringLiteral("backup")},
        {QStringLiteral("/srv/plant/"), QStringLiteral("/srv/plant/opcclient.conf"),
         QStringLiteral("/srv/plant/backup")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.MapPath.toStdString());
        EXPECT_EQ(ConfigPathFor(c.MapPath), c.Config);
        EXPECT_EQ(BackupFolderFor(c.MapPath), c.Backup);
    }
}

// Each part takes two digits, the year included, and is padded with zeros: day 3, month 2 of 2001
// at midnight gives 030201000000. With the day in front, the stamps do not sort by time.
TEST(PathRules, TimeStampIsDayMonthYearHourMinuteSecond)
{
    EXPECT_EQ(BackupTimeStamp(QDateTime(QDate(2022, 11, 23), QTime(14, 5, 9))),
              QStringLiteral("231122140509"));
    EXPECT_EQ(BackupTimeStamp(QDateTime(QDate(2001, 2, 3), QTime(0, 0, 0))),
              QStringLiteral("030201000000"));
    EXPECT_EQ(BackupTimeStamp(QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59))),
              QStringLiteral("311299235959"));
}

TEST(PathRules, FreeBackupNameNeverTakesAnExistingName)
{
    QTemporaryDir dir;
    const QString stamp = QStringLiteral("231122140509");
    const QString first = dir.path() + QStringLiteral("/map_zobrit231122140509.conf");
    EXPECT_EQ(
        FreeBackupName(dir.path(), QStringLiteral("map_zobrit"), stamp, QStringLiteral(".conf")),
        first);

    // With the plain name and "_1" both taken, the next number is 2. The number goes between the
    // stamp and the extension.
    QFile(first).open(QIODevice::WriteOnly);
    QFile(dir.path() + QStringLiteral("/map_zobrit231122140509_1.conf")).open(QIODevice::WriteOnly);
    EXPECT_EQ(
        FreeBackupName(dir.path(), QStringLiteral("map_zobrit"), stamp, QStringLiteral(".conf")),
        dir.path() + QStringLiteral("/map_zobrit231122140509_2.conf"));
    // Another prefix has its own names.
    EXPECT_EQ(FreeBackupName(dir.path(), QStringLiteral("opcclient_zobrit"), stamp,
                             QStringLiteral(".conf")),
              dir.path() + QStringLiteral("/opcclient_zobrit231122140509.conf"));
    // Another extension too: the record of changes beside the copies.
    EXPECT_EQ(
        FreeBackupName(dir.path(), QStringLiteral("map_zobrit"), stamp, QStringLiteral(".log")),
        dir.path() + QStringLiteral("/map_zobrit231122140509.log"));
    QFile(dir.path() + QStringLiteral("/changes_zobrit231122140509.log"))
        .open(QIODevice::WriteOnly);
    EXPECT_EQ(
        FreeBackupName(dir.path(), QStringLiteral("changes_zobrit"), stamp, QStringLiteral(".log")),
        dir.path() + QStringLiteral("/changes_zobrit231122140509_1.log"));
}

// A space, a tab, a comma or a quote puts the entry in quotes, and inner quotes are doubled; a
// semicolon does not. Repeated entries are kept. An empty entry among others is left bare, as in
// "S1,,S3", but a single empty entry is written as two quotes, since bare it would leave an empty
// text.
TEST(PathRules, CommaTextQuotesOnlyWhatNeedsIt)
{
    struct {
        QStringList Entries;
        QString Expected;
    } const cases[] = {
        {{QStringLiteral("S1")}, QStringLiteral("S1")},
        {{QStringLiteral("S2"), QStringLiteral("S2")}, QStringLiteral("S2,S2")},
        {{QStringLiteral("my host"), QStringLiteral("S1")}, QStringLiteral("\"my host\",S1")},
        {{QStringLiteral("a,b")}, QStringLiteral("\"a,b\"")},
        {{QStringLiteral("say \"hi\"")}, QStringLiteral("\"say \"\"hi\"\"\"")},
        {{QStringLiteral("tab\there")}, QStringLiteral("\"tab\there\"")},
        {{QStringLiteral("Сервер-Юг"), QStringLiteral("a;b")}, QStringLiteral("Сервер-Юг,a;b")},
        {{QStringLiteral("S1"), QString(), QStringLiteral("S3")}, QStringLiteral("S1,,S3")},
        {{QString()}, QStringLiteral("\"\"")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Expected.toStdString());
        EXPECT_EQ(CommaText(c.Entries), c.Expected);
    }
}

// The host is what lies between the opening bracket and the "{". Without a "{" the text runs to
// its end, so "[S1]" keeps the closing bracket.
TEST(PathRules, HostOfServerNode)
{
    const TTextCase cases[] = {
        {QStringLiteral("[S1{...}]"), QStringLiteral("S1")},
        {QStringLiteral("[10.0.0.5{...}]"), QStringLiteral("10.0.0.5")},
        {QStringLiteral("[S1]"), QStringLiteral("S1]")},
        {QStringLiteral("[{...}]"), QString()},
        {QString(), QString()},
    };
    for (const TTextCase &c : cases) {
        SCOPED_TRACE(c.Input.toStdString());
        EXPECT_EQ(HostOfServerNode(c.Input), c.Expected);
    }
}

} // namespace
