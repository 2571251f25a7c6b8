#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

// The options of maptags-cli; each applies to some commands only.
enum class TCliOption { Json, Merge, DryRun, Diff };

struct TCliOptions {
    bool Json = false;   // list, check: JSON instead of text
    bool Merge = false;  // a rename or move onto a namesake merges them instead of being refused
    bool DryRun = false; // report the edits, write nothing
    bool Diff = false;   // print the unified diff of what the edits change
};

// One command of maptags-cli, from its own arguments or from a line of a script.
struct TCliCommand {
    enum class TKind {
        List,
        Check,
        RenameServer,
        RenameDevice,
        MoveDevice,
        RemoveUnusedServers,
        Refs
    };
    TKind Kind;
    QStringList Arguments; // after the map: OLD NEW, PATH NEW, PATH SERVER, NODE or nothing
    QString Name;          // "rename-server"
    int ScriptLine = 0;    // its line in a script, from 1; 0 on the command line

    // What its messages start with: "rename-server", "script line 3: rename-server". Made when
    // asked: a script of a million edits would hold a million of them.
    QString Label() const
    {
        return ScriptLine > 0 ? QStringLiteral("script line %1: %2").arg(ScriptLine).arg(Name)
                              : Name;
    }
};

// The command a name and its arguments make, or the reason they make none (one line).
struct TCommandParse {
    std::optional<TCliCommand> Command;
    QString Error;
};
TCommandParse ParseCliCommand(const QString &name, const QStringList &arguments);

// Whether a command of that name exists.
bool IsCliCommand(const QString &name);

// Whether a command changes the files (it is one of the edits).
bool IsEdit(const TCliCommand &command);

// Whether the option applies to the command of that name; a script is named "--script".
bool OptionApplies(TCliOption option, const QString &commandName);

// The option as typed: "--dry-run".
QString OptionName(TCliOption option);

// The help of the whole program, and of one command.
QString ProgramHelp();
QString CommandHelp(const QString &commandName);

// The words of a script line: separated by spaces or tabs, with double quotes around a word
// that holds spaces ("" inside quotes is one quote). Empty for a blank line or a "#" comment.
// nullopt when a quote is left open.
std::optional<QStringList> ScriptLineWords(const QString &line);
