// maptags-cli run as a process on copies of the demo plant: output, exit codes and the bytes it
// leaves on disk.
#include "Cp1251.h"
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

// The system's own words for a missing file, as Qt reports them (Windows' in its user's language).
#ifdef _WIN32
const QString MissingFileReason = QStringLiteral("Файл не найден.");
#else
// Compared as part of a whole error line in the usage test, so it has to match to the character.
const QString MissingFileReason = QStringLiteral("No such file or directory");
#endif

struct TRun {
    // -1 stands for a process that crashed; the tests expect codes from 0 to 3.
    int ExitCode = -1;
    QString Out;
    QString Err;
};

// A copy of the demo plant (windows-1251 map, UTF-8 opcclient.conf with the unused srv-old).
class CliTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for each test, so a test may change or spoil its plant
    // without a trace in the next.
    CliTest() { Plant(FDir.path()); }

    // Static and given a root, so that a test can lay out a second, equal plant and compare the
    // two after different ways of editing. It makes no folder itself and counts on WriteBytes for
    // root/settings.
    static void Plant(const QString &root)
    {
        const QString examples = QStringLiteral(MAPTAGS_EXAMPLES_DIR "/settings/");
        for (const char *name : {"map.conf", "opcclient.conf"})
            WriteBytes(root + QStringLiteral("/settings/") + QLatin1String(name),
                       ReadBytes(examples + QLatin1String(name)));
    }

    QString Map() const { return FDir.path() + QStringLiteral("/settings/map.conf"); }
    // A path as the program shows it: with the system's own separators.
    static QString Shown(const QString &path) { return QDir::toNativeSeparators(path); }
    // Commands are given the map alone; the program takes the opcclient.conf that lies beside it.
    QString Config() const { return FDir.path() + QStringLiteral("/settings/opcclient.conf"); }
    // Does not exist in a fresh plant. A run that saves creates it, so the tests take its absence
    // as the sign that nothing was written.
    QString Backups() const { return FDir.path() + QStringLiteral("/settings/backup"); }
    // Holds the backups and the records of changes together: a save of one file leaves 2 names, a
    // save of both files 3. Hidden files are not listed, and a folder that does not exist gives an
    // empty list.
    QStringList BackupNames() const { return QDir(Backups()).entryList(QDir::Files, QDir::Name); }

    // The records of changes in the backup folder of the plant at root, each read whole; their
    // names follow the backups' rule.
    static QList<QByteArray> ChangeRecords(const QString &root)
    {
        const QDir backups(root + QStringLiteral("/settings/backup"));
        QList<QByteArray> records;
        const QRegularExpression name(QStringLiteral("^changes_zobrit\\d{12}(_\\d+)?\\.log$"));
        // Sorted by name, so the records of one plant come in a steady order.
        for (const QString &file : backups.entryList(QDir::Files, QDir::Name)) {
            // The loose prefix picks the file and the strict pattern then judges it. Filtering by
            // the pattern alone would pass over a misnamed record in silence.
            if (file.startsWith(QStringLiteral("changes"))) {
                EXPECT_TRUE(name.match(file).hasMatch()) << file.toStdString();
                // A misnamed record is still returned, so its text is compared as well.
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
        // LC_ALL outranks LANG and the other LC_ variables, so the Russian messages expected below
        // do not depend on the settings of the machine that runs the tests.
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
        process.setProcessEnvironment(environment);
        // A command that reads standard input meets its end at once. With QProcess's default pipe,
        // left open, it would wait until the timeout.
        process.setStandardInputFile(QProcess::nullDevice());
        process.start(QStringLiteral(MAPTAGS_CLI), arguments);
        // Not ASSERT, which can't be used in a function that returns a value; the test goes on
        // with whatever the process printed.
        EXPECT_TRUE(process.waitForFinished(60000)) << process.errorString().toStdString();
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()),
                QString::fromUtf8(process.readAllStandardError())};
    }

    // Makes each edit ({command, device, new name or server}) alone on a plant of its own, one
    // command at a time, then all of them as one script on this plant's map: the script must
    // print each edit's log line, numbered as the script's edit, and its counts, and write the
    // same map.
    void ExpectScriptWritesWhatEachEditWrites(const QList<QStringList> &edits)
    {
        // Inside the temporary folder, so it is removed with it, but outside settings, so the
        // plant under test does not see it.
        const QString alone = FDir.path() + QStringLiteral("/alone");
        Plant(alone);
        QString expected;
        QByteArray script;
        // The edits pile up on the one plant: each command starts from the map the one before it
        // saved, just as a line of the script starts from the lines above it. An edit may
        // therefore name what an earlier one created.
        for (qsizetype i = 0; i < edits.size(); ++i) {
            const TRun run = Cli({edits[i][0], alone + QStringLiteral("/settings/map.conf"),
                                  edits[i][1], edits[i][2]});
            // Leaves only this helper. A caller that goes on afterwards has to ask HasFatalFailure
            // first.
            ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
            const QStringList lines = run.Out.split(u'\n');
            // Each single command numbers its edit 1. mid(1) drops that digit and the script's
            // number takes its place: for the third edit "1. DA.a --> DA.b" becomes "3. DA.a -->
            // DA.b".
            expected += QString::number(i + 1) + lines[0].mid(1) + u'\n' + lines[1] + u'\n';
            // Both arguments are quoted because names may hold spaces, as in "Пульт 1"; a name
            // with a quote in it would need more than this. The three values are filled in by one
            // call, so a % inside a name is not taken for a placeholder.
            script += QStringLiteral("%1 \"%2\" \"%3\"\n")
                          .arg(edits[i][0], edits[i][1], edits[i][2])
                          .toUtf8();
        }
        const QString scriptFile = FDir.path() + QStringLiteral("/edits.txt");
        WriteBytes(scriptFile, script);
        const TRun run = Cli({QStringLiteral("--script"), scriptFile, Map()});
        ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        // Only the map may be listed as written, so this helper suits edits of devices; an edit
        // that changes opcclient.conf as well would print a second line here.
        EXPECT_EQ(run.Out, expected + QStringLiteral("written: ") + Shown(Map()) + u'\n');
        EXPECT_EQ(ReadBytes(Map()), ReadBytes(alone + QStringLiteral("/settings/map.conf")));
    }

    // Deletes the folder with all plants and scripts in it when the fixture is destroyed.
    QTemporaryDir FDir;
};

