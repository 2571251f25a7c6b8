/*
 * Runs the close of the program as a workflow on a state and a scripted window, then compares the
 * disk byte for byte. A close asks whether to save, checks that the files are still as they were
 * loaded, makes backups, writes the new files and leaves a record of the changes. The clock is
 * scripted as well, so the stamps in the backup names are known in advance. Most failures are
 * provoked with real means, such as size limits, links and file attributes; a test skips where the
 * system does not offer what it needs.
 */
#include "FileSizeLimit.h"
#include "PlantFixture.h"
#include "model/Errors.h"

#include <QFile>
#include <QThread>
#include <sys/stat.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

// The box that opens a close with unsaved edits. Tests compare it as a whole, so its icon, buttons
// and default count as much as its text.
const TMessageBox SaveQuestion = {TMsgKind::Application, QStringLiteral("Сохранить изменения?"),
                                  TMsgIcon::Question, TMsgButtons::OKCancel, TMsgResult::OK};

// Sets or clears the immutable attribute; false when the file system or the user cannot.
bool SetImmutable(const QString &path, bool on)
{
    // Reading and setting the attribute flags needs no more than a descriptor opened for reading.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    // The flags are read first and a single bit is changed, so the file's other attributes
    // survive. If they cannot be read, nothing is set.
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// Two paths with the same inode number are one file, and Names counts the paths that lead to it.
// This lets a test tell a second name from a copy.
struct TFileId {
    ino_t Inode = 0;
    nlink_t Names = 0;
};

TFileId IdOf(const QString &path)
{
    struct stat info {};
    // stat follows symbolic links. For a file that is not there both fields stay 0, so a test that
    // expects one name fails.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return {info.st_ino, info.st_nlink};
}

// Gives file a second name (a hard link); false where the file system cannot.
bool AddName(const QString &file, const QString &name)
{
    // link() also fails when the second name is already taken, so a caller has to pass an unused
    // one.
    return ::link(QFile::encodeName(file).constData(), QFile::encodeName(name).constData()) == 0;
}

// Whether the folder's file system gives a file a second name.
bool LinksWork(const QString &folder)
{
    // The probe tries a real link and then removes both names, so later listings of the folder are
    // not disturbed. The names are removed whether or not the link was made.
    const QString file = folder + QStringLiteral("/link-probe");
    const QString name = file + QStringLiteral("-2");
    WriteBytes(file, "");
    const bool linked = AddName(file, name);
    QFile::remove(name);
    QFile::remove(file);
    return linked;
}

// The map and the configuration both edited: a device rename and a server rename.
class CloseTest : public PlantTest {
protected:
    void EditBoth()
    {
        // The renames take these names in order. The device goes first, because its path starts at
        // S1 and would no longer be found once the server is called S3.
        Window.Inputs = {QStringLiteral("D2"), QStringLiteral("S3")};
        RunRename(State, Window, Node({QStringLiteral("[S1{...}]"), QStringLiteral("D1")}));
        RunRename(State, Window, Node({QStringLiteral("[S1{...}]")}));
        ASSERT_EQ(Window.Log.size(), 2);
    }
    void EditMap()
    {
        // A device rename changes the map alone, so a close after it makes one backup and needs
        // one clock reading.
        Window.Inputs = {QStringLiteral("D2")};
        RunRename(State, Window, Node({QStringLiteral("[S1{...}]"), QStringLiteral("D1")}));
    }
    // The files as a completed EditBoth saves them.
    static QByteArray EditedMap()
    {
        std::map<int, QString> lines = {
            {1, QStringLiteral("<Item><Tag>DA.[S3") + Id +
                    QStringLiteral("].D2.Line1.State</Tag></Item>")},
            {2, QStringLiteral("<Item><Tag>DA.[S3") + Id +
                    QStringLiteral("].D2.Line2.State</Tag></Item>")},
            {3,
             QStringLiteral("<Item><Tag>DA.[S3") + Id + QStringLiteral("].D10.State</Tag></Item>")},
            {4, QStringLiteral("|Tag|:|DA.[S3") + OtherId + QStringLiteral("].D2.Line1.Alarm|")},
            {7, QStringLiteral("|Tag|:|DA.[S3") + Id + QStringLiteral("].A_B.State|")},
        };
        return Cp1251(PlantMapWith(lines));
    }
    static QByteArray EditedConfig()
    {
        // The server rename touches the first host; S2 stays as it was.
        return ConfigWith({QStringLiteral("host=\"S3\" clsid=\"") + Id + u'"',
                           QStringLiteral("host=\"S2\" clsid=\"") + Id + u'"'});
    }
    QString Backup(const QString &name) const { return BackupFolder() + u'/' + name; }

    // A close that must be abandoned: the error it throws.
    QString FailedClose(const std::vector<QDateTime> &readings,
                        const std::vector<TMsgResult> &laterAnswers = {})
    {
        try {
            // OK answers the save question; `laterAnswers` are for questions about files that
            // changed or vanished since the load.
            Close(TMsgResult::OK, readings, laterAnswers);
        } catch (const EMaptagsError &error) {
            return error.Message();
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
        // A close that succeeds is reported as a failure, but the test goes on with an empty text,
        // so its checks of the files still run.
        ADD_FAILURE() << "the close went through";
        return {};
    }
    void ExpectEditsKept()
    {
        // After an abandoned close the state must still hold all that a second attempt needs: both
        // flags, the configuration, which a successful save releases, and the map text with both
        // renames in it.
        EXPECT_TRUE(State.MapChanged);
        EXPECT_TRUE(State.ConfigChanged);
        EXPECT_NE(State.Configuration, nullptr);
        EXPECT_EQ(State.Map.Line(1), QStringLiteral("<Item><Tag>DA.[S3") + Id +
                                         QStringLiteral("].D2.Line1.State</Tag></Item>"));
    }
};

TEST_F(CloseTest, NothingChangedAsksNothingAndTouchesNothing)
{
    RunClose(State, Window);
    EXPECT_TRUE(Window.Boxes.empty());
    EXPECT_FALSE(QFileInfo::exists(BackupFolder()));
}

TEST_F(CloseTest, BothFilesAreCopiedUnderTheirOwnStampsThenSaved)
{
    EditBoth();
    Close(TMsgResult::OK, {Moment(9), Moment(10)});
    // Two copies take two readings. The record of changes reuses the last one, so a third reading
    // would mean that it took a stamp of its own.
    EXPECT_EQ(ClockReads, 2);
    EXPECT_EQ(Window.Boxes, std::vector{SaveQuestion});
    EXPECT_EQ(Backups(), (QStringList{QStringLiteral("map_zobrit231122140509.conf"),
                                      QStringLiteral("opcclient_zobrit231122140510.conf")}));
    // The copies hold the files as they were before the edits, while the files themselves hold the
    // new text.
    EXPECT_EQ(ReadBytes(Backup(QStringLiteral("map_zobrit231122140509.conf"))), Cp1251(PlantMap()));
    EXPECT_EQ(ReadBytes(Backup(QStringLiteral("opcclient_zobrit231122140510.conf"))),
              PlantConfig());
    // The record of the changes carries the stamp of the last copy.
    EXPECT_EQ(Records(), QStringList{QStringLiteral("changes_zobrit231122140510.log")});
    EXPECT_EQ(BackupBytes(QStringLiteral("changes_zobrit231122140510.log")),
              "1. DA.[S1{...}].D1. --> DA.[S1{...}].D2.\n"
              "2. [S1{...}] --> [S3{...}]\n");
    EXPECT_EQ(ReadBytes(MapFile()), EditedMap());
    EXPECT_EQ(ReadBytes(ConfigFile()), EditedConfig());
    EXPECT_EQ(State.Configuration, nullptr) << "released after saving";
    EXPECT_FALSE(State.MapChanged || State.ConfigChanged) << "nothing is left unsaved";
    EXPECT_TRUE(State.UnsavedLogLines.isEmpty());
}

TEST_F(CloseTest, CancelMakesNoFolderNoCopyAndNoSave)
{
    EditBoth();
    // No clock reading is supplied, as a cancelled close ends before the first copy needs one.
    Close(TMsgResult::Cancel);
    EXPECT_EQ(Window.Boxes, std::vector{SaveQuestion});
    EXPECT_FALSE(QFileInfo::exists(BackupFolder()));
    EXPECT_EQ(ReadBytes(MapFile()), Cp1251(PlantMap()));
    EXPECT_EQ(ReadBytes(ConfigFile()), PlantConfig());
}

TEST_F(CloseTest, AnExistingBackupIsNeverOverwritten)
{
    // Both copies get the stamp 09 below. One taken map name leads to _1, two taken configuration
    // names lead to _2, and the record, with its plain name taken, becomes _1.
    WriteBytes(Backup(QStringLiteral("map_zobrit231122140509.conf")), "older backup");
    WriteBytes(Backup(QStringLiteral("opcclient_zobrit231122140509.conf")), "older backup");
    WriteBytes(Backup(QStringLiteral("opcclient_zobrit231122140509_1.conf")), "older backup");
    WriteBytes(Backup(QStringLiteral("changes_zobrit231122140509.log")), "older record");
    EditBoth();
    Close(TMsgResult::OK, {Moment(9), Moment(9)});
    EXPECT_EQ(Backups(), (QStringList{QStringLiteral("map_zobrit231122140509.conf"),
                                      QStringLiteral("map_zobrit231122140509_1.conf"),
                                      QStringLiteral("opcclient_zobrit231122140509.conf"),
                                      QStringLiteral("opcclient_zobrit231122140509_1.conf"),
                                      QStringLiteral("opcclient_zobrit231122140509_2.conf")}));
    EXPECT_EQ(ReadBytes(Backup(QStringLiteral("map_zobrit231122140509.conf"))), "older backup");
    EXPECT_EQ(ReadBytes(Backup(QStringLiteral("map_zobrit231122140509_1.conf"))),
              Cp1251(PlantMap()));
    EXPECT_EQ(ReadBytes(Backup(QStringLiteral("opcclient_zobrit231122140509_2.conf"))),
              PlantConfig());
    EXPECT_EQ(Records(), (QStringList{QStringLiteral("changes_zobrit231122140509.log"),
                                      QStringLiteral("changes_zobrit231122140509_1.log")}));
    EXPECT_EQ(BackupBytes(QStringLiteral("changes_zobrit231122140509.log")), "older record");
    // One line for each of the two edits, which shows that the new record was written in full
    // beside the old one.
    EXPECT_EQ(BackupBytes(QStringLiteral("changes_zobrit231122140509_1.log")).count('\n'), 2);
    EXPECT_EQ(ReadBytes(MapFile()), EditedMap());
}

TEST_F(CloseTest, SavesToTheFilesTheLastLoadRead)
{
    // Another plant whose configuration is missing: that load stops early and must not redirect
    // the save of these edits, nor leave a tree to edit.
    EditMap();
    // The folder gets a map but no opcclient.conf, which is what stops the load.
    const QString other = Root() + QStringLiteral("/other/map.conf");
    WriteBytes(other, Cp1251({QStringLiteral("; другая карта")}));
    Window.BoxText = other;
    Window.Answers = {TMsgResult::Yes, TMsgResult::OK}; // drop the edits; no configuration there
    RunLoad(State, Window);
    EXPECT_EQ(State.Tree.Count(), 0);

    // Edit again after a proper load, then point the box elsewhere before closing.
    Window.BoxText = MapFile();
    Load();
    EditMap();
    // The box now names a file that was never loaded successfully. The save has to go by the path
    // of the last load, not by the text in the box.
    Window.BoxText = other;
    Close(TMsgResult::OK, {Moment()});
    EXPECT_EQ(ReadBytes(other), Cp1251({QStringLiteral("; другая карта")}));
    EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("/other/backup")));
    EXPECT_EQ(Backups(), QStringList{QStringLiteral("map_zobrit231122140509.conf")});
    EXPECT_EQ(ReadBytes(MapFile()),
              Cp1251(PlantMapWith({{1, QStringLiteral("<Item><Tag>DA.[S1") + Id +
                                           QStringLiteral("].D2.Line1.State</Tag></Item>")},
                                   {2, QStringLiteral("<Item><Tag>DA.[S1") + Id +
                                           QStringLiteral("].D2.Line2.State</Tag></Item>")},
                                   {4, QStringLiteral("|Tag|:|DA.[S1") + OtherId +
                                           QStringLiteral("].D2.Line1.Alarm|")}})));
}

