/*
 * Turns a command name and its arguments into a TCliCommand, and builds the help texts from the
 * same constant table. FindCommand looks a name up in that table; parsing, the option check and
 * both help functions go through the table's rows, so a command's argument count, options and
 * usage line are set in one place. ScriptLineWords is separate from the table: it only splits a
 * line of a script into words and does not check that they form a command. The functions keep no
 * state between calls and report failure through their return values.
 */
#include "cli/CliCommand.h"

#include <initializer_list>
#include <string>

namespace {

using TKind = TCliCommand::TKind;

// One row of the command table. ArgumentCount and Arguments are not derived from each other, so a
// change to one must be matched in the other. The Options list does not own its elements; they
// live as long as Commands because the rows are aggregates initialised in place at namespace
// scope.
struct TCommandInfo {
    const char16_t *Name;
    TKind Kind;
    // Exact number of arguments, the map not counted.
    qsizetype ArgumentCount;
    // Starts with a space when not empty, since the help appends it directly after "MAP".
    const char16_t *Arguments; // after the map, for the help
    // The order here is the order in which the usage line shows them.
    std::initializer_list<TCliOption> Options;
    const char16_t *Help;
};

const TCommandInfo Commands[] = {
    {u"list",
     TKind::List,
     0,
     u"",
     {TCliOption::Json},
     u"Prints the device tree, one node a line indented by two spaces a level.\n"
     u"--json prints an array of nodes instead (see the README for the format)."},
    {u"check",
     TKind::Check,
     0,
     u"",
     {TCliOption::Json},
     u"Reports the number of tags, the servers opcclient.conf registers but the map does not\n"
     u"name, the servers the map names but opcclient.conf lacks, and the lines that look like\n"
     u"tags but do not parse. Exit 1 when anything is found. --json prints one object."},
    {u"rename-server",
     TKind::RenameServer,
     2,
     u" OLD NEW",
     {TCliOption::Merge, TCliOption::DryRun, TCliOption::Diff},
     u"Renames a server in the map and in opcclient.conf. OLD is a host (srv1) or the node as\n"
     u"the tree shows it ([srv1{...}]) or as the map writes it ([srv1{6C1F4A97-...}]).\n"
     u"Renaming to a host the map already names merges the two servers: that needs --merge."},
    {u"rename-device",
     TKind::RenameDevice,
     2,
     u" PATH NEW",
     {TCliOption::DryRun, TCliOption::Diff},
     u"Renames a device or sub-device. PATH as the tree shows it ([srv1{...}].Pult1.Line2) or\n"
     u"with the server as the map writes it ([srv1{6C1F4A97-...}].Pult1.Line2)."},
    {u"move-device",
     TKind::MoveDevice,
     2,
     u" PATH SERVER",
     {TCliOption::Merge, TCliOption::DryRun, TCliOption::Diff},
     u"Moves a device ([srv1{...}].Pult1) onto another server (srv2 or [srv2{...}]). When that\n"
     u"server has a device of the same name the two are merged: that needs --merge."},
    {u"remove-unused-servers",
     TKind::RemoveUnusedServers,
     0,
     u"",
     {TCliOption::DryRun, TCliOption::Diff},
     u"Deletes from opcclient.conf the servers that no tag of the map names."},
    {u"refs",
     TKind::Refs,
     1,
     u" NODE",
     {TCliOption::Json},
     u"Prints the map lines a rename of NODE (a server: srv1 or [srv1{...}]; or a device path\n"
     u"as for rename-device) would change, as LINE: text. --json prints an array of\n"
     u"{\"line\": LINE, \"text\": \"...\"}. Exit 1 when there are none."},
};

// Exact, case-sensitive match. The pointer refers to the static table, so callers may keep it;
// null means there is no such command.
const TCommandInfo *FindCommand(const QString &name)
{
    for (const TCommandInfo &command : Commands)
        if (name == QStringView(command.Name))
            return &command;
    return nullptr;
}

// Options accepted when no single command is named; Json is left out, as it is for every edit in
// the table.
const std::initializer_list<TCliOption> ScriptOptions = {TCliOption::Merge, TCliOption::DryRun,
                                                         TCliOption::Diff};

// Puts a space before each option, so the result joins onto the preceding word and an empty list
// adds nothing: Merge and Diff give " [--merge] [--diff]".
QString OptionsSynopsis(std::initializer_list<TCliOption> options)
{
    QString synopsis;
    for (const TCliOption option : options)
        synopsis += QStringLiteral(" [%1]").arg(OptionName(option));
    return synopsis;
}

} // namespace

// Checks only the name and the number of arguments; whether a path or server makes sense is not
// tested here. On failure the command is nullopt and the second member holds the message.
TCommandParse ParseCliCommand(const QString &name, const QStringList &arguments)
{
    const TCommandInfo *command = FindCommand(name);
    if (!command)
        return {std::nullopt, QStringLiteral("unknown command \"%1\"").arg(name)};
    if (arguments.size() != command->ArgumentCount) {
        // For rename-server with one argument the message becomes "rename-server takes 2 arguments
        // after the map (OLD NEW), not 1".
        const QString expected = command->ArgumentCount == 0
                                     ? QStringLiteral("%1 takes nothing after the map").arg(name)
                                     : QStringLiteral("%1 takes %2 arguments after the map (%3)")
                                           .arg(name)
                                           .arg(command->ArgumentCount)
                                           .arg(QString::fromUtf16(command->Arguments).trimmed());
        return {std::nullopt, expected + QStringLiteral(", not %1").arg(arguments.size())};
    }
    // The name the table holds, shared by every command of a script rather than a copy each.
    const QString sharedName =
        QString::fromRawData(reinterpret_cast<const QChar *>(command->Name),
                             qsizetype(std::char_traits<char16_t>::length(command->Name)));
    return {TCliCommand{command->Kind, arguments, sharedName}, {}};
}