TEST_F(CliTest, ListPrintsTheTreeAsTextOrJson)
{
    const TRun text = Cli({QStringLiteral("list"), Map()});
    EXPECT_EQ(text.ExitCode, 0) << text.Err.toStdString();
    // Each level is indented by two more spaces: protocol, server, device, sub-device.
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
    // srv-old is not among the three: it stands only in opcclient.conf, and the tree is made from
    // the tags of the map.
    ASSERT_EQ(servers.size(), 3);
    EXPECT_EQ(servers[1].toObject()[QStringLiteral("name")].toString(),
              QStringLiteral("[srv-north{...}]"));
    // Nothing was written.
    EXPECT_FALSE(QFileInfo::exists(Backups()));
}

// The lines a rename would change, under every class identifier, as text and as JSON.
TEST_F(CliTest, RefsPrintsTheLinesARenameWouldChange)
{
    const QStringList lines = FromCp1251(ReadBytes(Map())).split(QStringLiteral("\r\n"));
    const TRun text =
        Cli({QStringLiteral("refs"), Map(), QStringLiteral("[srv-south{...}].ДВИЛ-7")});
    EXPECT_EQ(text.ExitCode, 0) << text.Err.toStdString();
    EXPECT_EQ(text.Out,
              QStringLiteral("24: ") + lines[23] + QStringLiteral("\n25: ") + lines[24] + u'\n');

    // A server alone as the path takes in the lines of all its devices, 22 to 25; its device
    // ДВИЛ-7 above has only 24 and 25.
    const TRun json =
        Cli({QStringLiteral("refs"), QStringLiteral("--json"), Map(), QStringLiteral("srv-south")});
    EXPECT_EQ(json.ExitCode, 0);
    const QJsonArray found = QJsonDocument::fromJson(json.Out.toUtf8()).array();
    ASSERT_EQ(found.size(), 4) << json.Out.toStdString();
    // Compares the whole object, so a further key beside line and text would fail.
    EXPECT_EQ(found[0].toObject(),
              (QJsonObject{{QStringLiteral("line"), 22}, {QStringLiteral("text"), lines[21]}}));
    EXPECT_EQ(found[3].toObject()[QStringLiteral("line")].toInt(), 25);

    // A path that matches nothing is a failure with its own message, not an empty list with exit
    // code 0.
    const TRun none = Cli({QStringLiteral("refs"), Map(), QStringLiteral("srv-nowhere")});
    EXPECT_EQ(none.ExitCode, 1);
    EXPECT_EQ(none.Out, QString());
    EXPECT_EQ(none.Err, QStringLiteral("maptags-cli: refs: no node srv-nowhere on the map\n"));
    EXPECT_FALSE(QFileInfo::exists(Backups()));
}