TEST_F(CloseTest, AMapInTheCurrentFolderGetsItsBackupFolderThere)
{
    ASSERT_TRUE(QDir::setCurrent(Settings()));
    Window.BoxText = QStringLiteral("map.conf");
    Load();
    EditMap();
    // The relative name was loaded from the settings folder. Changing the current folder before
    // the close shows that the path was fixed at load time; otherwise the backup folder would
    // appear under Root().
    ASSERT_TRUE(QDir::setCurrent(Root()));
    Close(TMsgResult::OK, {Moment()});
    EXPECT_EQ(Backups(), QStringList{QStringLiteral("map_zobrit231122140509.conf")});
    EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("/backup")));
}

TEST_F(CloseTest, AFolderThatCannotBeMadeAbandonsTheClose)
{
    EditBoth();
    // A plain file holds the name the folder needs, so creating the folder fails.
    WriteBytes(BackupFolder(), "a file in the way");
    const QString error = FailedClose({Moment(9), Moment(10)});
    EXPECT_TRUE(error.startsWith(QStringLiteral("Не удалось создать папку резервных копий:\r\n") +
                                 BackupFolder() + QStringLiteral("\r\n")))
        << error.toStdString();
    // The length is compared with the fixed text, the two line ends and the path. Anything beyond
    // that is the system's reason, whose wording the test leaves open.
    EXPECT_GT(error.size(),
              QStringLiteral("Не удалось создать папку резервных копий:\r\n\r\n").size() +
                  BackupFolder().size())
        << "the system's reason follows";
    EXPECT_EQ(ReadBytes(MapFile()), Cp1251(PlantMap()));
    EXPECT_EQ(ReadBytes(ConfigFile()), PlantConfig());
    ExpectEditsKept();

    // Once the way is clear, the next close asks again and saves.
    ASSERT_TRUE(QFile::remove(BackupFolder()));
    Close(TMsgResult::OK, {Moment(9), Moment(10)});
    // The boxes of both closes add up, so the save question appears once for each attempt.
    EXPECT_EQ(Window.Boxes, (std::vector{SaveQuestion, SaveQuestion}));
    EXPECT_EQ(ReadBytes(MapFile()), EditedMap());
    EXPECT_EQ(ReadBytes(ConfigFile()), EditedConfig());
}

