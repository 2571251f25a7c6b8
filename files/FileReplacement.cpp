#include "files/FileReplacement.h"

#include "files/FileError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file is written in pieces of this size rather than in one call: on the machines measured,
// one write(2) of a 100 MB map took 80-200 ms where the same bytes in 1 MiB pieces took 14 ms,
// steadily, and smaller pieces gained nothing more.
constexpr qsizetype WritePiece = 1 << 20;

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

// The file a write to path reaches: path itself, or where its chain of symbolic links ends (also
// when that file does not exist yet).
QString writtenFile(const QString &path)
{
    QString file = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops < 40 && QFileInfo(file).isSymLink(); ++hops) {
        const QString target = QFileInfo(file).symLinkTarget();
        if (target.isEmpty())
            break;
        file = target;
    }
    return file;
}

// The mode a new file gets: what creat(2) would give it under the process's umask.
mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

// Closes the descriptor when the staging of one file ends, whichever way it ends.
struct TDescriptor {
    int Fd = -1;
    ~TDescriptor()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
};

} // namespace

TFileReplacement::~TFileReplacement()
{
    for (const TStaged &staged : FStaged)
        if (!staged.Temporary.isEmpty())
            ::unlink(native(staged.Temporary).constData());
}

void TFileReplacement::Stage(const QString &path, QByteArrayView content)
{
    Stage(path, [content](const TSink &put) { put(content); });
}

void TFileReplacement::Stage(const QString &path, const TWriter &write)
{
    const QString shown = QDir::toNativeSeparators(path);
    const QString target = writtenFile(path);
    struct stat existing {};
    const bool exists = ::stat(native(target).constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        throw EFileWriteError(shown, reason(EISDIR));

    const QFileInfo targetInfo(target);
    QByteArray pattern =
        native(targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName()) +
        ".XXXXXX";
    TDescriptor file;
    file.Fd = ::mkstemp(pattern.data());
    if (file.Fd < 0)
        throw EFileWriteError(shown, reason(errno));
    FStaged.push_back({path, target, QFile::decodeName(pattern)});

    const auto fail = [&](int error) {
        ::unlink(pattern.constData());
        FStaged.back().Temporary.clear();
        throw EFileWriteError(shown, reason(error));
    };
    const TSink put = [&](QByteArrayView bytes) {
        const char *data = bytes.data();
        qsizetype left = bytes.size();
        while (left > 0) {
            const ssize_t written = ::write(file.Fd, data, size_t(std::min(left, WritePiece)));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0)
                fail(written < 0 ? errno : ENOSPC);
            data += written;
            left -= written;
        }
    };
    write(put);

    // The owner first: changing it may clear the set-user-ID bit that the mode then restores.
    if (exists) {
        if (::fchown(file.Fd, existing.st_uid, existing.st_gid) != 0 &&
            ::fchown(file.Fd, uid_t(-1), existing.st_gid) != 0) {
            // The process may not give the file away: it keeps the process's owner and group.
        }
        if (::fchmod(file.Fd, existing.st_mode & 07777) != 0)
            fail(errno);
    } else if (::fchmod(file.Fd, newFileMode()) != 0) {
        fail(errno);
    }
    if (::fsync(file.Fd) != 0)
        fail(errno);
    const int fd = file.Fd;
    file.Fd = -1;
    if (::close(fd) != 0)
        fail(errno);
}

void TFileReplacement::Commit()
{
    for (TStaged &staged : FStaged) {
        if (::rename(native(staged.Temporary).constData(), native(staged.Target).constData()) != 0)
            throw EFileWriteError(QDir::toNativeSeparators(staged.Path), reason(errno));
        staged.Temporary.clear();
    }
    // The renames themselves reach the disk with their folders.
    for (const TStaged &staged : FStaged) {
        TDescriptor folder;
        folder.Fd = ::open(native(QFileInfo(staged.Target).absolutePath()).constData(),
                           O_RDONLY | O_DIRECTORY);
        if (folder.Fd >= 0)
            ::fsync(folder.Fd);
    }
}