TEST_F(CliTest, CheckReportsWhatItFindsAndExitsOneForAnything)
{
    // The demo plant itself has one finding, the unused srv-old, and that is enough for exit code
    // 1.
    const TRun demo = Cli({QStringLiteral("check"), Map()});
    EXPECT_EQ(demo.ExitCode, 1);
    EXPECT_EQ(demo.Out, QStringLiteral("tags: 16\n"
                                       "servers registered but unused: srv-old\n"
                                       "servers used but not registered: none\n"
                                       "lines that look like tags but do not parse: none\n"));

    // srv-old gone, srv-south unregistered, one tag without a device.
    QByteArray config = ReadBytes(Config());
    // srv-north is now registered twice, and no entry is left that the map does not use until the
    // next replacement.
    config.replace("host=\"srv-old\"", "host=\"srv-north\"");
    // One change makes two findings: srv-south is used by the map but no longer registered, and
    // srv-west is registered but unused.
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

TEST_F(CliTest, CheckPrintsAListOfManyServersOnOneLine)
{
    // More text than the report prints at once, in Cyrillic (two bytes a character).
    QByteArray entries;
    // srv-old comes first: its entry stands before the place where the new ones are inserted.
    QString expected = QStringLiteral("servers registered but unused: srv-old");
    for (int i = 0; i < 3000; ++i) {
        // Padded to four digits, 7 becoming 0007, so the order of the text and the order of the
        // numbers are the same.
        const QString host = QStringLiteral("сервер-диспетчерской-%1").arg(i, 4, 10, QChar(u'0'));
        entries += "    <server host=\"" + host.toUtf8() + "\"/>\n";
        expected += QStringLiteral(", ") + host;
    }
    QByteArray config = ReadBytes(Config());
    // Just before the closing tag, so the new entries follow those already there.
    config.insert(config.indexOf("  </opc_da_server_list>"), entries);
    WriteBytes(Config(), config);
    const TRun run = Cli({QStringLiteral("check"), Map()});
    EXPECT_EQ(run.ExitCode, 1);
    // The report's second line must hold all 3001 names; a break anywhere inside the list would
    // cut it short. value gives an empty string instead of failing when there is no such line.
    EXPECT_EQ(run.Out.split(u'\n').value(1), expected);
}

TEST_F(CliTest, CheckOfACleanPlantExitsZero)
{
    // Without the entry of srv-old.
    QByteArray config = ReadBytes(Config());
    const qsizetype old = config.indexOf("<server host=\"srv-old\"");
    // Removes from the start of the entry to the end of its closing tag. The search for </server>
    // starts at old, so it can't find the end of an earlier entry; 9 is the length of </server>,
    // and subtracting old turns the end position into a length.
    config.remove(old, config.indexOf("</server>", old) + 9 - old);
    WriteBytes(Config(), config);
    const TRun run = Cli({QStringLiteral("check"), Map()});
    // The counterpart of the demo report: with the entry of srv-old gone no finding is left, and
    // only then is the exit code 0.
    EXPECT_EQ(run.ExitCode, 0) << run.Out.toStdString();
}

// Each edit through maptags-cli writes the bytes that the window's workflows write for it.
struct TEditCase {
    // The command as typed. The test also compares it with rename-server to tell whether
    // opcclient.conf is written, and the name of the test is made from it.
    const char *Name;
    QStringList Arguments; // after the map
    // Expected in three places: on standard output, in the record of changes and as the last entry
    // in the window's log.
    QString LogLine;
    QString Counts; // the status line the edit prints after its log line
    // The same edit in process: the node to pick and the scripted answers.
    QStringList Node;
    // Decides which workflow the in-process half runs, so it must agree with the command in Name.
    std::optional<QString> NewName; // a rename; otherwise a move onto MoveTarget
    QStringList MoveTarget;
};

// Adds the parameter to the plain fixture, so these tests share Plant, Cli and the paths with the
// others.
class CliEditTest : public CliTest, public ::testing::WithParamInterface<TEditCase> {};

// The command line edits the fixture's plant; the workflows the window uses edit a second one in
// this process, driven by scripted answers. Both maps, both opcclient.conf files and both records
// of changes must then be equal.
TEST_P(CliEditTest, WritesWhatTheWindowWrites)
{
    const TEditCase &edit = GetParam();
    // The map goes between the command and its arguments, as in rename-server MAP srv-north
    // srv-east.
    const TRun run = Cli(QStringList{QString::fromLatin1(edit.Name), Map()} + edit.Arguments);
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // The log line, the counts indented by three spaces, then one line for each file written. Only
    // a rename of a server touches opcclient.conf, so only it lists a second file.
    EXPECT_EQ(run.Out, edit.LogLine + QStringLiteral("\n   ") + edit.Counts +
                           QStringLiteral("\nwritten: ") + Shown(Map()) + u'\n' +
                           (edit.Name == std::string("rename-server")
                                ? QStringLiteral("written: ") + Shown(Config()) + u'\n'
                                : QString()));
    // A backup of each file written and one record of changes: 3 for rename-server, 2 for edits of
    // the map alone.
    EXPECT_EQ(BackupNames().size(), edit.Name == std::string("rename-server") ? 3 : 2);
    // The record keeps the log line without the counts.
    EXPECT_EQ(ChangeRecords(FDir.path()), QList<QByteArray>{edit.LogLine.toUtf8() + '\n'});

    // The window's way, on a second copy.
    QTemporaryDir other;
    Plant(other.path());
    TEditingState state;
    TFakeWindow window;
    // The map's path goes in before RunLoad, which is given no path of its own. It is read again
    // at the end to find the file to compare.
    window.BoxText = other.path() + QStringLiteral("/settings/map.conf");
    window.Answers = {TMsgResult::Cancel}; // keep srv-old
    RunLoad(state, window);
    TDeviceNode *node = NodeAt(state.Tree, edit.Node);
    // Fatal, since the workflows below are handed this node.
    ASSERT_NE(node, nullptr);
    if (edit.NewName) {
        // The new name is scripted before RunRename runs, as nobody is there to type it.
        window.Inputs = {*edit.NewName};
        RunRename(state, window, node);
    } else {
        window.Answers = {TMsgResult::Yes};
        RunMove(state, window, node, NodeAt(state.Tree, edit.MoveTarget));
    }
    // The answers are set afresh for each step; this one is for closing. The files are compared
    // only after RunClose, when the window's side has finished.
    window.Answers = {TMsgResult::OK};
    RunClose(state, window);
    EXPECT_EQ(window.Log.last(), edit.LogLine);
    EXPECT_EQ(ReadBytes(Map()), ReadBytes(window.BoxText));
    EXPECT_EQ(ReadBytes(Config()),
              ReadBytes(other.path() + QStringLiteral("/settings/opcclient.conf")));
    // Compares what the records say, not their file names, whose digits may differ between the two
    // runs.
    EXPECT_EQ(ChangeRecords(FDir.path()), ChangeRecords(other.path()));
}

// The arguments drive maptags-cli, while the node, the new name and the target drive the
// workflows. Each case therefore states one edit twice, and the two statements have to be changed
// together.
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
        // GoogleTest allows no hyphen in a test name: rename-server becomes renameserver.
        QString name = QString::fromLatin1(info.param.Name);
        return name.remove(u'-').toStdString();
    });