TEST_F(CloseTest, AMapFolderThatIsGoneAbandonsTheClose)
{
    EditBoth();
    ASSERT_TRUE(QDir(Settings()).removeRecursively());
    // Both files are gone since the load: each is asked about, then the folder fails.
    const QString error = FailedClose({Moment(9), Moment(10)}, {TMsgResult::OK, TMsgResult::OK});
    // The save question and one question for each of the two missing files.
    EXPECT_EQ(Window.Boxes.size(), 3u);
    EXPECT_TRUE(error.startsWith(QStringLiteral("Не удалось создать папку резервных копий:\r\n") +
                                 BackupFolder()))
        << error.toStdString();
    // The close may create the backup folder but not the folder above it, so the vanished settings
    // folder must not come back.
    EXPECT_FALSE(QFileInfo::exists(Settings()));
    ExpectEditsKept();
}

// A backup folder that a link stands for is refused, whatever the link leads to: the save
// writes nothing anywhere.
TEST_F(CloseTest, ABackupFolderThatIsALinkIsRefused)
{
    const QString elsewhere = Root() + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkdir(elsewhere));
    WriteBytes(Root() + QStringLiteral("/a-file"), "theirs");
    // A folder, a file and a path that leads nowhere: each must be refused with the same message,
    // because the check is on the link and not on its target.
    const QString targets[] = {elsewhere, Root() + QStringLiteral("/a-file"),
                               Root() + QStringLiteral("/nowhere")};
    EditBoth();
    for (const QString &target : targets) {
        SCOPED_TRACE(target.toStdString());
        ASSERT_TRUE(QFile::link(target, BackupFolder()));
        EXPECT_EQ(FailedClose({Moment(9), Moment(10)}),
                  QStringLiteral("Папка резервных копий не годится для записи:\r\n%1\r\nЭто "
                                 "символическая ссылка.\r\n\r\nИзменения не сохранены")
                      .arg(BackupFolder()));
        EXPECT_EQ(ReadBytes(MapFile()), Cp1251(PlantMap()));
        EXPECT_EQ(ReadBytes(ConfigFile()), PlantConfig());
        // Hidden entries are listed too, so a temporary file with a leading dot would also be
        // noticed.
        EXPECT_EQ(QDir(elsewhere).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                  QStringList());
        EXPECT_EQ(ReadBytes(Root() + QStringLiteral("/a-file")), "theirs");
        EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("/nowhere")));
        ExpectEditsKept();
        // Removes the link itself and not what it points to, which frees the name for the next
        // target.
        ASSERT_TRUE(QFile::remove(BackupFolder()));
        EXPECT_EQ(QDir(Settings()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{QStringLiteral("map.conf"), QStringLiteral("opcclient.conf")}));
    }
}

