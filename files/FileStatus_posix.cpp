/*
 * Asks stat for the size and modification time of a path, following symbolic links; both outputs
 * stay untouched on failure.
 */
#include "files/FileStatus.h"

#include <QFile>
#include <sys/stat.h>

bool RegularFileStatus(const QString &path, qint64 &size, qint64 &modifiedNs)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode))
        return false;
    size = qint64(info.st_size);
    modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return true;
}
