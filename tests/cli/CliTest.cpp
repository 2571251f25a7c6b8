// maptags-cli run as a process on copies of the demo plant: output, exit codes and the bytes it
// leaves on disk.
#include "FakeWindow.h"
#include "FileBytes.h"
#include "NodeLookup.h"
#include "workflows/EditingState.h"
#include "workflows/Workflows.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

struct TRun {
    int ExitCode = -1;
    QString Out;
    QString Err;
};

// A copy of the demo plant (windows-1251 map, UTF-8 opcclient.conf with the unused srv-old).
class CliTest : public ::testing::Test {
protected:
    CliTest() { Plant(FDir.path()); }

    static void Plant(const QString &root)
    {
        const QString examples = QStringLiteral(MAPTAGS_EXAMPLES_DIR "/settings/");
        for (const char *name : {"map.conf", "opcclient.conf"})
            WriteBytes(root + QStringLiteral("/settings/") + QLatin1String(name),
                       ReadBytes(examples + QLatin1String(name)));
    }

    QString Map() const { return FDir.path() + QStringLiteral("/settings/map.conf"); }
    QString Config() const { return FDir.path() + QStringLiteral("/settings/opcclient.conf"); }
    QString Backups() const { return FDir.path() + QStringLiteral("/settings/backup"); }
    QStringList BackupNames() const { return QDir(Backups()).entryList(QDir::Files, QDir::Name); }

    // The records of changes in the backup folder of the plant at root, each read whole; their
    // names follow the backups' rule.
    static QList<QByteArray> ChangeRecords(const QString &root)
    {
        const QDir backups(root + QStringLiteral("/settings/backup"));
        QList<QByteArray> records;
        const QRegularExpression name(QStringLiteral("^changes_zobrit\\d{12}(_\\d+)?\\.log$"));
        for (const QString &file : backups.entryList(QDir::Files, QDir::Name)) {
            if (file.startsWith(QStringLiteral("changes"))) {
                EXPECT_TRUE(name.match(file).hasMatch()) << file.toStdString();
                records.append(ReadBytes(backups.filePath(file)));
            }
        }
        return records;
    }

    // Runs maptags-cli with no standard input, as on a Russian desktop.
    static TRun Cli(const QStringList &arguments)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
        process.setProcessEnvironment(environment);
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(QStringLiteral(MAPTAGS_CLI), arguments);
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    QTemporaryDir FDir;
};

TEST_F(CliTest, ListPrintsTheTreeAsTextOrJson)
{
    const TRun text = Cli({QStringLiteral("list"), Map()});
    EXPECT_EQ(text.ExitCode, 0) << text.Err.toStdString();
    EXPECT_TRUE(text.Out.startsWith(QStringLiteral("DA\n  [10.0.12.7{...}]\n    IP-концентратор\n"
                                                   "      Порт1\n")))
        << text.Out.toStdString();
    EXPECT_TRUE(text.Out.contains(QStringLiteral("\n  [srv-south{...}]\n    ДВИЛ-7\n")));

    const TRun json = Cli({QStringLiteral("list"), QStringLiteral("--json"), Map()});
    EXPECT_EQ(json.ExitCode, 0);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json.Out.toUtf8(), &error);
    ASSERT_EQ(error.error, QJsonParseError::NoError) << json.Out.toStdString();
    const QJsonObject da = document.array().at(0).toObject();
    EXPECT_EQ(da[QStringLiteral("name")].toString(), QStringLiteral("DA"));
    const QJsonArray servers = da[QStringLiteral("children")].toArray();
    ASSERT_EQ(servers.size(), 3);
    EXPECT_EQ(servers[1].toObject()[QStringLiteral("name")].toString(),
              QStringLiteral("[srv-north{...}]"));
    // Nothing was written.
    EXPECT_FALSE(QFileInfo::exists(Backups()));
}

TEST_F(CliTest, CheckReportsWhatItFindsAndExitsOneForAnything)
{
    const TRun demo = Cli({QStringLiteral("check"), Map()});
    EXPECT_EQ(demo.ExitCode, 1);
    EXPECT_EQ(demo.Out, QStringLiteral("tags: 16\n"
                                       "servers registered but unused: srv-old\n"
                                       "servers used but not registered: none\n"
                                       "lines that look like tags but do not parse: none\n"));

    // srv-old gone, srv-south unregistered, one tag without a device.
    QByteArray config = ReadBytes(Config());
    config.replace("host=\"srv-old\"", "host=\"srv-north\"");
    config.replace("host=\"srv-south\"", "host=\"srv-west\"");
    WriteBytes(Config(), config);
    WriteBytes(Map(), ReadBytes(Map()) + "<Tag>DA.Broken</Tag>\r\n");
    const TRun found = Cli({QStringLiteral("check"), Map()});
    EXPECT_EQ(found.ExitCode, 1);
    EXPECT_EQ(found.Out, QStringLiteral("tags: 16\n"
                                        "servers registered but unused: srv-west\n"
                                        "servers used but not registered: srv-south\n"
                                        "lines that look like tags but do not parse: 34\n"
                                        "servers registered more than once: srv-north\n"));
}