// A copy cut short (the file size limit stops it part way) leaves no half backup behind.
TEST_F(CloseTest, ACopyCutShortLeavesNoPartialBackup)
{
    // A map large enough that the record of the save fits under the limit that cuts its copy.
    const QByteArray map = Cp1251(PlantMap()) + Cp1251(QStringList(200, QStringLiteral("; ...")));
    WriteBytes(MapFile(), map);
    // Loaded again so that the state knows the longer map; otherwise the close would ask about a
    // file changed on disk.
    Load();
    EditBoth();
    // A second name makes the backup a copy (see AMapWithAnotherNameIsCopied); a file system
    // without such names copies anyway.
    AddName(MapFile(), Root() + QStringLiteral("/map-name.conf"));
    QString error;
    {
        // Half the map's size stops its copy part way. The limit ends with this block, before the
        // checks below read the files.
        TFileSizeLimit limit(rlim_t(map.size() / 2));
        error = FailedClose({Moment(9), Moment(10)});
    }
    EXPECT_EQ(error, QStringLiteral("Не удалось сделать резервную копию файла:\r\n%1\r\nв "
                                    "%2\r\nFile too large\r\n\r\nИзменения не сохранены")
                         .arg(MapFile(), Backup(QStringLiteral("map_zobrit231122140509.conf"))));
    // Neither the piece of the copy nor a record of changes may remain, even as a hidden file.
    EXPECT_EQ(QDir(BackupFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    EXPECT_EQ(ReadBytes(MapFile()), map);
    EXPECT_EQ(ReadBytes(ConfigFile()), PlantConfig());
    ExpectEditsKept();
}

// The backup is the replaced file itself under a second name: nothing is copied, and once the
// save is done the backup and the saved file each have one name.
TEST_F(CloseTest, EachBackupIsTheReplacedFileItself)
{
    if (!LinksWork(Settings()))
        GTEST_SKIP() << "this file system gives no file a second name";
    EditBoth();
    // Taken before the close, since the save puts new files with other inodes under these paths.
    const TFileId map = IdOf(MapFile()), config = IdOf(ConfigFile());
    Close(TMsgResult::OK, {Moment(9), Moment(10)});
    const TFileId mapBackup = IdOf(Backup(QStringLiteral("map_zobrit231122140509.conf")));
    const TFileId configBackup = IdOf(Backup(QStringLiteral("opcclient_zobrit231122140510.conf")));
    EXPECT_EQ(mapBackup.Inode, map.Inode);
    EXPECT_EQ(configBackup.Inode, config.Inode);
    // While a backup is a second name its file counts two. Once the new file has replaced the old
    // path, each of the four paths must count one again.
    for (const TFileId &id : {mapBackup, configBackup, IdOf(MapFile()), IdOf(ConfigFile())})
        EXPECT_EQ(id.Names, 1u);
    EXPECT_EQ(ReadBytes(Backup(QStringLiteral("map_zobrit231122140509.conf"))), Cp1251(PlantMap()));
    EXPECT_EQ(ReadBytes(MapFile()), EditedMap());
}

// A map that has another name is copied: a second name for it would stay shared with that one,
// which the save does not replace, and which another program may change in place.
TEST_F(CloseTest, AMapWithAnotherNameIsCopied)
{
    const QString otherName = Root() + QStringLiteral("/map-name.conf");
    if (!AddName(MapFile(), otherName))
        GTEST_SKIP() << "this file system gives no file a second name";
    EditMap();
    Close(TMsgResult::OK, {Moment()});
    const QString backup = Backup(QStringLiteral("map_zobrit231122140509.conf"));
    // The backup must not be the file that the other name still leads to, or a change made through
    // that name would alter the backup.
    EXPECT_NE(IdOf(backup).Inode, IdOf(otherName).Inode);
    EXPECT_EQ(IdOf(backup).Names, 1u);
    // It had two names before the save. The map's path now leads to a new file, so one is left.
    EXPECT_EQ(IdOf(otherName).Names, 1u);
    EXPECT_EQ(ReadBytes(backup), Cp1251(PlantMap()));
    EXPECT_EQ(ReadBytes(otherName), Cp1251(PlantMap()));
}

// A save that fails after its backups were made leaves no backup sharing the file it keeps: each
// becomes a copy of its own, or goes where no copy can be made.
TEST_F(CloseTest, AFailedSaveLeavesNoBackupSharingItsFile)
{
    if (!LinksWork(Settings()))
        GTEST_SKIP() << "this file system gives no file a second name";
    EditBoth();
    const qsizetype mapSize = ReadBytes(MapFile()).size();
    // The configuration and its copy must fit under the limit set below, so that the map is what
    // fails.
    ASSERT_LT(PlantConfig().size(), mapSize - 1);
    QString error;
    {
        // The map's new file stops one byte short, and so would a copy of the map.
        TFileSizeLimit limit(rlim_t(mapSize - 1));
        error = FailedClose({Moment(9), Moment(10)});
    }
    EXPECT_TRUE(error.contains(MapFile())) << error.toStdString();
    // The map's backup was a second name for a file that stays in place. It cannot become a copy
    // under the limit, so it is removed, while the smaller configuration gets a real copy.
    EXPECT_EQ(Backups(), QStringList{QStringLiteral("opcclient_zobrit231122140510.conf")});
    const TFileId configBackup = IdOf(Backup(QStringLiteral("opcclient_zobrit231122140510.conf")));
    EXPECT_NE(configBackup.Inode, IdOf(ConfigFile()).Inode);
    EXPECT_EQ(configBackup.Names, 1u);
    EXPECT_EQ(IdOf(MapFile()).Names, 1u);
    EXPECT_EQ(IdOf(ConfigFile()).Names, 1u);
    EXPECT_EQ(ReadBytes(Backup(QStringLiteral("opcclient_zobrit231122140510.conf"))),
              PlantConfig());
    EXPECT_EQ(ReadBytes(MapFile()), Cp1251(PlantMap()));
    EXPECT_EQ(ReadBytes(ConfigFile()), PlantConfig());
    ExpectEditsKept();
}

TEST_F(CloseTest, AFailedSaveLeavesTheOldFileAndNamesIt)
{
    EditBoth();
    // Replacing an immutable file is refused even to the superuser, but setting the attribute
    // takes special rights, hence the skip.
    if (!SetImmutable(MapFile(), true))
        GTEST_SKIP() << "this file system cannot protect a file from replacement";
    const QString error = FailedClose({Moment(9), Moment(10)});
    // Cleared straight after the attempt: the second close below has to replace the map, and the
    // temporary folder could not be removed otherwise.
    SetImmutable(MapFile(), false);

    EXPECT_TRUE(error.contains(MapFile()) || error.contains(QDir::toNativeSeparators(MapFile())))
        << error.toStdString();
    EXPECT_EQ(ReadBytes(MapFile()), Cp1251(PlantMap()));
    EXPECT_EQ(ReadBytes(ConfigFile()), PlantConfig()) << "the configuration waits for the map";
    ExpectEditsKept();

    // The failed save left no record of changes. The next close makes new copies beside the
    // first ones, saves both and records the edits once.
    EXPECT_EQ(Records(), QStringList{});
    Close(TMsgResult::OK, {Moment(9), Moment(10)});
    EXPECT_EQ(Records(), QStringList{QStringLiteral("changes_zobrit231122140510.log")});
    EXPECT_EQ(BackupBytes(QStringLiteral("changes_zobrit231122140510.log")).count('\n'), 2);
    // The second close gets the same two readings as the first, so its copies would have the same
    // names and take the suffix _1.
    EXPECT_EQ(Backups(), (QStringList{QStringLiteral("map_zobrit231122140509.conf"),
                                      QStringLiteral("map_zobrit231122140509_1.conf"),
                                      QStringLiteral("opcclient_zobrit231122140510.conf"),
                                      QStringLiteral("opcclient_zobrit231122140510_1.conf")}));
    EXPECT_EQ(ReadBytes(MapFile()), EditedMap());
    EXPECT_EQ(ReadBytes(ConfigFile()), EditedConfig());
}

// What another program wrote after the load is not overwritten unasked.
TEST_F(CloseTest, AFileChangedOnDiskAsksAndCancelWritesNothing)
{
    EditBoth();
    // The plant's map with one more line, as if someone had added it while the program was open.
    const QByteArray theirs = Cp1251(PlantMap()) + Cp1251({QStringLiteral("; добавлено коллегой")});
    WriteBytes(MapFile(), theirs);
    const TMessageBox question = {
        TMsgKind::Application,
        QStringLiteral("Файл изменен на диске после чтения:\r\n%1\r\nПерезаписать его?")
            .arg(MapFile()),
        TMsgIcon::Warning, TMsgButtons::OKCancel, TMsgResult::Cancel};

    // The empty list of readings shows that the question comes before any backup is made.
    EXPECT_FALSE(Close(TMsgResult::OK, {}, {TMsgResult::Cancel})) << "the window stays open";
    EXPECT_EQ(Window.Boxes, (std::vector{SaveQuestion, question}));
    EXPECT_FALSE(QFileInfo::exists(BackupFolder()));
    EXPECT_EQ(ReadBytes(MapFile()), theirs);
    EXPECT_EQ(ReadBytes(ConfigFile()), PlantConfig());
    ExpectEditsKept();

    // Agreed, the backup holds what is on disk now.
    EXPECT_TRUE(Close(TMsgResult::OK, {Moment(9), Moment(10)}, {TMsgResult::OK}));
    EXPECT_EQ(Window.Boxes, (std::vector{SaveQuestion, question, SaveQuestion, question}));
    // The backup is the only place where the added line survives: the save writes the loaded text
    // with its edits and merges nothing.
    EXPECT_EQ(ReadBytes(Backup(QStringLiteral("map_zobrit231122140509.conf"))), theirs);
    EXPECT_EQ(ReadBytes(MapFile()), EditedMap());
    EXPECT_EQ(ReadBytes(ConfigFile()), EditedConfig());
}

TEST_F(CloseTest, AChangeOfTheSameSizeAndTimeIsStillSeen)
{
    EditBoth();
    QByteArray same = PlantConfig();
    // The new name is as long as the old one, so the size of the file does not change.
    same.replace("S2", "S9");
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(ConfigFile()).constData(), &before), 0);
    WriteBytes(ConfigFile(), same);
    // Both times are put back to the nanosecond. Size and modification time now match the loaded
    // file, so comparing those two would miss the change.
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(ConfigFile()).constData(), times, 0), 0);
    EXPECT_FALSE(Close(TMsgResult::OK, {}, {TMsgResult::Cancel}));
    ASSERT_EQ(Window.Boxes.size(), 2u);
    EXPECT_EQ(Window.Boxes[1].Text,
              QStringLiteral("Файл изменен на диске после чтения:\r\n%1\r\nПерезаписать его?")
                  .arg(ConfigFile()));
    EXPECT_EQ(ReadBytes(ConfigFile()), same);
    EXPECT_EQ(ReadBytes(MapFile()), Cp1251(PlantMap()));
}

