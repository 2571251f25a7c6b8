// What a save meets on Windows alone: a map another program keeps open (the dispatch system holds
// its own), a read-only file and a folder in a file's place. Each stops the save before either
// file changes, and the edits wait for the next save.
#include "AccessRules_win.h"
#include "PlantFixture.h"
#include "errors/MaptagsError.h"
#include "files/NativeFile.h"

#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <chrono>
#include <thread>

// Lean: the full header declares an IXMLDocument of its own.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

namespace {

class HeldFileSaveTest : public PlantTest {
protected:
    void SetUp() override
    {
        PlantTest::SetUp();
        // A server rename edits both files.
        Window.Inputs = {QStringLiteral("S4")};
        RunRename(State, Window, Node({QStringLiteral("[S2{...}]")}));
        Window.ExpectScriptUsed();
        ASSERT_TRUE(State.MapChanged && State.ConfigChanged);
        MapBefore = ReadBytes(MapFile());
        ConfigBefore = ReadBytes(ConfigFile());
    }

    // The message of a save that fails, or an empty one.
    QString FailedSave()
    {
        try {
            RunSave(State, Window, [] { return Moment(); });
        } catch (const EMaptagsError &error) {
            return error.Message();
        }
        return {};
    }

    void ExpectUnsaved()
    {
        EXPECT_EQ(ReadBytes(MapFile()), MapBefore);
        EXPECT_EQ(ReadBytes(ConfigFile()), ConfigBefore);
        EXPECT_EQ(Backups(), QStringList{});
        EXPECT_EQ(Records(), QStringList{});
        EXPECT_TRUE(State.MapChanged && State.ConfigChanged) << "the edits wait for the next save";
        EXPECT_EQ(QDir(Settings()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{QStringLiteral("map.conf"), QStringLiteral("opcclient.conf")}));
    }

    QByteArray MapBefore;
    QByteArray ConfigBefore;
};

TEST_F(HeldFileSaveTest, AFileHeldOpenStopsTheSaveAndALaterSaveSucceeds)
{
    for (const QString &held : {MapFile(), ConfigFile()}) {
        SCOPED_TRACE(held.toStdString());
        QProcess holder;
        holder.start(QStringLiteral(MAPTAGS_HOLD_FILE), {QDir::toNativeSeparators(held)});
        ASSERT_TRUE(holder.waitForReadyRead(10000));
        ASSERT_EQ(holder.readAll().trimmed(), "held");

        EXPECT_EQ(FailedSave(), QStringLiteral("Файл открыт другой программой:\r\n%1\r\n\r\n"
                                               "Закройте ее и сохраните снова. Изменения не "
                                               "сохранены")
                                    .arg(QDir::toNativeSeparators(held)));
        ExpectUnsaved();

        holder.closeWriteChannel();
        ASSERT_TRUE(holder.waitForFinished(10000));
        ASSERT_EQ(holder.exitCode(), 0);
    }
    EXPECT_EQ(FailedSave(), QString());
    EXPECT_FALSE(State.MapChanged || State.ConfigChanged);
    EXPECT_NE(ReadBytes(MapFile()), MapBefore);
    EXPECT_EQ(Backups().size(), 2);
}

TEST_F(HeldFileSaveTest, AReadOnlyFileIsNotReplaced)
{
    const std::wstring map = QDir::toNativeSeparators(MapFile()).toStdWString();
    ASSERT_TRUE(SetFileAttributesW(map.c_str(), FILE_ATTRIBUTE_READONLY));
    const QString message = FailedSave();
    EXPECT_TRUE(message.startsWith(QStringLiteral("Не удалось записать файл:\r\n%1\r\n")
                                       .arg(QDir::toNativeSeparators(MapFile()))))
        << message.toStdString();
    EXPECT_TRUE(message.endsWith(QStringLiteral("\r\n\r\nИзменения не сохранены")));
    ExpectUnsaved();
    EXPECT_TRUE(GetFileAttributesW(map.c_str()) & FILE_ATTRIBUTE_READONLY);
}

TEST_F(HeldFileSaveTest, HiddenAndArchiveFlagsStayWithTheSavedFile)
{
    const std::wstring map = QDir::toNativeSeparators(MapFile()).toStdWString();
    ASSERT_TRUE(SetFileAttributesW(map.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    EXPECT_EQ(FailedSave(), QString());
    EXPECT_NE(ReadBytes(MapFile()), MapBefore);
    EXPECT_EQ(GetFileAttributesW(map.c_str()) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
              DWORD(FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
}

// Rules the engineer set on the map itself (everyone may only read it, nothing inherited) hold
// on the saved map.
TEST_F(HeldFileSaveTest, AccessRulesSetOnTheMapStayWithTheSavedFile)
{
    ASSERT_TRUE(SetRulesOfItsOwn(MapFile()));
    const TAccessRules before = AccessRulesOf(MapFile());
    if (!before.OfItsOwn || !before.EveryoneOnlyReads)
        GTEST_SKIP() << "this file system keeps no access rules of a file's own";

    EXPECT_EQ(FailedSave(), QString());
    EXPECT_NE(ReadBytes(MapFile()), MapBefore);
    const TAccessRules after = AccessRulesOf(MapFile());
    EXPECT_TRUE(after.OfItsOwn);
    EXPECT_TRUE(after.EveryoneOnlyReads);
}

// Programs read the map while maptags saves it (the dispatch system, another maptags loading it):
// every open in the middle of a replacement finds a whole file, the old one or the new. The reader
// here reads the file and lets it go, again and again; a file held open for longer is replaced in
// a way that leaves the name empty for a moment where the system has no better one.
TEST(FileReplacementTest, AReaderFindsTheFileAtEveryMomentOfAReplacement)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString target = folder.filePath(QStringLiteral("map.conf"));
    const QString temporary = folder.filePath(QStringLiteral(".map.conf.maptags-new"));
    const auto writeNew = [](const QString &path, QByteArrayView bytes) {
        TNativeFile file;
        return !TNativeFile::CreateNew(path, 0600, file) && !file.Write(bytes) && !file.Close();
    };
    ASSERT_TRUE(writeNew(target, "old\n"));

    std::atomic<bool> replacing = true;
    std::atomic<int> missed = 0;
    std::thread reader([&] {
        while (replacing) {
            {
                TNativeFile file;
                if (TNativeFile::OpenToRead(target, file) == std::errc::no_such_file_or_directory)
                    ++missed;
                char bytes[4];
                std::int64_t got = 0;
                file.Read(bytes, sizeof(bytes), got);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    for (int round = 0; round < 200; ++round)
        if (!writeNew(temporary, round % 2 ? "old\n" : "new\n") ||
            ReplaceNative(temporary, target)) {
            ADD_FAILURE() << "replacement " << round;
            break;
        }
    replacing = false;
    reader.join();
    EXPECT_EQ(missed, 0);
}

TEST_F(HeldFileSaveTest, AFolderInTheConfigurationsPlaceStopsTheSave)
{
    ASSERT_TRUE(QFile::remove(ConfigFile()));
    ASSERT_TRUE(QDir().mkdir(ConfigFile()));
    ConfigBefore.clear();
    // A file gone since the load is written again only when the user agrees.
    Window.Answers = {TMsgResult::OK};
    const QString message = FailedSave();
    EXPECT_TRUE(message.contains(QDir::toNativeSeparators(ConfigFile()))) << message.toStdString();
    EXPECT_EQ(ReadBytes(MapFile()), MapBefore);
    EXPECT_TRUE(QFileInfo(ConfigFile()).isDir());
    EXPECT_TRUE(State.MapChanged && State.ConfigChanged);
}

} // namespace