TEST_F(CliTest, CheckOfACleanPlantExitsZero)
{
    // Without the entry of srv-old.
    QByteArray config = ReadBytes(Config());
    const qsizetype old = config.indexOf("<server host=\"srv-old\"");
    config.remove(old, config.indexOf("</server>", old) + 9 - old);
    WriteBytes(Config(), config);
    const TRun run = Cli({QStringLiteral("check"), Map()});
    EXPECT_EQ(run.ExitCode, 0) << run.Out.toStdString();
}

// Each edit through maptags-cli writes the bytes that the window's workflows write for it.
struct TEditCase {
    const char *Name;
    QStringList Arguments; // after the map
    QString LogLine;
    QString Counts; // the status line the edit prints after its log line
    // The same edit in process: the node to pick and the scripted answers.
    QStringList Node;
    std::optional<QString> NewName; // a rename; otherwise a move onto MoveTarget
    QStringList MoveTarget;
};

class CliEditTest : public CliTest, public ::testing::WithParamInterface<TEditCase> {};

TEST_P(CliEditTest, WritesWhatTheWindowWrites)
{
    const TEditCase &edit = GetParam();
    const TRun run = Cli(QStringList{QString::fromLatin1(edit.Name), Map()} + edit.Arguments);
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out, edit.LogLine + QStringLiteral("\n   ") + edit.Counts +
                           QStringLiteral("\nwritten: ") + Map() + u'\n' +
                           (edit.Name == std::string("rename-server")
                                ? QStringLiteral("written: ") + Config() + u'\n'
                                : QString()));
    EXPECT_EQ(BackupNames().size(), edit.Name == std::string("rename-server") ? 3 : 2);
    EXPECT_EQ(ChangeRecords(FDir.path()), QList<QByteArray>{edit.LogLine.toUtf8() + '\n'});

    // The window's way, on a second copy.
    QTemporaryDir other;
    Plant(other.path());
    TEditingState state;
    TFakeWindow window;
    window.BoxText = other.path() + QStringLiteral("/settings/map.conf");
    window.Answers = {TMsgResult::Cancel}; // keep srv-old
    RunLoad(state, window);
    TDeviceNode *node = NodeAt(state.Tree, edit.Node);
    ASSERT_NE(node, nullptr);
    if (edit.NewName) {
        window.Inputs = {*edit.NewName};
        RunRename(state, window, node);
    } else {
        window.Answers = {TMsgResult::Yes};
        RunMove(state, window, node, NodeAt(state.Tree, edit.MoveTarget));
    }
    window.Answers = {TMsgResult::OK};
    RunClose(state, window);
    EXPECT_EQ(window.Log.last(), edit.LogLine);
    EXPECT_EQ(ReadBytes(Map()), ReadBytes(window.BoxText));
    EXPECT_EQ(ReadBytes(Config()),
              ReadBytes(other.path() + QStringLiteral("/settings/opcclient.conf")));
    EXPECT_EQ(ChangeRecords(FDir.path()), ChangeRecords(other.path()));
}

INSTANTIATE_TEST_SUITE_P(
    Edits, CliEditTest,
    ::testing::Values(
        TEditCase{"rename-server",
                  {QStringLiteral("srv-north"), QStringLiteral("srv-east")},
                  QStringLiteral("1. [srv-north{...}] --> [srv-east{...}]"),
                  QStringLiteral("Изменено строк карты: 9, записей opcclient.conf: 1"),
                  {QStringLiteral("[srv-north{...}]")},
                  QStringLiteral("srv-east"),
                  {}},
        TEditCase{"rename-device",
                  {QStringLiteral("[srv-north{...}].Пульт1.Линия2"), QStringLiteral("Линия 2")},
                  QStringLiteral("1. DA.[srv-north{...}].Пульт1.Линия2. --> "
                                 "DA.[srv-north{...}].Пульт1.Линия 2."),
                  QStringLiteral("Изменено строк карты: 2"),
                  {QStringLiteral("[srv-north{...}]"), QStringLiteral("Пульт1"),
                   QStringLiteral("Линия2")},
                  QStringLiteral("Линия 2"),
                  {}},
        TEditCase{"move-device",
                  {QStringLiteral("[srv-north{...}].ДВИЛ-3"), QStringLiteral("srv-south")},
                  QStringLiteral("1. DA.[srv-north{...}].ДВИЛ-3 --> DA.[srv-south{...}].ДВИЛ-3"),
                  QStringLiteral("Изменено строк карты: 3"),
                  {QStringLiteral("[srv-north{...}]"), QStringLiteral("ДВИЛ-3")},
                  std::nullopt,
                  {QStringLiteral("[srv-south{...}]")}}),
    [](const auto &info) {
        QString name = QString::fromLatin1(info.param.Name);
        return name.remove(u'-').toStdString();
    });