TEST_F(CloseTest, AVanishedFileAsksAndIsWrittenAgain)
{
    EditBoth();
    ASSERT_TRUE(QFile::remove(ConfigFile()));
    EXPECT_TRUE(Close(TMsgResult::OK, {Moment(9), Moment(10)}, {TMsgResult::OK}));
    EXPECT_EQ(
        Window.Boxes,
        (std::vector{SaveQuestion,
                     TMessageBox{TMsgKind::Application,
                                 QStringLiteral("Файл удален с диска после чтения:\r\n%1"
                                                "\r\nЗаписать его снова?")
                                     .arg(ConfigFile()),
                                 TMsgIcon::Warning, TMsgButtons::OKCancel, TMsgResult::Cancel}}));
    // There is no old configuration on disk to copy, so the map alone gets a backup.
    EXPECT_EQ(Backups(), QStringList{QStringLiteral("map_zobrit231122140509.conf")});
    EXPECT_EQ(ReadBytes(MapFile()), EditedMap());
    EXPECT_EQ(ReadBytes(ConfigFile()), EditedConfig());
}

// The second file cannot be written (a file size limit, which the superuser is bound by too):
// neither file is replaced and no temporary file stays behind.
TEST_F(CloseTest, AFailedWriteOfTheSecondFileReplacesNeither)
{
    QByteArray padded = PlantConfig();
    // Makes the configuration about 8 KB longer through a comment. XML forbids two hyphens in a
    // row inside one, so each pair becomes a hyphen and a space: 4096 pairs, still 8192 bytes.
    padded.replace("<opcclient",
                   "<!--" + QByteArray(8192, '-').replace("--", "- ") + "-->\n<opcclient");
    WriteBytes(ConfigFile(), padded);
    Load();
    // S1000 is three characters longer than S1, so the new configuration exceeds a limit equal to
    // the old size.
    Window.Inputs = {QStringLiteral("S1000")};
    RunRename(State, Window, Node({QStringLiteral("[S1{...}]")}));
    ASSERT_TRUE(State.MapChanged && State.ConfigChanged);
    const QString before = State.Map.Text();

    QString error;
    {
        // The old configuration and its copy fit, the renamed one does not.
        TFileSizeLimit limit(rlim_t(padded.size()));
        error = FailedClose({Moment(9), Moment(10)});
    }
    EXPECT_EQ(error, QStringLiteral("Cannot create file \"%1\". File too large").arg(ConfigFile()));
    // The new map fits under the limit, yet the old one is still in place: both new files must be
    // complete before either is replaced.
    EXPECT_EQ(ReadBytes(MapFile()), Cp1251(PlantMap()));
    EXPECT_EQ(ReadBytes(ConfigFile()), padded);
    EXPECT_EQ(QDir(Settings()).entryList(QDir::Files | QDir::Hidden),
              (QStringList{QStringLiteral("map.conf"), QStringLiteral("opcclient.conf")}));
    EXPECT_EQ(State.Map.Text(), before);
    EXPECT_NE(State.Configuration, nullptr);
    // The copies were made before the write failed, and they stay.
    EXPECT_EQ(Backups().size(), 2);
    EXPECT_EQ(Records(), QStringList{}) << "no record of a save that did not happen";
}