TEST_F(CliTest, RemoveUnusedServersDeletesTheirEntries)
{
    const QByteArray map = ReadBytes(Map());
    const TRun run = Cli({QStringLiteral("remove-unused-servers"), Map()});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // Only opcclient.conf is listed as written, as no line of the map names an unused server. The
    // counts leave out the lines of the map for the same reason.
    EXPECT_EQ(
        run.Out,
        QStringLiteral(
            "1. Удален OPC-сервер: srv-old\n   Изменено записей opcclient.conf: 1\nwritten: ") +
            Shown(Config()) + u'\n');
    EXPECT_FALSE(ReadBytes(Config()).contains("srv-old"));
    // Byte for byte the old map: a save that touches only opcclient.conf must not write the map
    // anew.
    EXPECT_EQ(ReadBytes(Map()), map);
    EXPECT_EQ(ChangeRecords(FDir.path()),
              QList<QByteArray>{QStringLiteral("1. Удален OPC-сервер: srv-old\n").toUtf8()});

    // The first run left nothing to remove. An edit that changes nothing counts as a failure, so
    // the second exits with 1 instead of reporting an empty success.
    const TRun again = Cli({QStringLiteral("remove-unused-servers"), Map()});
    EXPECT_EQ(again.ExitCode, 1);
    EXPECT_EQ(again.Err,
              QStringLiteral("maptags-cli: remove-unused-servers: no unused servers to remove\n"
                             "maptags-cli: no file was written\n"));
}

TEST_F(CliTest, DryRunReportsAndWritesNothing)
{
    const QByteArray map = ReadBytes(Map());
    const QByteArray config = ReadBytes(Config());
    const TRun run = Cli({QStringLiteral("--dry-run"), QStringLiteral("rename-server"), Map(),
                          QStringLiteral("srv-north"), QStringLiteral("srv-east")});
    EXPECT_EQ(run.ExitCode, 0);
    // The same log line and counts as the real rename in CliEditTest; only the last line differs,
    // standing where the written files would be listed.
    EXPECT_EQ(run.Out, QStringLiteral("1. [srv-north{...}] --> [srv-east{...}]\n"
                                      "   Изменено строк карты: 9, записей opcclient.conf: 1\n"
                                      "dry run: no file was written\n"));
    EXPECT_EQ(ReadBytes(Map()), map);
    EXPECT_EQ(ReadBytes(Config()), config);
    // Backups are left out as well: a dry run does not even create their folder.
    EXPECT_FALSE(QFileInfo::exists(Backups()));
}

TEST_F(CliTest, RefusalsAndMissesWriteNothing)
{
    const QByteArray map = ReadBytes(Map());
    // Err holds only the middle of the message. The loop adds the program's name before it and the
    // line saying that no file was written after it.
    const struct {
        QStringList Arguments;
        QString Err;
    } cases[] = {
        {{QStringLiteral("rename-device"), Map(), QStringLiteral("[srv-north{...}].Пульт1"),
          QStringLiteral("Пульт{2}")},
         QStringLiteral("rename-device: \"Недопустимый символ. Имя не может содержать символы "
                        "[ ] { }\"")},
        {{QStringLiteral("rename-device"), Map(), QStringLiteral("[srv-north{...}].Пульт1"),
          QStringLiteral("Пульт10")},
         QStringLiteral("rename-device: \"Повтор. Введенное значение уже используется\"")},
        // The question only the window asks is not printed: the option that decides it is named.
        {{QStringLiteral("move-device"), Map(), QStringLiteral("[srv-north{...}].Пульт1"),
          QStringLiteral("srv-south")},
         QStringLiteral("move-device: the server [srv-south{...}] already has a device Пульт1: "
                        "only --merge moves it there, merging the two")},
        {{QStringLiteral("rename-server"), Map(), QStringLiteral("srv-north"),
          QStringLiteral("srv-south")},
         QStringLiteral("rename-server: the map already names a server srv-south: only --merge "
                        "renames onto it, merging the two")},
        {{QStringLiteral("rename-device"), Map(), QStringLiteral("[srv-north{...}].Нет"),
          QStringLiteral("X")},
         QStringLiteral("rename-device: no device [srv-north{...}].Нет on the map")},
        {{QStringLiteral("move-device"), Map(), QStringLiteral("[srv-north{...}].Пульт1"),
          QStringLiteral("srv-nowhere")},
         QStringLiteral("move-device: no server srv-nowhere on the map")},
        {{QStringLiteral("rename-device"), Map(), QStringLiteral("[srv-north{...}].Пульт1"),
          QStringLiteral("Пульт1")},
         QStringLiteral("rename-device: nothing changed")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Arguments.join(u' ').toStdString());
        const TRun run = Cli(c.Arguments);
        // 1 is for an edit that was understood but refused, found no target or changed nothing; 2
        // and 3, for usage and file errors, are in the usage test.
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Out, QString());
        EXPECT_EQ(run.Err, QStringLiteral("maptags-cli: ") + c.Err +
                               QStringLiteral("\nmaptags-cli: no file was written\n"));
        // Every case has to leave the map alone, as the next one starts from the same plant.
        EXPECT_EQ(ReadBytes(Map()), map);
        EXPECT_FALSE(QFileInfo::exists(Backups()));
    }
}