bool IsCliCommand(const QString &name)
{
    return FindCommand(name) != nullptr;
}

// Names the kinds that only read, so a kind added to the enum counts as an edit until it is listed
// here.
bool IsEdit(const TCliCommand &command)
{
    return command.Kind != TKind::List && command.Kind != TKind::Check &&
           command.Kind != TKind::Refs;
}

// A name that is not in the table, such as an empty one, falls back to the script options: --merge
// then applies and --json does not.
bool OptionApplies(TCliOption option, const QString &commandName)
{
    const TCommandInfo *command = FindCommand(commandName);
    const std::initializer_list<TCliOption> options = command ? command->Options : ScriptOptions;
    for (const TCliOption applies : options)
        if (applies == option)
            return true;
    return false;
}

QString OptionName(TCliOption option)
{
    switch (option) {
    case TCliOption::Json:
        return QStringLiteral("--json");
    case TCliOption::Merge:
        return QStringLiteral("--merge");
    case TCliOption::DryRun:
        return QStringLiteral("--dry-run");
    case TCliOption::Diff:
        return QStringLiteral("--diff");
    }
    // Reached only by a value outside the enumerators. With no default case, a compiler can warn
    // when a new option lacks its name.
    return {};
}

QString ProgramHelp()
{
    QString help = QStringLiteral(
        "Usage: maptags-cli [OPTIONS] COMMAND MAP [ARGUMENTS...]\n"
        "       maptags-cli [--merge] [--dry-run] [--diff] --script FILE MAP\n"
        "Lists, checks and edits the devices of a map without a window, by the rules of\n"
        "maptags: the same refusals, backups and atomic saves.\n"
        "\n"
        "Commands:\n");
    // Gives lines such as "  rename-server MAP OLD NEW [--merge] [--dry-run] [--diff]". The option
    // descriptions below are fixed text and do not follow the table.
    for (const TCommandInfo &command : Commands)
        help += QStringLiteral("  %1%2\n")
                    .arg(QString::fromUtf16(command.Name) + QStringLiteral(" MAP") +
                             QString::fromUtf16(command.Arguments),
                         OptionsSynopsis(command.Options));
    help += QStringLiteral(
        "\n"
        "Options:\n"
        "  --json         list, check: print JSON\n"
        "  --merge        let a rename or move merge two servers or devices\n"
        "  --dry-run      report the edits and write nothing\n"
        "  --diff         print the unified diff of both files instead of the report, which\n"
        "                 then goes to standard error; patch -p0 in the map's folder applies it\n"
        "  --script FILE  run the edits listed in FILE, one a line, in the order written\n"
        "  -h, --help     this help; COMMAND --help: that command's\n"
        "  -v, --version  the version\n"
        "\n"
        "A script holds one edit a line without the map, e.g.\n"
        "  rename-server srv1 srv9\n"
        "  move-device \"[srv9{...}].Pult 1\" srv2\n"
        "The map is read once and written once, after every edit succeeded.\n"
        "\n"
        "Exit codes: 0 done, 1 refused or nothing matched (check: something found), 2 usage,\n"
        "3 file error.\n");
    return help;
}

// An unknown name gets the general help instead of an error.
QString CommandHelp(const QString &commandName)
{
    const TCommandInfo *command = FindCommand(commandName);
    if (!command)
        return ProgramHelp();
    // All four values go into one arg() call, which does not rescan inserted text, so a percent
    // sign in a help text would stay as written. For refs the first line reads "Usage: maptags-cli
    // [--json] refs MAP NODE".
    return QStringLiteral("Usage: maptags-cli%1 %2 MAP%3\n%4\n")
        .arg(OptionsSynopsis(command->Options), commandName, QString::fromUtf16(command->Arguments),
             QString::fromUtf16(command->Help));
}

// Splits on spaces, tabs and carriage returns, with double quotes protecting blanks. Returns
// nullopt for an unclosed quote and an empty list for a blank or comment line, so callers must
// tell the two apart. Example: move-device "[srv9{...}].Pult 1" srv2 gives three words, the second
// without its quotes.
std::optional<QStringList> ScriptLineWords(const QString &line)
{
    QStringList words;
    QString word;
    // Kept apart from word being empty, so that "" still yields an empty argument.
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted) {
            if (c != u'"') {
                word += c;
            } else if (i + 1 < line.size() && line[i + 1] == u'"') {
                word += c;
                ++i;
            } else {
                // Ends the quoting but not the word, so a"b c"d is the single word ab cd.
                quoted = false;
            }
        } else if (c == u' ' || c == u'\t' || c == u'\r') {
            if (inWord) {
                word.squeeze(); // a script's words stay for the whole run
                words.append(std::exchange(word, {}));
            }
            inWord = false;
        } else if (c == u'#' && !inWord && words.isEmpty()) {
            break;
        } else if (c == u'"') {
            inWord = quoted = true;
        } else {
            inWord = true;
            word += c;
        }
    }
    if (quoted)
        return std::nullopt;
    // The last word has no blank after it to trigger the append in the loop.
    if (inWord) {
        word.squeeze();
        words.append(word);
    }
    return words;
}
