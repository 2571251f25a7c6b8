#pragma once

#include "files/NativeFile.h"

#include <QString>
#include <system_error>

// Keeps a file that a save is about to replace under a backup name in an open backup folder.
//
// Where it can, the backup is a second name (a hard link) for the very file on disk: nothing is
// copied or written, and once the save puts a new file in its place, the old one lives on under
// the backup's name alone. That holds only for a file with no other name, replaced by a new file
// as TFileReplacement does; for any other file, and where the file system refuses the link, the
// file is copied. Either way the backup has the mode of the file it keeps, is never written over
// an existing name nor through a link, and a copy cut short is removed.
class TFileBackup {
public:
    TFileBackup(QString source, const TNativeFolder &folder, QString name);

    // Makes the backup; a failure is the system's reason, with nothing left at the backup's name.
    std::error_code Make();

    // After a save that did not replace source: a backup at name that still shares the file (a
    // change made to the file in place would reach it too) becomes a copy of its own, or, where
    // no copy can be made, goes: the file itself still holds those bytes. Any other backup stays.
    static void Detach(const QString &source, const TNativeFolder &folder, const QString &name);

    const QString &Source() const { return FSource; }
    const QString &Name() const { return FName; }
    QString Backup() const { return FFolder->PathOf(FName); }

    // Copies source into a new file name of folder, with the source's permission bits and
    // flushed; a copy cut short is removed and the reason (ENOSPC on a full disk) returned.
    static std::error_code Copy(const QString &source, const TNativeFolder &folder,
                                const QString &name);

private:
    QString FSource;
    const TNativeFolder *FFolder;
    QString FName;
};