TEST_F(CliTest, MergeWithTheFlagMergesTheDevices)
{
    // srv-south already has a device Пульт1, so without --merge this very move is refused, as the
    // test above shows.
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
    // The comment and the empty line are skipped and take no number in the log. Each edit uses the
    // names the earlier ones left: srv-east exists only after the first, and ДВИЛ-3 is on
    // srv-south only after the second.
    WriteBytes(script, "# renames for the north\n"
                       "rename-server srv-north srv-east\n"
                       "\n"
                       "move-device \"[srv-east{...}].ДВИЛ-3\" srv-south\n"
                       "rename-device \"[srv-south{...}].ДВИЛ-3\" \"ДВИЛ 3\"\n");
    const TRun run = Cli({QStringLiteral("--script"), script, Map()});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // Each edit reports its own counts, but the written files are listed once, after the last
    // edit.
    EXPECT_EQ(run.Out,
              QStringLiteral("1. [srv-north{...}] --> [srv-east{...}]\n"
                             "   Изменено строк карты: 9, записей opcclient.conf: 1\n"
                             "2. DA.[srv-east{...}].ДВИЛ-3 --> DA.[srv-south{...}].ДВИЛ-3\n"
                             "   Изменено строк карты: 3\n"
                             "3. DA.[srv-south{...}].ДВИЛ-3. --> DA.[srv-south{...}].ДВИЛ 3.\n"
                             "   Изменено строк карты: 3\n"
                             "written: ") +
                  Shown(Map()) + QStringLiteral("\nwritten: ") + Shown(Config()) + u'\n');
    // One backup of each file and one record of the changes: the map was written once.
    EXPECT_EQ(BackupNames().size(), 3);
    // All three log lines go into a single record, without their counts.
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
    // The first edit is valid and the second gives an empty name, so the test shows that a good
    // line before a refused one is not saved either.
    WriteBytes(script, "rename-server srv-east srv-west\nrename-device \"[srv-west{...}].Пульт1\" "
                       "\"\"\n");
    const TRun refused = Cli({QStringLiteral("--script"), script, Map()});
    EXPECT_EQ(refused.ExitCode, 1);
    // The first line's report is not printed as if done: only the failing line and the outcome.
    EXPECT_EQ(refused.Out, QString());
    // The message names the line of the script, so that the edit can be found in a long one.
    EXPECT_EQ(refused.Err,
              QStringLiteral("maptags-cli: script line 2: rename-device: \"Пустое имя. Введите "
                             "новое значение\"\nmaptags-cli: no file was written\n"));
    EXPECT_EQ(ReadBytes(Map()), map);
    // Still the three files of the first run: the refused script added no backup and no record.
    EXPECT_EQ(BackupNames().size(), 3);
}

// A script's device renames are made together, in one pass over the map: what it writes and
// reports is what the same renames write one command at a time, including a rename below one
// already taken (made alone in turn) and names that other renames of the script just freed.
TEST_F(CliTest, AScriptsRenamesWriteWhatOneCommandAtATimeWrites)
{
    const QString rename = QStringLiteral("rename-device");
    // The order matters. Пульт1 becomes "Пульт 1", which frees its name for Пульт10 in the second
    // edit. The fourth finds Линия2 under the new name "Пульт 1", so it works only after the
    // first. The others touch different servers.
    ExpectScriptWritesWhatEachEditWrites({
        {rename, QStringLiteral("[srv-north{...}].Пульт1"), QStringLiteral("Пульт 1")},
        {rename, QStringLiteral("[srv-north{...}].Пульт10"), QStringLiteral("Пульт1")},
        {rename, QStringLiteral("[srv-south{...}].Пульт1.Ввод"), QStringLiteral("Ввод.А")},
        {rename, QStringLiteral("[srv-north{...}].Пульт 1.Линия2"), QStringLiteral("Л2")},
        {rename, QStringLiteral("[10.0.12.7{...}].IP-концентратор"), QStringLiteral("IPC")},
    });
    // A failed ASSERT in the helper returns from the helper only. Without this check the rest
    // would run on a map in some unknown state and add misleading failures.
    if (HasFatalFailure())
        return;
    const QString scriptFile = FDir.path() + QStringLiteral("/edits.txt");

    // A refusal after renames taken together names its own line; nothing is written.
    const QByteArray map = ReadBytes(Map());
    // Builds on the script just run: srv-north now has both "Пульт 1", once Пульт1, and Пульт1,
    // once Пульт10. The first line is a valid rename; the second asks for a name that is taken.
    WriteBytes(scriptFile, "rename-device \"[srv-north{...}].ДВИЛ-3\" Д3\n"
                           "rename-device \"[srv-north{...}].Пульт1\" \"Пульт 1\"\n");
    const TRun refused = Cli({QStringLiteral("--script"), scriptFile, Map()});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_EQ(refused.Out, QString());
    EXPECT_EQ(refused.Err, QStringLiteral("maptags-cli: script line 2: rename-device: \"Повтор. "
                                          "Введенное значение уже используется\"\n"
                                          "maptags-cli: no file was written\n"));
    // The valid rename of ДВИЛ-3 was dropped along with the refused line.
    EXPECT_EQ(ReadBytes(Map()), map);
}

