#pragma once

#include "files/NativeFile.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

// The record a save keeps in the backup folder while it runs: which files it replaces, through
// which temporaries, kept under which backups, and (once every temporary is written) what the new
// files hold. A save that ends removes it; one left behind tells the next load or save what an
// interrupted save had done, so that it can be finished or put back.
struct TSaveIntent {
    struct TTarget {
        QString Target;    // the file replaced (the end of its chain of links)
        QString Temporary; // its new content, beside it
        QString Backup;    // the name of its backup in the backup folder; empty: it had none
        std::int64_t NewSize = -1; // what the new file holds, once sealed
        std::uint64_t NewHash = 0;
    };
    std::vector<TTarget> Targets;
    bool Sealed = false;     // every temporary written: the new contents are known
    QString RecordName;      // the record of changes the save writes, in the backup folder
    unsigned RecordMode = 0; // its permission bits
    QStringList RecordLines; // and its lines

    // Writes the record's bytes into file, a piece at a time; FromBytes reads them.
    std::error_code Write(TNativeFile &file) const;
    static std::optional<TSaveIntent> FromBytes(const QByteArray &bytes);

    // Writes the record under its name in folder (a new file renamed over the old, then the
    // folder flushed), with the mode.
    std::error_code WriteTo(const TNativeFolder &folder, unsigned mode) const;
};

// The record's name in the backup folder: hidden, so that a listing of the backups leaves it out.
inline const QString SaveIntentName = QStringLiteral(".maptags-save");

// The record of changes: the lines, each ended by a line feed, in UTF-8, as a new file in folder
// with the mode, flushed. A file that could not be written completely is removed again.
std::error_code WriteChangeRecord(const TNativeFolder &folder, const QString &name, unsigned mode,
                                  const QStringList &lines);