TEST_F(CloseTest, ATargetThatIsAFolderReplacesNeither)
{
    EditBoth();
    ASSERT_TRUE(QFile::remove(ConfigFile()));
    // To the check for changes the loaded file is gone, so the close asks one question. The folder
    // under its name then stops the write.
    ASSERT_TRUE(QDir().mkdir(ConfigFile()));
    const QString error = FailedClose({Moment(9), Moment(10)}, {TMsgResult::OK}); // vanished
    EXPECT_EQ(error, QStringLiteral("Cannot create file \"%1\". Is a directory").arg(ConfigFile()));
    EXPECT_EQ(ReadBytes(MapFile()), Cp1251(PlantMap()));
    EXPECT_TRUE(QFileInfo(ConfigFile()).isDir());
    // Only files are listed, so the folder itself does not appear, but a leftover temporary file
    // would.
    EXPECT_EQ(QDir(Settings()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("map.conf")});
    ExpectEditsKept();
}

TEST_F(CloseTest, ASymlinkedMapStaysALinkWithItsTargetUpdated)
{
    const QString real = Root() + QStringLiteral("/shared/map.conf");
    WriteBytes(real, Cp1251(PlantMap()));
    ASSERT_TRUE(QFile::remove(MapFile()));
    // The target is relative to the folder of the link, so it leads from settings/ to shared/.
    ASSERT_TRUE(QFile::link(QStringLiteral("../shared/map.conf"), MapFile()));
    Load();
    EditBoth();
    Close(TMsgResult::OK, {Moment(9), Moment(10)});
    // Replacing the path itself would turn the link into a plain file and leave the shared map
    // stale. The save has to follow the link and replace its target.
    EXPECT_TRUE(QFileInfo(MapFile()).isSymLink());
    EXPECT_EQ(QFileInfo(MapFile()).symLinkTarget(), real);
    EXPECT_EQ(ReadBytes(real), EditedMap());
    EXPECT_EQ(ReadBytes(Backup(QStringLiteral("map_zobrit231122140509.conf"))), Cp1251(PlantMap()));
    // The new map is written for the shared folder, so that is where a leftover temporary file
    // would be looked for. The backup is in the folder beside the link.
    EXPECT_EQ(QDir(Root() + QStringLiteral("/shared")).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("map.conf")});
}