// A script's device moves are made together with its renames, in one pass over the map: what it
// writes and reports is what the same edits write one command at a time, including a device moved
// back (a batch of its own), a device renamed after its move and the move of a server's last
// device, which RunMove makes alone because the server goes with it.
TEST_F(CliTest, AScriptsMovesAndRenamesWriteWhatOneCommandAtATimeWrites)
{
    // ДВИЛ-3 goes to srv-south and back, so the third edit depends on the first. ДВИЛ-7 is moved
    // to srv-north and then renamed there, under the path the move gave it. IP-концентратор is the
    // last device of 10.0.12.7. The target server is written both as srv-north and as
    // [srv-north{...}], and both forms have to work.
    ExpectScriptWritesWhatEachEditWrites({
        {QStringLiteral("move-device"), QStringLiteral("[srv-north{...}].ДВИЛ-3"),
         QStringLiteral("srv-south")},
        {QStringLiteral("rename-device"), QStringLiteral("[srv-north{...}].Пульт10"),
         QStringLiteral("Пульт2")},
        {QStringLiteral("move-device"), QStringLiteral("[srv-south{...}].ДВИЛ-3"),
         QStringLiteral("srv-north")},
        {QStringLiteral("move-device"), QStringLiteral("[srv-south{...}].ДВИЛ-7"),
         QStringLiteral("[srv-north{...}]")},
        {QStringLiteral("move-device"), QStringLiteral("[10.0.12.7{...}].IP-концентратор"),
         QStringLiteral("srv-south")},
        {QStringLiteral("rename-device"), QStringLiteral("[srv-north{...}].ДВИЛ-7"),
         QStringLiteral("ДВИЛ-8")},
    });
    // As above, a fatal failure in the helper does not end this test by itself.
    if (HasFatalFailure())
        return;
    const QString scriptFile = FDir.path() + QStringLiteral("/edits.txt");

    // A move onto a namesake after moves taken together is refused on its own line; nothing is
    // written.
    const QByteArray map = ReadBytes(Map());
    WriteBytes(scriptFile, "move-device \"[srv-north{...}].ДВИЛ-3\" srv-south\n"
                           "move-device \"[srv-north{...}].Пульт2\" srv-south\n"
                           "move-device \"[srv-north{...}].Пульт1\" srv-south\n"
                           "move-device \"[srv-south{...}].ДВИЛ-7\" srv-north\n");
    const TRun refused = Cli({QStringLiteral("--script"), scriptFile, Map()});
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_EQ(refused.Out, QString());
    EXPECT_EQ(refused.Err,
              QStringLiteral("maptags-cli: script line 3: move-device: the server [srv-south{...}] "
                             "already has a device Пульт1: only --merge moves it there, merging "
                             "the two\n"
                             "maptags-cli: no file was written\n"));
    EXPECT_EQ(ReadBytes(Map()), map);
}

TEST_F(CliTest, UsageAndFileErrorsSayOneLineAndWhereToReadMore)
{
    const QString script = FDir.path() + QStringLiteral("/edits.txt");
    // Ends the errors in the command line itself. Errors in the text of a script or in reading a
    // file do not point to the help.
    const QString tryHelp = QStringLiteral("\nTry 'maptags-cli --help'\n");
    // Ends the errors of runs that would have edited something. A list that can't read its files
    // does without it, as it never writes.
    const QString nothingWritten = QStringLiteral("\nmaptags-cli: no file was written\n");
    const struct {
        QStringList Arguments;
        QByteArray Script; // written to edits.txt first when not empty
        int ExitCode;
        QString Err;
    } cases[] = {
        {{}, {}, 2, QStringLiteral("maptags-cli: a command and a map are needed") + tryHelp},
        {{QStringLiteral("list")},
         {},
         2,
         QStringLiteral("maptags-cli: a command and a map are needed") + tryHelp},
        {{QStringLiteral("frobnicate"), QStringLiteral("map.conf")},
         {},
         2,
         QStringLiteral("maptags-cli: unknown command \"frobnicate\"") + tryHelp},
        {{QStringLiteral("rename-server"), QStringLiteral("map.conf"), QStringLiteral("a")},
         {},
         2,
         QStringLiteral("maptags-cli: rename-server takes 2 arguments after the map (OLD NEW), "
                        "not 1") +
             tryHelp},
        {{QStringLiteral("check"), QStringLiteral("map.conf"), QStringLiteral("a")},
         {},
         2,
         QStringLiteral("maptags-cli: check takes nothing after the map, not 1") + tryHelp},
        {{QStringLiteral("--bogus"), QStringLiteral("list"), QStringLiteral("map.conf")},
         {},
         2,
         QStringLiteral("maptags-cli: Unknown option 'bogus'.") + tryHelp},
        // Options that do not apply are refused, not ignored.
        {{QStringLiteral("--merge"), QStringLiteral("rename-device"), Map(), QStringLiteral("a"),
          QStringLiteral("b")},
         {},
         2,
         QStringLiteral("maptags-cli: --merge does not apply to rename-device") + tryHelp},
        {{QStringLiteral("--dry-run"), QStringLiteral("list"), Map()},
         {},
         2,
         QStringLiteral("maptags-cli: --dry-run does not apply to list") + tryHelp},
        {{QStringLiteral("--json"), QStringLiteral("--script"), script, Map()},
         {},
         2,
         QStringLiteral("maptags-cli: --json does not apply to --script") + tryHelp},
        {{QStringLiteral("--script"), script, QStringLiteral("list"), Map()},
         {},
         2,
         QStringLiteral("maptags-cli: --script takes the map alone") + tryHelp},
        // A script that cannot be read is a file error; one that does not parse names its line.
        {{QStringLiteral("--script"), FDir.path() + QStringLiteral("/none.txt"), Map()},
         {},
         3,
         QStringLiteral("maptags-cli: cannot read the script ") + FDir.path() +
             QStringLiteral("/none.txt: ") + MissingFileReason + nothingWritten},
        {{QStringLiteral("--script"), script, Map()},
         "# only\n\n",
         2,
         QStringLiteral("maptags-cli: the script ") + script + QStringLiteral(" holds no edit") +
             nothingWritten},
        {{QStringLiteral("--script"), script, Map()},
         "rename-server srv-north srv-east\n\nrename-device \"[srv-east{...}].A\n",
         2,
         QStringLiteral("maptags-cli: script line 3: a quote is not closed") + nothingWritten},
        {{QStringLiteral("--script"), script, Map()},
         "rename-server a b\nlist\n",
         2,
         QStringLiteral("maptags-cli: script line 2: a script holds edits only, not list") +
             nothingWritten},
        {{QStringLiteral("--script"), script, Map()},
         "rename-server a\n",
         2,
         QStringLiteral("maptags-cli: script line 1: rename-server takes 2 arguments after the "
                        "map (OLD NEW), not 1") +
             nothingWritten},
        {{QStringLiteral("list"), QStringLiteral("/nonexistent/map.conf")},
         {},
         3,
         QStringLiteral("maptags-cli: \"Не найден файл: /nonexistent/opcclient.conf\"\n")},
        {{QStringLiteral("rename-server"), QStringLiteral("/nonexistent/map.conf"),
          QStringLiteral("a"), QStringLiteral("b")},
         {},
         3,
         QStringLiteral("maptags-cli: \"Не найден файл: /nonexistent/opcclient.conf\"") +
             nothingWritten},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Arguments.join(u' ').toStdString());
        // edits.txt stays from one case to the next. The cases that combine --script with --json
        // or with list come before any script is written, so their usage error must be found
        // without reading the file.
        if (!c.Script.isEmpty())
            WriteBytes(script, c.Script);
        const TRun run = Cli(c.Arguments);
        EXPECT_EQ(run.ExitCode, c.ExitCode);
        EXPECT_EQ(run.Out, QString());
        // The whole of standard error is compared, so an extra line or a second message fails the
        // case.
        EXPECT_EQ(run.Err, c.Err);
    }
    // Checked once after the loop, as the folder would remain if any of the cases had saved.
    EXPECT_FALSE(QFileInfo::exists(Backups()));
}

