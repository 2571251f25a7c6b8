#include "PlantFixture.h"
#include "files/NativeFile.h"
#include "files/SaveFault.h"
#include "model/Errors.h"

#ifndef _WIN32 // Linux mechanism: the file size limit
#include "FileSizeLimit.h"
#endif

namespace {

const TMessageBox SaveQuestion = {TMsgKind::Application, QStringLiteral("Сохранить изменения?"),
                                  TMsgIcon::Question, TMsgButtons::OKCancel, TMsgResult::OK};

// opcclient.conf written by hand: single quotes, spaces around "=", a comment, an entity, and a
// server the map does not name (removed by the load).
const QByteArray HandWrittenConfig =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
    "<opcclient OnlineTimeout = '30'>\r\n"
    "  <!-- участок &amp; склад -->\r\n"
    "  <opc_da_server_list>\r\n"
    "    <server host = 'S1'   clsid=\"{6C1F4A97-3E05-4D9B-B2C3-91A7F0D5E26B}\" enabled='1'/>\r\n"
    "    <server host='Unused' clsid=\"x\"/>\r\n"
    "    <server  host=\"S2\" note=\"a &amp; b\" "
    "clsid=\"{6C1F4A97-3E05-4D9B-B2C3-91A7F0D5E26B}\"/>\r\n"
    "  </opc_da_server_list>\r\n"
    "</opcclient>\r\n";

// Saving now, while the session goes on.
class SaveTest : public PlantTest {
protected:
    // A save with the clock giving `readings` in turn; answers for its questions.
    bool Save(const std::vector<QDateTime> &readings, const std::vector<TMsgResult> &answers = {})
    {
        Window.Answers.assign(answers.begin(), answers.end());
        ClockReads = 0;
        const bool saved = RunSave(State, Window, [&] {
            if (ClockReads >= int(readings.size())) {
                ADD_FAILURE() << "the clock was read more often than expected";
                return Moment();
            }
            return readings[size_t(ClockReads++)];
        });
        Window.ExpectScriptUsed();
        return saved;
    }
    void Rename(const QStringList &node, const QString &newName)
    {
        Window.Inputs = {newName};
        RunRename(State, Window, Node(node));
        Window.ExpectScriptUsed();
    }
    static QString Tag(const QString &host, const QString &rest)
    {
        return QStringLiteral("<Item><Tag>DA.[") + host + Id + QStringLiteral("].") + rest +
               QStringLiteral("</Tag></Item>");
    }
};

TEST_F(SaveTest, SavesWithoutAQuestionAndTheSessionGoesOn)
{
    Rename({QStringLiteral("[S1{...}]"), QStringLiteral("D1")}, QStringLiteral("D2"));
    Rename({QStringLiteral("[S2{...}]")}, QStringLiteral("S4"));
    const QStringList lines = {QStringLiteral("1. DA.[S1{...}].D1. --> DA.[S1{...}].D2."),
                               QStringLiteral("2. [S2{...}] --> [S4{...}]")};
    ASSERT_EQ(Window.Log, lines);
    EXPECT_EQ(State.UnsavedLogLines, lines);

    EXPECT_TRUE(Save({Moment(9), Moment(10)}));
    EXPECT_TRUE(Window.Boxes.empty());
    EXPECT_EQ(Backups(), (QStringList{QStringLiteral("map_zobrit231122140509.conf"),
                                      QStringLiteral("opcclient_zobrit231122140510.conf")}));
    EXPECT_EQ(Records(), QStringList{QStringLiteral("changes_zobrit231122140510.log")});
    EXPECT_EQ(BackupBytes(QStringLiteral("map_zobrit231122140509.conf")), Cp1251(PlantMap()));
    EXPECT_EQ(BackupBytes(QStringLiteral("opcclient_zobrit231122140510.conf")), PlantConfig());
    EXPECT_EQ(BackupBytes(QStringLiteral("changes_zobrit231122140510.log")),
              "1. DA.[S1{...}].D1. --> DA.[S1{...}].D2.\n"
              "2. [S2{...}] --> [S4{...}]\n");
    const QByteArray savedMap = Cp1251(PlantMapWith({
        {1, Tag(QStringLiteral("S1"), QStringLiteral("D2.Line1.State"))},
        {2, Tag(QStringLiteral("S1"), QStringLiteral("D2.Line2.State"))},
        {4, QStringLiteral("|Tag|:|DA.[S1") + OtherId + QStringLiteral("].D2.Line1.Alarm|")},
        {6, Tag(QStringLiteral("S4"), QStringLiteral("Пульт1.Линия.State"))},
    }));
    EXPECT_EQ(ReadBytes(MapFile()), savedMap);
    EXPECT_EQ(ReadBytes(ConfigFile()),
              ConfigWith({QStringLiteral("host=\"S1\" clsid=\"") + Id + u'"',
                          QStringLiteral("host=\"S4\" clsid=\"") + Id + u'"'}));

    // Nothing is left unsaved, and everything stays loaded for the next edit.
    EXPECT_FALSE(State.MapChanged || State.ConfigChanged);
    EXPECT_TRUE(State.UnsavedLogLines.isEmpty());
    EXPECT_NE(State.Configuration, nullptr);
    EXPECT_EQ(Window.Log, lines) << "the change log on screen goes on";
    EXPECT_EQ(State.ChangeCounter, 3);
    EXPECT_NE(Node({QStringLiteral("[S4{...}]"), QStringLiteral("Пульт1")}), nullptr);

    // Saved, the close asks nothing and writes nothing.
    RunClose(State, Window);
    EXPECT_TRUE(Window.Boxes.empty());
    EXPECT_EQ(Backups().size() + Records().size(), 3);
    EXPECT_EQ(ReadBytes(MapFile()), savedMap);
}

TEST_F(SaveTest, NothingEditedWritesNothing)
{
    EXPECT_TRUE(Save({}));
    EXPECT_TRUE(Window.Boxes.empty());
    EXPECT_FALSE(QFileInfo::exists(BackupFolder()));
}

// A second save writes the first one's bytes with only the later edits in them: it copies what the
// first one wrote, asks nothing about files the program wrote itself, and records only the later
// edits.
TEST_F(SaveTest, ASecondSaveWritesOnlyTheLaterEdits)
{
    WriteBytes(ConfigFile(), HandWrittenConfig);
    Load({TMsgResult::OK}); // removes Unused
    ASSERT_TRUE(State.ConfigChanged);
    Window.Boxes.clear();
    Rename({QStringLiteral("[S1{...}]")}, QStringLiteral("S3"));
    ASSERT_TRUE(Save({Moment(9), Moment(10)}));
    QByteArray firstConfig = HandWrittenConfig;
    firstConfig.replace("    <server host='Unused' clsid=\"x\"/>\r\n", "");
    firstConfig.replace("host = 'S1'", "host = 'S3'");
    ASSERT_EQ(ReadBytes(ConfigFile()), firstConfig);
    const QByteArray firstMap = ReadBytes(MapFile());
    EXPECT_EQ(BackupBytes(QStringLiteral("changes_zobrit231122140510.log")),
              "1. Удален OPC-сервер: Unused\n2. [S1{...}] --> [S3{...}]\n");

    Rename({QStringLiteral("[S2{...}]")}, QStringLiteral("S4"));
    Rename({QStringLiteral("[S3{...}]"), QStringLiteral("D10")}, QStringLiteral("D11"));
    ASSERT_TRUE(Save({Moment(20), Moment(21)}));
    EXPECT_TRUE(Window.Boxes.empty()) << "the files hold what the first save wrote";

    QByteArray secondConfig = firstConfig;
    secondConfig.replace("host=\"S2\"", "host=\"S4\"");
    EXPECT_EQ(ReadBytes(ConfigFile()), secondConfig);
    EXPECT_EQ(
        ReadBytes(MapFile()),
        Cp1251(PlantMapWith({
            {1, Tag(QStringLiteral("S3"), QStringLiteral("D1.Line1.State"))},
            {2, Tag(QStringLiteral("S3"), QStringLiteral("D1.Line2.State"))},
            {3, Tag(QStringLiteral("S3"), QStringLiteral("D11.State"))},
            {4, QStringLiteral("|Tag|:|DA.[S3") + OtherId + QStringLiteral("].D1.Line1.Alarm|")},
            {6, Tag(QStringLiteral("S4"), QStringLiteral("Пульт1.Линия.State"))},
            {7, QStringLiteral("|Tag|:|DA.[S3") + Id + QStringLiteral("].A_B.State|")},
        })));
    EXPECT_EQ(BackupBytes(QStringLiteral("map_zobrit231122140520.conf")), firstMap);
    EXPECT_EQ(BackupBytes(QStringLiteral("opcclient_zobrit231122140521.conf")), firstConfig);
    EXPECT_EQ(BackupBytes(QStringLiteral("changes_zobrit231122140521.log")),
              "3. [S2{...}] --> [S4{...}]\n"
              "4. DA.[S3{...}].D10. --> DA.[S3{...}].D11.\n");
    EXPECT_EQ(Backups().size(), 4);
    EXPECT_EQ(Records().size(), 2);
}

// The close after a save asks only about the edits made since, and records only those.
TEST_F(SaveTest, TheCloseAfterASaveAsksAboutLaterEditsOnly)
{
    Rename({QStringLiteral("[S1{...}]"), QStringLiteral("D1")}, QStringLiteral("D2"));
    ASSERT_TRUE(Save({Moment(9)}));
    const QByteArray savedConfig = ReadBytes(ConfigFile());
    Rename({QStringLiteral("[S1{...}]"), QStringLiteral("D10")}, QStringLiteral("D12"));

    EXPECT_TRUE(Close(TMsgResult::OK, {Moment(30)}));
    EXPECT_EQ(Window.Boxes, std::vector{SaveQuestion});
    EXPECT_EQ(Backups(), (QStringList{QStringLiteral("map_zobrit231122140509.conf"),
                                      QStringLiteral("map_zobrit231122140530.conf")}));
    EXPECT_EQ(Records(), (QStringList{QStringLiteral("changes_zobrit231122140509.log"),
                                      QStringLiteral("changes_zobrit231122140530.log")}));
    EXPECT_EQ(BackupBytes(QStringLiteral("changes_zobrit231122140530.log")),
              "2. DA.[S1{...}].D10. --> DA.[S1{...}].D12.\n");
    EXPECT_EQ(
        ReadBytes(MapFile()),
        Cp1251(PlantMapWith({
            {1, Tag(QStringLiteral("S1"), QStringLiteral("D2.Line1.State"))},
            {2, Tag(QStringLiteral("S1"), QStringLiteral("D2.Line2.State"))},
            {3, Tag(QStringLiteral("S1"), QStringLiteral("D12.State"))},
            {4, QStringLiteral("|Tag|:|DA.[S1") + OtherId + QStringLiteral("].D2.Line1.Alarm|")},
        })));
    EXPECT_EQ(ReadBytes(ConfigFile()), savedConfig);
}

// What someone else writes after a save is still not overwritten unasked.
TEST_F(SaveTest, AFileChangedAfterTheSaveIsAskedAbout)
{
    Rename({QStringLiteral("[S1{...}]")}, QStringLiteral("S3"));
    ASSERT_TRUE(Save({Moment(9), Moment(10)}));
    QByteArray theirs = ReadBytes(ConfigFile());
    theirs.replace("OnlineTimeout=\"30\"", "OnlineTimeout=\"60\"");
    WriteBytes(ConfigFile(), theirs);
    Rename({QStringLiteral("[S3{...}]")}, QStringLiteral("S5"));

    EXPECT_FALSE(Save({}, {TMsgResult::Cancel}));
    ASSERT_EQ(Window.Boxes.size(), 1u);
    EXPECT_EQ(Window.Boxes[0].Text,
              QStringLiteral("Файл изменен на диске после чтения:\r\n%1\r\nПерезаписать его?")
                  .arg(QDir::toNativeSeparators(ConfigFile())));
    EXPECT_EQ(ReadBytes(ConfigFile()), theirs);
    EXPECT_TRUE(State.MapChanged && State.ConfigChanged);
    EXPECT_EQ(State.UnsavedLogLines, QStringList{QStringLiteral("2. [S3{...}] --> [S5{...}]")});
    EXPECT_EQ(Backups().size() + Records().size(), 3)
        << "a declined save copies and records nothing";
}

#ifndef _WIN32 // a write cut short by RLIMIT_FSIZE
// The lines of the record go to the disk with the record of the save's intent, before any file
// is replaced: a record that cannot be written saves nothing, and the error names it.
TEST_F(SaveTest, ARecordThatCannotBeWrittenSavesNothing)
{
    // Renames back and forth: the map ends as it was read, the record grows long.
    for (int i = 0; i < 30; ++i) {
        Rename({QStringLiteral("[S1{...}]"), QStringLiteral("D10")}, QStringLiteral("D11"));
        Rename({QStringLiteral("[S1{...}]"), QStringLiteral("D11")}, QStringLiteral("D10"));
    }
    const QByteArray map = ReadBytes(MapFile());
    ASSERT_GT(State.UnsavedLogLines.join(u'\n').toUtf8().size(), 2 * map.size());
    QString error;
    try {
        // The map and its copy fit, the record does not.
        TFileSizeLimit limit(rlim_t(map.size() + 64));
        Save({Moment(9)});
        ADD_FAILURE() << "the save reported no error";
    } catch (const EMaptagsError &e) {
        error = e.Message();
    }
    EXPECT_EQ(error, QStringLiteral("Не удалось записать файл:\r\n%1/.maptags-save\r\nFile too "
                                    "large\r\n\r\nИзменения не сохранены")
                         .arg(BackupFolder()));
    EXPECT_EQ(QDir(BackupFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{});
    EXPECT_EQ(ReadBytes(MapFile()), map);
    EXPECT_TRUE(State.MapChanged) << "the edits wait for the next save";
}

// A save that fails after one of its steps: before the first rename nothing is replaced; a
// failure of the second rename puts back the first at once and says so; after both renames the
// files are saved, and what the save could not finish the next load finishes and reports.
class SaveFaultTest : public SaveTest {
protected:
    ~SaveFaultTest() override { SetSaveFault({}); }

    QString FailedSave(TSaveStep step)
    {
        SetSaveFault({TSaveFault::TKind::Fail, int(step)});
        QString error;
        try {
            Save({Moment(9), Moment(10)});
            ADD_FAILURE() << "the save reported no error";
        } catch (const EMaptagsError &e) {
            error = e.Message();
        }
        SetSaveFault({});
        return error;
    }
    void EditBoth()
    {
        Rename({QStringLiteral("[S1{...}]"), QStringLiteral("D1")}, QStringLiteral("D2"));
        Rename({QStringLiteral("[S2{...}]")}, QStringLiteral("S4"));
    }
    void ExpectNoResidue()
    {
        EXPECT_EQ(QDir(Settings()).entryList(QDir::Files | QDir::Hidden),
                  (QStringList{QStringLiteral("map.conf"), QStringLiteral("opcclient.conf")}));
        EXPECT_FALSE(QFileInfo::exists(BackupFolder() + QStringLiteral("/.maptags-save")));
    }
};

TEST_F(SaveFaultTest, AFailureBeforeTheFirstRenameReplacesNothing)
{
    EditBoth();
    const QByteArray map = ReadBytes(MapFile());
    const TSaveStep steps[] = {TSaveStep::IntentWritten, TSaveStep::BackupsMade,
                               TSaveStep::TemporariesWritten, TSaveStep::IntentSealed};
    for (const TSaveStep step : steps) {
        SCOPED_TRACE(int(step));
        EXPECT_TRUE(FailedSave(step).endsWith(QStringLiteral("\". Input/output error")));
        EXPECT_EQ(ReadBytes(MapFile()), map);
        EXPECT_EQ(ReadBytes(ConfigFile()), PlantConfig());
        EXPECT_TRUE(State.MapChanged && State.ConfigChanged);
        EXPECT_EQ(Records(), QStringList{});
        ExpectNoResidue();
    }
    EXPECT_TRUE(Window.Boxes.empty());
}

TEST_F(SaveFaultTest, AFailedSecondRenamePutsBackTheFirstAndSaysSo)
{
    EditBoth();
    const QByteArray map = ReadBytes(MapFile());
    EXPECT_EQ(FailedSave(TSaveStep::FirstReplaced),
              QStringLiteral("Не удалось заменить файл:\r\nCannot create file \"%1\". Input/output "
                             "error\r\n\r\nУже замененный файл возвращен из резервной "
                             "копии:\r\n%1 (из %2/map_zobrit231122140509.conf)\r\n\r\nИзменения "
                             "не сохранены")
                  .arg(MapFile(), BackupFolder()));
    EXPECT_EQ(ReadBytes(MapFile()), map);
    EXPECT_EQ(ReadBytes(ConfigFile()), PlantConfig());
    EXPECT_EQ(BackupBytes(QStringLiteral("map_zobrit231122140509.conf")), map);
    EXPECT_EQ(Records(), QStringList{});
    EXPECT_TRUE(State.MapChanged && State.ConfigChanged);
    ExpectNoResidue();
}

TEST_F(SaveFaultTest, AFailureAfterBothRenamesIsFinishedByTheNextLoad)
{
    EditBoth();
    EXPECT_EQ(FailedSave(TSaveStep::SecondReplaced),
              QStringLiteral("Cannot create file \"%1\". Input/output error").arg(ConfigFile()));
    EXPECT_FALSE(State.MapChanged || State.ConfigChanged) << "both files hold the edits";
    const QByteArray map = ReadBytes(MapFile());
    EXPECT_NE(map, Cp1251(PlantMap()));
    EXPECT_EQ(Records(), QStringList{});

    Load({TMsgResult::OK});
    EXPECT_EQ(Window.Boxes.back().Text,
              QStringLiteral("Найдено прерванное сохранение: все файлы уже были записаны. "
                             "Сохранение завершено, записан протокол изменений:\r\n%1/"
                             "changes_zobrit231122140510.log")
                  .arg(BackupFolder()));
    EXPECT_EQ(BackupBytes(QStringLiteral("changes_zobrit231122140510.log")),
              "1. DA.[S1{...}].D1. --> DA.[S1{...}].D2.\n"
              "2. [S2{...}] --> [S4{...}]\n");
    EXPECT_EQ(ReadBytes(MapFile()), map);
    ExpectNoResidue();
}

// The save's own record and the record of changes are written a piece at a time; lines that span
// the pieces' ends, Cyrillic among them, come back whole.
TEST_F(SaveFaultTest, ARecordOfManyLinesIsFinishedWhole)
{
    EditBoth();
    QByteArray expected = "1. DA.[S1{...}].D1. --> DA.[S1{...}].D2.\n"
                          "2. [S2{...}] --> [S4{...}]\n";
    for (int n = 3; n < 4000; ++n) {
        const QString line = QString::number(n) + QStringLiteral(". Удален OPC-сервер: узел-") +
                             QString(n % 193, u'ж') + QStringLiteral(" %0A\t");
        State.UnsavedLogLines.append(line);
        expected += line.toUtf8() + '\n';
    }
    ASSERT_GT(expected.size(), 2 * 256 * 1024); // pieces of the record of changes
    FailedSave(TSaveStep::SecondReplaced);

    Load({TMsgResult::OK});
    EXPECT_EQ(BackupBytes(QStringLiteral("changes_zobrit231122140510.log")), expected);
    ExpectNoResidue();
}

// A link planted at the name of the save's record or of its next backup leads nowhere: the
// record is replaced, not followed; the backup takes a free name.
TEST_F(SaveFaultTest, LinksPlantedInTheBackupFolderAreNeverFollowed)
{
    EditBoth();
    ASSERT_TRUE(QDir().mkpath(BackupFolder()));
    const QString outside = Root() + QStringLiteral("/outside");
    const QString planted[] = {QStringLiteral(".maptags-save.new"),
                               QStringLiteral("map_zobrit231122140509.conf"),
                               QStringLiteral("changes_zobrit231122140510.log")};
    for (const QString &name : planted)
        ASSERT_TRUE(QFile::link(outside, BackupFolder() + u'/' + name));
    EXPECT_TRUE(Save({Moment(9), Moment(10)}));
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_EQ(BackupBytes(QStringLiteral("map_zobrit231122140509_1.conf")), Cp1251(PlantMap()));
    EXPECT_EQ(Records(), QStringList{QStringLiteral("changes_zobrit231122140510_1.log")});
    ExpectNoResidue();
}

TEST_F(SaveFaultTest, ALinkAtTheRecordsOwnNameRefusesTheSave)
{
    EditBoth();
    ASSERT_TRUE(QDir().mkpath(BackupFolder()));
    const QString outside = Root() + QStringLiteral("/outside");
    ASSERT_TRUE(QFile::link(outside, BackupFolder() + QStringLiteral("/.maptags-save")));
    EXPECT_EQ(FailedSave(TSaveStep::Finished),
              QStringLiteral("В папке резервных копий лежит не запись о сохранении, а чужой "
                             "файл:\r\n%1/.maptags-save\r\n\r\nУдалите его; пока он там, "
                             "файлы не сохраняются")
                  .arg(BackupFolder()));
    EXPECT_FALSE(QFileInfo::exists(outside));
    EXPECT_EQ(ReadBytes(ConfigFile()), PlantConfig());
    EXPECT_TRUE(State.MapChanged && State.ConfigChanged);
}

// Another program saving the same pair: the save waits a little, then gives up, names it and
// changes nothing.
TEST_F(SaveFaultTest, ASaveWhileAnotherProgramSavesChangesNothing)
{
    EditBoth();
    TNativeLock other;
    ASSERT_FALSE(other.TryLock(Settings() + QStringLiteral("/.map.conf.maptags-lock"), 0600,
                               "maptags-cli 4242"));
    EXPECT_EQ(FailedSave(TSaveStep::Finished),
              QStringLiteral("Файлы сохраняет другая программа (maptags-cli, процесс 4242):\r\n"
                             "%1\r\n\r\nИзменения не сохранены, сохраните их позже")
                  .arg(Settings()));
    EXPECT_FALSE(QFileInfo::exists(BackupFolder()));
    EXPECT_EQ(ReadBytes(ConfigFile()), PlantConfig());
    EXPECT_TRUE(State.MapChanged && State.ConfigChanged);
}

// The record of changes and a copied backup are no wider open than the files they record.
TEST_F(SaveFaultTest, RecordAndCopiesTakeTheModesOfTheirFiles)
{
    ASSERT_EQ(::chmod(QFile::encodeName(MapFile()).constData(), 0600), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(ConfigFile()).constData(), 0640), 0);
    // Another name makes the map's backup a copy.
    ASSERT_EQ(::link(QFile::encodeName(MapFile()).constData(),
                     QFile::encodeName(Root() + QStringLiteral("/other-name.conf")).constData()),
              0);
    EditBoth();
    EXPECT_TRUE(Save({Moment(9), Moment(10)}));
    const auto mode = [&](const QString &name) {
        return NativeInfo(BackupFolder() + u'/' + name, false).Mode;
    };
    EXPECT_EQ(mode(QStringLiteral("map_zobrit231122140509.conf")), 0600u);
    EXPECT_EQ(mode(QStringLiteral("opcclient_zobrit231122140510.conf")), 0640u);
    EXPECT_EQ(mode(QStringLiteral("changes_zobrit231122140510.log")), 0600u);
}

// Run by the administrator, a save does not write into a backup folder that others may write to
// or that belongs to another user than the map's owner: such a folder could have been prepared.
TEST_F(SaveFaultTest, TheAdministratorRefusesABackupFolderOthersControl)
{
    if (!RunsAsAdministrator())
        GTEST_SKIP() << "the rule holds for the administrator only";
    EditBoth();
    ASSERT_TRUE(QDir().mkpath(BackupFolder()));
    const QByteArray folder = QFile::encodeName(BackupFolder());
    const struct {
        mode_t mode;
        uid_t owner;
        QString reason;
    } cases[] = {
        {0777, 0, QStringLiteral("В нее могут писать другие пользователи.")},
        {0755, 1234, QStringLiteral("Ее владелец не владелец карты.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason.toStdString());
        ASSERT_EQ(::chmod(folder.constData(), c.mode), 0);
        ASSERT_EQ(::chown(folder.constData(), c.owner, 0), 0);
        EXPECT_EQ(FailedSave(TSaveStep::Finished),
                  QStringLiteral("Папка резервных копий не годится для записи:\r\n%1\r\n%2"
                                 "\r\n\r\nИзменения не сохранены")
                      .arg(BackupFolder(), c.reason));
        EXPECT_EQ(QDir(BackupFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{});
        EXPECT_EQ(ReadBytes(ConfigFile()), PlantConfig());
    }
    // A folder the administrator makes belongs to the map's owner.
    ASSERT_TRUE(QDir(BackupFolder()).removeRecursively());
    ASSERT_EQ(::chown(QFile::encodeName(MapFile()).constData(), 1234, 0), 0);
    EXPECT_TRUE(Save({Moment(9), Moment(10)}));
    EXPECT_EQ(NativeInfo(BackupFolder(), false).Owner, 1234u);
}
#endif

} // namespace
