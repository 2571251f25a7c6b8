// maptags-cli: the edits of maptags without a window, for scripts and pipelines.
#include "cli/CliSession.h"
#include "support/CommandLine.h"
#include "support/Console.h"
#include "support/HugePageHeap.h"
#include "support/MemoryGuard.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

void Print(std::FILE *stream, const QString &text)
{
    PrintText(stream, text);
    // Flushed after each text, so that what goes to stdout and what goes to stderr appear in the
    // order of the calls when both end in one place.
    std::fflush(stream);
}

// One line naming the problem, and where to read more.
int UsageError(const QString &error)
{
    Print(stderr, QStringLiteral("maptags-cli: %1\nTry 'maptags-cli --help'\n").arg(error));
    return int(TCliExit::Usage);
}

// A script that cannot run: the problem, and that nothing was written.
int ScriptError(const QString &error, TCliExit exit)
{
    Print(stderr, QStringLiteral("maptags-cli: %1\nmaptags-cli: no file was written\n").arg(error));
    return int(exit);
}

// A script is a text of edits someone wrote: a larger file, or one that is no file at all (a
// device, a pipe that never ends), is no script.
constexpr qint64 MaxScriptBytes = 64 * 1024 * 1024;

// The edits of a script file, one a line; nullopt with the error and its exit code.
std::optional<std::vector<TCliCommand>> ReadScript(const QString &path, QString &error,
                                                   TCliExit &exit)
{
    // Set ahead of the checks, so that every return down to a failed open reports a file error;
    // once the file is open, the code changes to Usage, as what can then be wrong is the script's
    // text.
    exit = TCliExit::FileError;
    const QFileInfo info(path);
    // A path that does not exist passes this check and the size check, its size being 0, and is
    // reported by the open below with the system's reason.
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
    exit = TCliExit::Usage;
    // Decoded a line at a time: the whole script as text, and again as lines, would be four
    // times its bytes beside the commands made of it.
    const QByteArray bytes = file.read(MaxScriptBytes);
    std::vector<TCliCommand> commands;
    // At most one command a line: the LF count, plus one for a last line without LF.
    commands.reserve(size_t(bytes.count('\n')) + 1);
    qsizetype lineStart = 0;
    for (int number = 1;; ++number) {
        const qsizetype lineEnd = bytes.indexOf('\n', lineStart);
        const QByteArrayView line = QByteArrayView(bytes).sliced(
            lineStart, (lineEnd < 0 ? bytes.size() : lineEnd) - lineStart);
        const auto label = [number] { return QStringLiteral("script line %1").arg(number); };
        // No value means an open quote, an empty list a line to skip; otherwise the first word
        // names the command and the rest are its arguments.
        const std::optional<QStringList> words = ScriptLineWords(QString::fromUtf8(line));
        if (!words) {
            error = label() + QStringLiteral(": a quote is not closed");
            return std::nullopt;
        }
        if (!words->isEmpty()) {
            TCommandParse parse = ParseCliCommand(words->first(), words->mid(1));
            if (!parse.Command) {
                error = label() + QStringLiteral(": ") + parse.Error;
                return std::nullopt;
            }
            // The first line that fails ends the reading and drops the commands gathered before
            // it, so a script with a bad line runs none of its edits.
            if (!IsEdit(*parse.Command)) {
                error =
                    label() +
                    QStringLiteral(": a script holds edits only, not %1").arg(parse.Command->Name);
                return std::nullopt;
            }
            commands.push_back(std::move(*parse.Command));
            // Set on the stored command, since parse.Command has been moved from.
            commands.back().ScriptLine = number;
        }
        if (lineEnd < 0)
            break;
        lineStart = lineEnd + 1;
    }
    if (commands.empty()) {
        error = QStringLiteral("the script %1 holds no edit").arg(path);
        return std::nullopt;
    }
    return commands;
}