TEST_F(CliTest, RemoveUnusedServersDeletesTheirEntries)
{
    const QByteArray map = ReadBytes(Map());
    const TRun run = Cli({QStringLiteral("remove-unused-servers"), Map()});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(
        run.Out,
        QStringLiteral(
            "1. Удален OPC-сервер: srv-old\n   Изменено записей opcclient.conf: 1\nwritten: ") +
            Config() + u'\n');
    EXPECT_FALSE(ReadBytes(Config()).contains("srv-old"));
    EXPECT_EQ(ReadBytes(Map()), map);
    EXPECT_EQ(ChangeRecords(FDir.path()),
              QList<QByteArray>{QStringLiteral("1. Удален OPC-сервер: srv-old\n").toUtf8()});

    const TRun again = Cli({QStringLiteral("remove-unused-servers"), Map()});
    EXPECT_EQ(again.ExitCode, 1);
    EXPECT_EQ(again.Err,
              QStringLiteral("maptags-cli: remove-unused-servers: no unused servers to remove\n"));
}

TEST_F(CliTest, DryRunReportsAndWritesNothing)
{
    const QByteArray map = ReadBytes(Map());
    const QByteArray config = ReadBytes(Config());
    const TRun run = Cli({QStringLiteral("--dry-run"), QStringLiteral("rename-server"), Map(),
                          QStringLiteral("srv-north"), QStringLiteral("srv-east")});
    EXPECT_EQ(run.ExitCode, 0);
    EXPECT_EQ(run.Out, QStringLiteral("1. [srv-north{...}] --> [srv-east{...}]\n"
                                      "   Изменено строк карты: 9, записей opcclient.conf: 1\n"
                                      "dry run: nothing written\n"));
    EXPECT_EQ(ReadBytes(Map()), map);
    EXPECT_EQ(ReadBytes(Config()), config);
    EXPECT_FALSE(QFileInfo::exists(Backups()));
}

TEST_F(CliTest, RefusalsAndMissesWriteNothing)
{
    const QByteArray map = ReadBytes(Map());
    const struct {
        QStringList Arguments;
        QString Err;
    } cases[] = {
        {{QStringLiteral("rename-device"), Map(), QStringLiteral("[srv-north{...}].Пульт1"),
          QStringLiteral("Пульт{2}")},
         QStringLiteral("Недопустимый символ. Имя не может содержать символы [ ] { }\n")},
        {{QStringLiteral("rename-device"), Map(), QStringLiteral("[srv-north{...}].Пульт1"),
          QStringLiteral("Пульт10")},
         QStringLiteral("Повтор. Введенное значение уже используется\n")},
        {{QStringLiteral("move-device"), Map(), QStringLiteral("[srv-north{...}].Пульт1"),
          QStringLiteral("srv-south")},
         QStringLiteral("В OPC-сервере \n[srv-south{...}]\nуже присутствует устройство с именем\n"
                        "Пульт1\n\nЕсли вы не хотите, чтобы после переноса устройства были "
                        "объединены,\nнеобходимо предварительно изменить имя переносимого "
                        "устройства.\n\nВыполнить перенос и склейку ?\n"
                        "maptags-cli: refused: a merge needs --merge\n")},
        {{QStringLiteral("rename-device"), Map(), QStringLiteral("[srv-north{...}].Нет"),
          QStringLiteral("X")},
         QStringLiteral("maptags-cli: rename-device: no device [srv-north{...}].Нет on the map\n")},
        {{QStringLiteral("move-device"), Map(), QStringLiteral("[srv-north{...}].Пульт1"),
          QStringLiteral("srv-nowhere")},
         QStringLiteral("maptags-cli: move-device: no server srv-nowhere on the map\n")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Arguments.join(u' ').toStdString());
        const TRun run = Cli(c.Arguments);
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Err, c.Err);
        EXPECT_EQ(ReadBytes(Map()), map);
        EXPECT_FALSE(QFileInfo::exists(Backups()));
    }
}

