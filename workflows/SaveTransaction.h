#pragma once

// A save as one transaction: the files it replaces move together or not at all, one writer at a
// time, and a save that a crash interrupted is found and resolved by the next load or save.
//
// The steps: lock the map's folder → (the caller checks the stamps under the lock) → the intent
// record in backup/ → the backups → every new content written and flushed beside its file → the
// record sealed with what the new files hold → the stamps checked once more → the renames → the
// record of changes → the folders flushed → the intent record removed → unlock. Any error before
// the first rename replaces nothing; an error after it puts back what was replaced, at once.

#include "files/FileReplacement.h"
#include "files/NativeFile.h"
#include "files/SaveIntent.h"
#include "workflows/WindowOps.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

// The lock of the map's folder, held while the object lives. A lock another program holds is
// waited for a short while; then EMaptagsError "Файлы сохраняет другая программа…" names the
// holder and nothing is changed.
class TSaveLock {
public:
    explicit TSaveLock(const QString &mapPath);
    // Takes the lock only when it is free now; Held() tells.
    TSaveLock(const QString &mapPath, bool waitForIt);
    bool Held() const { return FHeld; }

private:
    TNativeLock FLock;
    bool FHeld = false;
};

// The backup folder beside the map, made when missing and opened without following a link.
// Refused, with EMaptagsError naming it: a link, not a folder, and for the system's
// administrator one that others may write to or that belongs to another than the map's owner.
TNativeFolder OpenBackupFolder(const QString &folder, const QString &mapPath);

// Under the save lock: an intent record left in the backup folder of mapPath is resolved (the
// save finished when every file already holds its new content, otherwise put back), and the
// user is told in one message what was found and done. Nothing left: nothing is said.
void ResolveInterruptedSave(const QString &mapPath, IWindowOps &window);

// One file of a save.
struct TSavedFile {
    QString Path;                    // as the user names it
    TFileReplacement::TWriter Write; // its new content
    QString BackupName;              // its backup in the backup folder; empty: none (no file)
    TNativeInfo Agreed;              // the file as the stamps' check saw it
};

// The steps from the intent record to its removal. replaced runs once every file is in place
// (the edits are saved from then on, whatever follows). Throws EMaptagsError: before the first
// rename the system's error and nothing replaced; after it, with what was put back named.
void RunSaveTransaction(
    const TNativeFolder &backups, std::vector<TSavedFile> files, const QString &recordName,
    unsigned recordMode, QStringList recordLines,
    const std::function<void(const std::vector<TFileReplacement::TStaged> &)> &replaced);