TEST_F(CliTest, HelpNamesTheProgramAndEachCommandHasItsOwn)
{
    const TRun help = Cli({QStringLiteral("--help")});
    EXPECT_EQ(help.ExitCode, 0);
    EXPECT_TRUE(help.Out.startsWith(
        QStringLiteral("Usage: maptags-cli [OPTIONS] COMMAND MAP [ARGUMENTS...]\n")))
        << help.Out.toStdString();
    EXPECT_TRUE(help.Out.contains(
        QStringLiteral("  move-device MAP PATH SERVER [--merge] [--dry-run] [--diff]\n")));

    // --help after a command needs no map and prints that command's own text instead of the
    // general usage.
    const TRun command = Cli({QStringLiteral("move-device"), QStringLiteral("--help")});
    EXPECT_EQ(command.ExitCode, 0);
    EXPECT_EQ(command.Err, QString());
    EXPECT_EQ(command.Out,
              QStringLiteral(
                  "Usage: maptags-cli [--merge] [--dry-run] [--diff] move-device MAP PATH SERVER\n"
                  "Moves a device ([srv1{...}].Pult1) onto another server (srv2 or "
                  "[srv2{...}]). When that\nserver has a device of the same name the two are "
                  "merged: that needs --merge.\n"));
}

TEST_F(CliTest, CheckAsJson)
{
    const TRun run = Cli({QStringLiteral("check"), QStringLiteral("--json"), Map()});
    EXPECT_EQ(run.ExitCode, 1);
    // The keys come in alphabetical order, as QJsonObject keeps them, on one line. Empty lists are
    // printed as [], so a reader finds every key, duplicatedServers included, though the text
    // report leaves that line out when there is nothing to say.
    EXPECT_EQ(run.Out,
              QStringLiteral("{\"duplicatedServers\":[],\"tags\":16,\"unparsedLines\":[],"
                             "\"unregisteredServers\":[],\"unusedServers\":[\"srv-old\"]}\n"));
}

TEST_F(CliTest, ListAsJsonGivesKindsHostsClassIdsAndTheWarning)
{
    // srv-south unregistered: the window marks it.
    QByteArray config = ReadBytes(Config());
    // Only opcclient.conf is changed: the map still names srv-south, which thereby becomes a
    // server without an entry.
    config.replace("host=\"srv-south\"", "host=\"srv-west\"");
    WriteBytes(Config(), config);
    const TRun run = Cli({QStringLiteral("list"), QStringLiteral("--json"), Map()});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    const QJsonArray top = QJsonDocument::fromJson(run.Out.toUtf8()).array();
    ASSERT_EQ(top.size(), 1);
    const QJsonObject da = top[0].toObject();
    EXPECT_EQ(da[QStringLiteral("kind")].toString(), QStringLiteral("protocol"));
    EXPECT_EQ(da[QStringLiteral("name")].toString(), QStringLiteral("DA"));
    const QJsonArray servers = da[QStringLiteral("children")].toArray();
    ASSERT_EQ(servers.size(), 3);
    const QJsonObject south = servers[2].toObject();
    // Comparing the compact text checks the whole branch at once, down to the sub-devices, and
    // fails on any further key. There are two classIds because the map names srv-south under two
    // class identifiers, while the tree shows a single server.
    EXPECT_EQ(QString::fromUtf8(QJsonDocument(south).toJson(QJsonDocument::Compact)),
              QStringLiteral(
                  "{\"children\":[{\"children\":[{\"children\":[],\"kind\":\"sub-device\",\"name\":"
                  "\"Канал1\"},{\"children\":[],\"kind\":\"sub-device\",\"name\":\"Канал2\"}],"
                  "\"kind\":\"device\",\"name\":\"ДВИЛ-7\"},{\"children\":[{\"children\":[],"
                  "\"kind\":\"sub-device\",\"name\":\"Ввод\"}],\"kind\":\"device\",\"name\":"
                  "\"Пульт1\"}],\"classIds\":[\"6C1F4A97-3E05-4D9B-B2C3-91A7F0D5E26B\","
                  "\"2F0B7C15-94D8-4E6A-A0C3-5B81D9E4F372\"],\"host\":\"srv-south\",\"kind\":"
                  "\"server\",\"name\":\"[srv-south{...}]\",\"unregistered\":true}"));
    // toBool gives false for a key that is not there, so this holds whether a registered server
    // has the key set to false or lacks it.
    EXPECT_FALSE(servers[1].toObject()[QStringLiteral("unregistered")].toBool());
}