int RunCli(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("maptags-cli"));

    QCommandLineParser parser;
    // The options have no descriptions, because the help printed is ProgramHelp or CommandHelp and
    // not the parser's own.
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    const QCommandLineOption version(QStringList{QStringLiteral("v"), QStringLiteral("version")});
    const QCommandLineOption script(QStringLiteral("script"), QString(), QStringLiteral("FILE"));
    const std::pair<TCliOption, QCommandLineOption> flags[] = {
        {TCliOption::Json, QCommandLineOption(QStringLiteral("json"))},
        {TCliOption::Merge, QCommandLineOption(QStringLiteral("merge"))},
        {TCliOption::DryRun, QCommandLineOption(QStringLiteral("dry-run"))},
        {TCliOption::Diff, QCommandLineOption(QStringLiteral("diff"))},
    };
    parser.addOptions({help, version, script});
    for (const auto &[flag, option] : flags)
        parser.addOption(option);

    // parse() and not process(), which would print its own message and end the process: here the
    // error gets the tool's wording and exit code.
    if (!parser.parse(CommandLineArguments(argc, argv)))
        return UsageError(parser.errorText());
    QStringList positional = parser.positionalArguments();
    // Answered before the words are checked, so that --help works with no command or map; with an
    // unknown command it prints the general help.
    if (parser.isSet(help)) {
        const QString command = positional.isEmpty() ? QString() : positional.first();
        Print(stdout, IsCliCommand(command) ? CommandHelp(command) : ProgramHelp());
        return int(TCliExit::Done);
    }
    if (parser.isSet(version)) {
        Print(stdout, VersionText(QStringLiteral("maptags-cli")));
        return int(TCliExit::Done);
    }

    // Which command the options must apply to: a script's edits, or the named command.
    const QString commandName = parser.isSet(script)
                                    ? QStringLiteral("--script")
                                    : (positional.isEmpty() ? QString() : positional.first());
    // A single word is either a known command lacking its map or no command at all, and the
    // message tells which.
    if (!parser.isSet(script) && positional.size() < 2)
        return UsageError(positional.isEmpty() || IsCliCommand(positional.first())
                              ? QStringLiteral("a command and a map are needed")
                              : QStringLiteral("unknown command \"%1\"").arg(positional.first()));
    if (parser.isSet(script) && positional.size() != 1)
        return UsageError(QStringLiteral("--script takes the map alone"));
    if (!parser.isSet(script) && !IsCliCommand(commandName))
        return UsageError(QStringLiteral("unknown command \"%1\"").arg(commandName));
    TCliOptions options;
    for (const auto &[flag, option] : flags) {
        if (!parser.isSet(option))
            continue;
        // Flags are tested in the table's order, so the first that does not apply is the one
        // named.
        if (!OptionApplies(flag, commandName))
            return UsageError(
                QStringLiteral("%1 does not apply to %2").arg(OptionName(flag), commandName));
        // The last arm takes every flag not named above it: a flag added to the table needs its
        // own arm here, or it would switch on Diff.
        bool &value = flag == TCliOption::Json     ? options.Json
                      : flag == TCliOption::Merge  ? options.Merge
                      : flag == TCliOption::DryRun ? options.DryRun
                                                   : options.Diff;
        value = true;
    }

    std::vector<TCliCommand> commands;
    QString mapPath;
    if (parser.isSet(script)) {
        mapPath = positional.first();
        QString error;
        TCliExit exit = TCliExit::Usage;
        const auto edits = ReadScript(parser.value(script), error, exit);
        if (!edits)
            return ScriptError(error, exit);
        commands = std::move(*edits);
    } else {
        // The order matters: the command goes first, then the map, and what is left are the
        // command's arguments. The checks above ensure both words are there.
        positional.removeFirst();
        mapPath = positional.takeFirst();
        const TCommandParse parse = ParseCliCommand(commandName, positional);
        if (!parse.Command)
            return UsageError(parse.Error);
        commands.push_back(*parse.Command);
    }

    // Reached only when every command has parsed, so a usage error returns before a session
    // exists. A single command runs as a list of one, the same way as a script.
    TCliSession session(mapPath, options, stdout, stderr);
    return int(session.Run(std::move(commands)));
}

} // namespace

int main(int argc, char **argv)
{
    RestartWithHugePageHeap(argv);
    // Comes before RunCli, which may print at once and hands both streams to the session.
    SetStandardStreamsBinary();
    return RunWithMemoryGuard("maptags-cli", [&] { return RunCli(argc, argv); });
}
