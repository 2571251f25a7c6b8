// maptags-cli: the edits of maptags without a window, for scripts and pipelines.
#include "cli/CliSession.h"
#include "support/CommandLine.h"
#include "support/HugePageHeap.h"
#include "support/MemoryGuard.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cstdio>

namespace {

const char *const Commands =
    "Commands:\n"
    "  list MAP                      the device tree, indented (--json: as JSON)\n"
    "  check MAP                     unused and unregistered servers, the number of tags, lines\n"
    "                                that look like tags but do not parse (exit 1 when any)\n"
    "  rename-server MAP OLD NEW     OLD as a host (srv1) or as the tree shows it ([srv1{...}])\n"
    "  rename-device MAP PATH NEW    PATH as the tree shows it: [srv1{...}].Pult1.Line2\n"
    "  move-device MAP PATH SERVER   a device ([srv1{...}].Pult1) onto another server\n"
    "  remove-unused-servers MAP     delete the servers the map does not name\n"
    "\n"
    "A script (--script FILE MAP) holds one edit a line without the map, e.g.\n"
    "  rename-server srv1 srv9\n"
    "  move-device \"[srv9{...}].Pult 1\" srv2\n"
    "The map is read once and written once, after every edit succeeded.\n"
    "\n"
    "Exit codes: 0 done, 1 refused or nothing matched, 2 usage, 3 file error.\n";

int UsageError(const QCommandLineParser &parser, const QString &error)
{
    std::fputs((QStringLiteral("maptags-cli: ") + error + u'\n').toLocal8Bit().constData(), stderr);
    std::fputs((parser.helpText() + u'\n' + QLatin1String(Commands)).toLocal8Bit().constData(),
               stderr);
    return int(TCliExit::Usage);
}

// A script is a text of edits someone wrote: a larger file, or one that is no file at all (a
// device, a pipe that never ends), is no script.
constexpr qint64 MaxScriptBytes = 64 * 1024 * 1024;

// The edits of a script file, one a line; nullopt after reporting a usage error.
std::optional<std::vector<TCliCommand>> ReadScript(const QString &path, QString &error)
{
    const QFileInfo info(path);
    if (info.exists() && !info.isFile()) {
        error = QStringLiteral("the script %1 is not a regular file").arg(path);
        return std::nullopt;
    }
    if (info.size() > MaxScriptBytes) {
        error = QStringLiteral("the script %1 is larger than 64 MiB").arg(path);
        return std::nullopt;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read the script %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    const QStringList lines = QString::fromUtf8(file.read(MaxScriptBytes)).split(u'\n');
    std::vector<TCliCommand> commands;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString source = QStringLiteral("%1:%2").arg(path).arg(i + 1);
        const std::optional<QStringList> words = ScriptLineWords(lines[i]);
        if (!words) {
            error = source + QStringLiteral(": a quote is not closed");
            return std::nullopt;
        }
        if (words->isEmpty())
            continue;
        const TCommandParse parse = ParseCliCommand(words->first(), words->mid(1), source);
        if (!parse.Command) {
            error = parse.Error;
            return std::nullopt;
        }
        if (!IsEdit(*parse.Command)) {
            error = source + QStringLiteral(": a script holds edits only");
            return std::nullopt;
        }
        commands.push_back(*parse.Command);
    }
    return commands;
}

} // namespace

// The arguments as the system gives them, every character kept (Qt's own reading drops a leading
// U+FEFF, which a name must keep so that the rename's rules can refuse it).
QStringList ArgumentsAsGiven(int argc, char **argv)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        QStringDecoder decode(QStringConverter::System, QStringConverter::Flag::ConvertInitialBom);
        arguments.append(decode(QByteArrayView(argv[i])));
    }
    return arguments;
}

int RunCli(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("maptags-cli"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Lists, checks and edits the devices of a ВЕЛТОРН map without a window, by the rules of "
        "maptags: the same refusals, backups and atomic saves."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")},
                                     QStringLiteral("Displays version information."));
    const QCommandLineOption json(QStringLiteral("json"), QStringLiteral("list: print JSON."));
    const QCommandLineOption merge(
        QStringLiteral("merge"),
        QStringLiteral("Merge a moved device into a namesake on the target server."));
    const QCommandLineOption dryRun(QStringLiteral("dry-run"),
                                    QStringLiteral("Report the edits and write nothing."));
    const QCommandLineOption script(QStringLiteral("script"),
                                    QStringLiteral("Run the edits listed in FILE."),
                                    QStringLiteral("FILE"));
    parser.addOptions({version, json, merge, dryRun, script});
    parser.addPositionalArgument(QStringLiteral("COMMAND"), QStringLiteral("See below."));
    parser.addPositionalArgument(QStringLiteral("MAP"), QStringLiteral("The map.conf to work on."));
    parser.addPositionalArgument(QStringLiteral("ARGUMENTS"), QStringLiteral("The command's."),
                                 QStringLiteral("[ARGUMENTS...]"));

    if (!parser.parse(ArgumentsAsGiven(argc, argv)))
        return UsageError(parser, parser.errorText());
    if (parser.isSet(help)) {
        std::fputs((parser.helpText() + u'\n' + QLatin1String(Commands)).toLocal8Bit().constData(),
                   stdout);
        return int(TCliExit::Done);
    }
    if (parser.isSet(version)) {
        std::fputs(VersionText(QStringLiteral("maptags-cli")).toLocal8Bit().constData(), stdout);
        return int(TCliExit::Done);
    }

    QStringList positional = parser.positionalArguments();
    std::vector<TCliCommand> commands;
    QString mapPath;
    if (parser.isSet(script)) {
        if (positional.size() != 1)
            return UsageError(parser, QStringLiteral("--script takes the map alone"));
        mapPath = positional.first();
        QString error;
        const auto edits = ReadScript(parser.value(script), error);
        if (!edits)
            return UsageError(parser, error);
        if (edits->empty())
            return UsageError(parser, QStringLiteral("the script holds no edit"));
        commands = *edits;
    } else {
        if (positional.size() < 2)
            return UsageError(parser, QStringLiteral("a command and a map are needed"));
        const QString name = positional.takeFirst();
        mapPath = positional.takeFirst();
        const TCommandParse parse = ParseCliCommand(name, positional, name);
        if (!parse.Command)
            return UsageError(parser, parse.Error);
        commands.push_back(*parse.Command);
    }

    TCliOptions options;
    options.Json = parser.isSet(json);
    options.Merge = parser.isSet(merge);
    options.DryRun = parser.isSet(dryRun);
    TCliSession session(mapPath, options, stdout, stderr);
    return int(session.Run(commands));
}

int main(int argc, char **argv)
{
    RestartWithHugePageHeap(argv);
    return RunWithMemoryGuard("maptags-cli", [&] { return RunCli(argc, argv); });
}