TEST_F(CliTest, MergeWithTheFlagMergesTheDevices)
{
    const TRun run = Cli({QStringLiteral("--merge"), QStringLiteral("move-device"), Map(),
                          QStringLiteral("[srv-north{...}].Пульт1"), QStringLiteral("srv-south")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const TRun list = Cli({QStringLiteral("list"), Map()});
    EXPECT_FALSE(list.Out.contains(QStringLiteral("[srv-north{...}]\n    ДВИЛ-3\n    Пульт1\n")));
    EXPECT_TRUE(list.Out.contains(QStringLiteral("    Пульт1\n      Ввод\n")))
        << list.Out.toStdString();
}

TEST_F(CliTest, AScriptReadsAndWritesTheMapOnce)
{
    const QString script = FDir.path() + QStringLiteral("/edits.txt");
    WriteBytes(script, "# renames for the north\n"
                       "rename-server srv-north srv-east\n"
                       "\n"
                       "move-device \"[srv-east{...}].ДВИЛ-3\" srv-south\n"
                       "rename-device \"[srv-south{...}].ДВИЛ-3\" \"ДВИЛ 3\"\n");
    const TRun run = Cli({QStringLiteral("--script"), script, Map()});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    EXPECT_EQ(run.Out,
              QStringLiteral("1. [srv-north{...}] --> [srv-east{...}]\n"
                             "   Изменено строк карты: 9, записей opcclient.conf: 1\n"
                             "2. DA.[srv-east{...}].ДВИЛ-3 --> DA.[srv-south{...}].ДВИЛ-3\n"
                             "   Изменено строк карты: 3\n"
                             "3. DA.[srv-south{...}].ДВИЛ-3. --> DA.[srv-south{...}].ДВИЛ 3.\n"
                             "   Изменено строк карты: 3\n"
                             "written: ") +
                  Map() + QStringLiteral("\nwritten: ") + Config() + u'\n');
    // One backup of each file and one record of the changes: the map was written once.
    EXPECT_EQ(BackupNames().size(), 3);
    EXPECT_EQ(ChangeRecords(FDir.path()),
              QList<QByteArray>{
                  QStringLiteral("1. [srv-north{...}] --> [srv-east{...}]\n"
                                 "2. DA.[srv-east{...}].ДВИЛ-3 --> DA.[srv-south{...}].ДВИЛ-3\n"
                                 "3. DA.[srv-south{...}].ДВИЛ-3. --> DA.[srv-south{...}].ДВИЛ 3.\n")
                      .toUtf8()});
    const TRun list = Cli({QStringLiteral("list"), Map()});
    EXPECT_TRUE(list.Out.contains(QStringLiteral("  [srv-south{...}]\n    ДВИЛ 3\n")))
        << list.Out.toStdString();

    // A refused line leaves every file as it was.
    const QByteArray map = ReadBytes(Map());
    WriteBytes(script, "rename-server srv-east srv-west\nrename-device \"[srv-west{...}].Пульт1\" "
                       "\"\"\n");
    const TRun refused = Cli({QStringLiteral("--script"), script, Map()});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_EQ(ReadBytes(Map()), map);
    EXPECT_EQ(BackupNames().size(), 3);
}

TEST_F(CliTest, UsageAndFileErrors)
{
    const struct {
        QStringList Arguments;
        int ExitCode;
        QString ErrStart;
    } cases[] = {
        {{}, 2, QStringLiteral("maptags-cli: a command and a map are needed\nUsage: ")},
        {{QStringLiteral("frobnicate"), QStringLiteral("map.conf")},
         2,
         QStringLiteral("maptags-cli: frobnicate: unknown command \"frobnicate\"\n")},
        {{QStringLiteral("rename-server"), QStringLiteral("map.conf"), QStringLiteral("a")},
         2,
         QStringLiteral("maptags-cli: rename-server: rename-server takes 2 argument(s) after the "
                        "map, not 1\n")},
        {{QStringLiteral("--bogus"), QStringLiteral("list"), QStringLiteral("map.conf")},
         2,
         QStringLiteral("maptags-cli: Unknown option 'bogus'.\n")},
        {{QStringLiteral("list"), QStringLiteral("/nonexistent/map.conf")},
         3,
         QStringLiteral("Не найден файл:\n/nonexistent/opcclient.conf\n")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Arguments.join(u' ').toStdString());
        const TRun run = Cli(c.Arguments);
        EXPECT_EQ(run.ExitCode, c.ExitCode);
        EXPECT_TRUE(run.Err.startsWith(c.ErrStart)) << run.Err.toStdString();
    }
}

} // namespace
