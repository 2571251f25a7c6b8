#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// How the window turns the texts it holds into the paths and texts the workflows use.

// The map file name the path box gives: the text of an existing file unchanged; an existing
// folder with a separator appended; otherwise the text between a leading double quote and the
// next one, or the text up to its first space or control character outside double quotes.
// Off Windows every "\" is read as "/", so the Windows-style "..\settings\map.conf" works too.
QString FileNameFromPathBox(const QString &boxText);

// Everything of the path up to and including its last "\", "/" or ":"; empty when it has none.
QString FolderPart(const QString &path);

// opcclient.conf in the folder part of the map path.
QString ConfigPathFor(const QString &mapPath);

// The folder "backup" in the folder that holds the map ("backup" in the current folder for a
// map path without a folder part). No trailing separator.
QString BackupFolderFor(const QString &mapPath);

// The local time as "ddmmyyhhmmss" (day, month, two-digit year, 24-hour clock).
QString BackupTimeStamp(const QDateTime &moment);

// backupFolder/prefix + stamp + extension (".conf", ".log"), or with "_1", "_2", ... before the
// extension when that name is taken, so that a backup never overwrites another.
QString FreeBackupName(const QString &backupFolder, const QString &prefix, const QString &stamp,
                       const QString &extension);

// The entries joined by "," with no space; an entry holding a space, a control character, a
// comma or a double quote is quoted with its double quotes doubled; a lone empty entry is "".
QString CommaText(const QStringList &entries);

// CommaText written an entry at a time onto the end of a text, so that a list of hundreds of
// thousands of entries need not be gathered first.
class TCommaTextWriter {
public:
    explicit TCommaTextWriter(QString &text) : FText(text), FStart(text.size()) {}
    void Add(const QString &entry);
    qsizetype Count() const { return FCount; }
    // After the last entry: a lone empty entry is written "".
    void Finish();

private:
    QString &FText;
    qsizetype FStart;
    qsizetype FCount = 0;
};

// The host a server node names: its text before the first "{" without the leading "[".
QString HostOfServerNode(const QString &nodeText);
// The text of the server node of a host, its class identifier hidden: "[host{...}]".
QString ServerNodeText(const QString &host);
// How every map reference to a host's server begins, whatever class identifier follows:
// "DA.[host{".
QString ServerReferenceLead(const QString &host);