TEST_F(CloseTest, SavedFilesKeepTheirModesAndOwners)
{
    const bool root = ::geteuid() == 0;
    struct Case {
        QString file;
        mode_t mode;
        uid_t owner;
        gid_t group;
    };
    // The two files differ in mode, owner and group, so values carried from one file to the other
    // would show. The save creates new files, which would otherwise get the defaults of the
    // process.
    const Case cases[] = {{MapFile(), 0640, 1234, 5678}, {ConfigFile(), 0604, 4321, 8765}};
    for (const Case &c : cases) {
        ASSERT_EQ(::chmod(QFile::encodeName(c.file).constData(), c.mode), 0);
        if (root) {
            ASSERT_EQ(::chown(QFile::encodeName(c.file).constData(), c.owner, c.group), 0);
        }
    }
    EditBoth();
    EXPECT_TRUE(Close(TMsgResult::OK, {Moment(9), Moment(10)}));
    EXPECT_EQ(ReadBytes(MapFile()), EditedMap());
    EXPECT_EQ(ReadBytes(ConfigFile()), EditedConfig());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(c.file).constData(), &info), 0);
        // The mask removes the file type from st_mode and leaves the permission bits, including
        // the set-id and sticky ones.
        EXPECT_EQ(info.st_mode & 07777, c.mode);
        if (root) {
            EXPECT_EQ(info.st_uid, c.owner);
            EXPECT_EQ(info.st_gid, c.group);
        }
    }
    if (!root)
        GTEST_SKIP() << "owners are given away by the superuser only; modes were checked";
}

} // namespace
