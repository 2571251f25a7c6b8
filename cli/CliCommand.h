#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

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
    QString Source;        // how the user wrote it, for messages
};

// The command a name and its arguments make, or the reason they make none.
struct TCommandParse {
    std::optional<TCliCommand> Command;
    QString Error;
};
TCommandParse ParseCliCommand(const QString &name, const QStringList &arguments,
                              const QString &source);

// Whether a command changes the files (it is one of the edits).
bool IsEdit(const TCliCommand &command);

// The words of a script line: separated by spaces or tabs, with double quotes around a word
// that holds spaces ("" inside quotes is one quote). Empty for a blank line or a "#" comment.
// nullopt when a quote is left open.
std::optional<QStringList> ScriptLineWords(const QString &line);