TEST_F(CliTest, APathMayNameTheServerAsTheMapWritesIt)
{
    // The full class identifier as it stands in the map's tags, which the program's own output
    // shortens to {...}.
    const QString id = QStringLiteral("{6C1F4A97-3E05-4D9B-B2C3-91A7F0D5E26B}");
    // All three runs are dry, so each starts from the untouched demo map and none depends on the
    // one before.
    const TRun rename = Cli({QStringLiteral("--dry-run"), QStringLiteral("rename-device"), Map(),
                             QStringLiteral("[srv-north") + id + QStringLiteral("].Пульт1.Линия2"),
                             QStringLiteral("Линия 2")});
    EXPECT_EQ(rename.ExitCode, 0) << rename.Err.toStdString();
    // The path was given with the full identifier, but the log line still shows the short form.
    EXPECT_TRUE(rename.Out.startsWith(QStringLiteral("1. DA.[srv-north{...}].Пульт1.Линия2. --> ")))
        << rename.Out.toStdString();
    // The protocol may stand before the server in the path, as it does in a tag, and the target
    // server may carry its identifier too.
    const TRun move = Cli({QStringLiteral("--dry-run"), QStringLiteral("move-device"), Map(),
                           QStringLiteral("DA.[srv-north") + id + QStringLiteral("].ДВИЛ-3"),
                           QStringLiteral("[srv-south") + id + u']'});
    EXPECT_EQ(move.ExitCode, 0) << move.Err.toStdString();
    const TRun server = Cli({QStringLiteral("--dry-run"), QStringLiteral("rename-server"), Map(),
                             QStringLiteral("[srv-north") + id + u']', QStringLiteral("srv-x")});
    EXPECT_EQ(server.ExitCode, 0) << server.Err.toStdString();
}

TEST_F(CliTest, AScriptRunsItsEditsInTheOrderWritten)
{
    // The moves empty 10.0.12.7; the removal after them finds it unused along with srv-old.
    const QString script = FDir.path() + QStringLiteral("/edits.txt");
    WriteBytes(script, "move-device [10.0.12.7{...}].IP-концентратор srv-north\n"
                       "remove-unused-servers\n");
    const TRun run = Cli({QStringLiteral("--script"), script, Map()});
    ASSERT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // The numbers count log lines, not lines of the script: the single removal takes 2 and 3, one
    // for each server, and its count of 2 entries follows both.
    EXPECT_EQ(run.Out, QStringLiteral("1. DA.[10.0.12.7{...}].IP-концентратор --> "
                                      "DA.[srv-north{...}].IP-концентратор\n"
                                      "   Изменено строк карты: 3\n"
                                      "2. Удален OPC-сервер: srv-old\n"
                                      "3. Удален OPC-сервер: 10.0.12.7\n"
                                      "   Изменено записей opcclient.conf: 2\n"
                                      "written: ") +
                           Shown(Map()) + QStringLiteral("\nwritten: ") + Shown(Config()) + u'\n');
    EXPECT_FALSE(ReadBytes(Config()).contains("10.0.12.7"));
}

// Whatever an edit prints, it succeeds exactly when it changed the files: a move of a device the
// map names under another class identifier than the one the move writes changes nothing (and
// says so), or changes the lines (and writes them).
TEST_F(CliTest, SuccessIsWhatTheEditChanged)
{
    // "ДВИЛ-9" in windows-1251, the demo map's encoding.
    WriteBytes(Map(), ReadBytes(Map()) + "<Tag>DA.[srv-south{2F0B7C15-94D8-4E6A-A0C3-5B81D9E4F372}]"
                                         ".\xC4\xC2\xC8\xCB-9.Channel.Value</Tag>\r\n");
    // Read after the line for ДВИЛ-9 was added, so a difference later on can come only from the
    // move.
    const QByteArray map = ReadBytes(Map());
    const TRun run = Cli({QStringLiteral("move-device"), Map(),
                          QStringLiteral("[srv-south{...}].ДВИЛ-9"), QStringLiteral("srv-north")});
    // Taken from the bytes on disk and not from what the run printed; the exit code and the backup
    // folder are then held to it.
    const bool written = ReadBytes(Map()) != map;
    EXPECT_EQ(run.ExitCode, written ? 0 : 1) << run.Err.toStdString();
    EXPECT_EQ(QFileInfo::exists(Backups()), written);
    // Only the unchanged outcome has a fixed message; when the move does write, the checks above
    // are enough.
    if (!written) {
        EXPECT_EQ(run.Err, QStringLiteral("maptags-cli: move-device: nothing changed\n"
                                          "maptags-cli: no file was written\n"));
    }
}

} // namespace
