#include "PlantFixture.h"
#include "model/Errors.h"

#include <QFile>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace {

const TMessageBox SaveQuestion = {TMsgKind::Application, QStringLiteral("Сохранить изменения?"),
                                  TMsgIcon::Question, TMsgButtons::OKCancel, TMsgResult::OK};

// Sets or clears the immutable attribute; false when the file system or the user cannot.
bool SetImmutable(const QString &path, bool on)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK);
    if (fd < 0)
        return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// The map and the configuration both edited: a device rename and a server rename.
class CloseTest : public PlantTest {
protected:
    void EditBoth()
    {
        Window.Inputs = {QStringLiteral("D2"), QStringLiteral("S3")};
        RunRename(State, Window, Node({QStringLiteral("[S1{...}]"), QStringLiteral("D1")}));
        RunRename(State, Window, Node({QStringLiteral("[S1{...}]")}));
        ASSERT_EQ(Window.Log.size(), 2);
    }
    void EditMap()
    {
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
            {4, QStringLiteral("|Tag|:|DA.[S3") + OtherId + QStringLiteral("].D1.Line1.Alarm|")},
            {7, QStringLiteral("|Tag|:|DA.[S3") + Id + QStringLiteral("].A_B.State|")},
        };
        return Cp1251(PlantMapWith(lines));
    }
    static QByteArray EditedConfig()
    {
        return ConfigWith({QStringLiteral("host=\"S3\" clsid=\"") + Id + u'"',
                           QStringLiteral("host=\"S2\" clsid=\"") + Id + u'"'});
    }
    QString Backup(const QString &name) const { return BackupFolder() + u'/' + name; }

    // A close that must be abandoned: the error it throws.
    QString FailedClose(const std::vector<QDateTime> &readings)
    {
        try {
            Close(TMsgResult::OK, readings);
        } catch (const EMaptagsError &error) {
            return error.Message();
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
        ADD_FAILURE() << "the close went through";
        return {};
    }
    void ExpectEditsKept()
    {
        EXPECT_TRUE(State.MapChanged);
        EXPECT_TRUE(State.ConfigChanged);
        EXPECT_NE(State.Configuration, nullptr);
        EXPECT_EQ(State.Map.Line(1).toString(),
                  QStringLiteral("<Item><Tag>DA.[S3") + Id +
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
    EXPECT_EQ(ClockReads, 2);
    EXPECT_EQ(Window.Boxes, std::vector{SaveQuestion});
    EXPECT_EQ(Backups(), (QStringList{QStringLiteral("map_zobrit231122140509.conf"),
                                      QStringLiteral("opcclient_zobrit231122140510.conf")}));
    EXPECT_EQ(ReadBytes(Backup(QStringLiteral("map_zobrit231122140509.conf"))), Cp1251(PlantMap()));
    EXPECT_EQ(ReadBytes(Backup(QStringLiteral("opcclient_zobrit231122140510.conf"))),
              PlantConfig());
    EXPECT_EQ(ReadBytes(MapFile()), EditedMap());
    EXPECT_EQ(ReadBytes(ConfigFile()), EditedConfig());
    EXPECT_EQ(State.Configuration, nullptr) << "released after saving";
    EXPECT_TRUE(State.MapChanged) << "the close never clears the flags";
}

TEST_F(CloseTest, CancelMakesNoFolderNoCopyAndNoSave)
{
    EditBoth();
    Close(TMsgResult::Cancel);
    EXPECT_EQ(Window.Boxes, std::vector{SaveQuestion});
    EXPECT_FALSE(QFileInfo::exists(BackupFolder()));
    EXPECT_EQ(ReadBytes(MapFile()), Cp1251(PlantMap()));
    EXPECT_EQ(ReadBytes(ConfigFile()), PlantConfig());
}

TEST_F(CloseTest, AnExistingBackupIsNeverOverwritten)
{
    WriteBytes(Backup(QStringLiteral("map_zobrit231122140509.conf")), "older backup");
    WriteBytes(Backup(QStringLiteral("opcclient_zobrit231122140509.conf")), "older backup");
    WriteBytes(Backup(QStringLiteral("opcclient_zobrit231122140509_1.conf")), "older backup");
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
    EXPECT_EQ(ReadBytes(MapFile()), EditedMap());
}

TEST_F(CloseTest, SavesToTheFilesTheLastLoadRead)
{
    // Another plant whose configuration is missing: that load stops early and must not redirect
    // the save of these edits, nor leave a tree to edit.
    EditMap();
    const QString other = Root() + QStringLiteral("/other/map.conf");
    WriteBytes(other, Cp1251({QStringLiteral("; другая карта")}));
    Window.BoxText = other;
    Window.Answers = {TMsgResult::OK};
    RunLoad(State, Window);
    EXPECT_EQ(State.Tree.Count(), 0);

    // Edit again after a proper load, then point the box elsewhere before closing.
    Window.BoxText = MapFile();
    Load();
    EditMap();
    Window.BoxText = other;
    Close(TMsgResult::OK, {Moment()});
    EXPECT_EQ(ReadBytes(other), Cp1251({QStringLiteral("; другая карта")}));
    EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("/other/backup")));
    EXPECT_EQ(Backups(), QStringList{QStringLiteral("map_zobrit231122140509.conf")});
    EXPECT_EQ(ReadBytes(MapFile()),
              Cp1251(PlantMapWith({{1, QStringLiteral("<Item><Tag>DA.[S1") + Id +
                                           QStringLiteral("].D2.Line1.State</Tag></Item>")},
                                   {2, QStringLiteral("<Item><Tag>DA.[S1") + Id +
                                           QStringLiteral("].D2.Line2.State</Tag></Item>")}})));
}

TEST_F(CloseTest, AMapInTheCurrentFolderGetsItsBackupFolderThere)
{
    ASSERT_TRUE(QDir::setCurrent(Settings()));
    Window.BoxText = QStringLiteral("map.conf");
    Load();
    EditMap();
    ASSERT_TRUE(QDir::setCurrent(Root()));
    Close(TMsgResult::OK, {Moment()});
    EXPECT_EQ(Backups(), QStringList{QStringLiteral("map_zobrit231122140509.conf")});
    EXPECT_FALSE(QFileInfo::exists(Root() + QStringLiteral("/backup")));
}

TEST_F(CloseTest, AFolderThatCannotBeMadeAbandonsTheClose)
{
    EditBoth();
    WriteBytes(BackupFolder(), "a file in the way");
    const QString error = FailedClose({Moment(9), Moment(10)});
    EXPECT_TRUE(error.startsWith(QStringLiteral("Не удалось создать папку резервных копий:\r\n") +
                                 BackupFolder() + QStringLiteral("\r\n")))
        << error.toStdString();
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
    EXPECT_EQ(Window.Boxes, (std::vector{SaveQuestion, SaveQuestion}));
    EXPECT_EQ(ReadBytes(MapFile()), EditedMap());
    EXPECT_EQ(ReadBytes(ConfigFile()), EditedConfig());
}

TEST_F(CloseTest, AMapFolderThatIsGoneAbandonsTheClose)
{
    EditBoth();
    ASSERT_TRUE(QDir(Settings()).removeRecursively());
    const QString error = FailedClose({Moment(9), Moment(10)});
    EXPECT_TRUE(error.startsWith(QStringLiteral("Не удалось создать папку резервных копий:\r\n") +
                                 BackupFolder()))
        << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(Settings()));
    ExpectEditsKept();
}

TEST_F(CloseTest, AFailedCopySavesNothing)
{
    EditBoth();
    // A backup folder in which no file can be made, even by the superuser.
    ASSERT_TRUE(QFile::link(QStringLiteral("/proc/self"), BackupFolder()));
    const QString error = FailedClose({Moment(9), Moment(10)});
    const QString head = QStringLiteral("Не удалось сделать резервную копию файла:\r\n") +
                         MapFile() + QStringLiteral("\r\nв ") +
                         Backup(QStringLiteral("map_zobrit231122140509.conf")) +
                         QStringLiteral("\r\n");
    const QString tail = QStringLiteral("\r\n\r\nИзменения не сохранены");
    EXPECT_TRUE(error.startsWith(head)) << error.toStdString();
    EXPECT_TRUE(error.endsWith(tail)) << error.toStdString();
    EXPECT_GT(error.size(), head.size() + tail.size()) << "the cause is named";
    EXPECT_EQ(ReadBytes(MapFile()), Cp1251(PlantMap()));
    EXPECT_EQ(ReadBytes(ConfigFile()), PlantConfig());
    ExpectEditsKept();
}

TEST_F(CloseTest, AFailedSaveLeavesTheOldFileAndNamesIt)
{
    EditBoth();
    if (!SetImmutable(MapFile(), true))
        GTEST_SKIP() << "this file system cannot protect a file from replacement";
    const QString error = FailedClose({Moment(9), Moment(10)});
    SetImmutable(MapFile(), false);

    EXPECT_TRUE(error.contains(MapFile()) || error.contains(QDir::toNativeSeparators(MapFile())))
        << error.toStdString();
    EXPECT_EQ(ReadBytes(MapFile()), Cp1251(PlantMap()));
    EXPECT_EQ(ReadBytes(ConfigFile()), PlantConfig()) << "the configuration waits for the map";
    ExpectEditsKept();

    // The next close makes new copies beside the first ones and saves both.
    Close(TMsgResult::OK, {Moment(9), Moment(10)});
    EXPECT_EQ(Backups(), (QStringList{QStringLiteral("map_zobrit231122140509.conf"),
                                      QStringLiteral("map_zobrit231122140509_1.conf"),
                                      QStringLiteral("opcclient_zobrit231122140510.conf"),
                                      QStringLiteral("opcclient_zobrit231122140510_1.conf")}));
    EXPECT_EQ(ReadBytes(MapFile()), EditedMap());
    EXPECT_EQ(ReadBytes(ConfigFile()), EditedConfig());
}

} // namespace
