// The POSIX side of NativeFile.h: descriptors, the *at() calls relative to an open folder,
// O_EXCL|O_NOFOLLOW for every new file, flock for the lock.
#include "files/NativeFile.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A file is written in pieces of this size rather than in one call: on the machines measured,
// one write(2) of a 100 MB map took 80-200 ms where the same bytes in 1 MiB pieces took 14 ms,
// steadily, and smaller pieces gained nothing more.
constexpr std::int64_t WritePiece = 1 << 20;

QByteArray native(const QString &path)
{
    // Callers use constData() of the returned array within the same full expression, as the
    // temporary ends with it.
    return QFile::encodeName(path);
}

std::error_code lastError()
{
    // Has to run before any other call that may set errno, close included.
    return {errno, std::generic_category()};
}

std::error_code result(int returned)
{
    return returned == 0 ? std::error_code() : lastError();
}

std::int64_t nanoseconds(const struct timespec &time)
{
    // Widened to 64 bits before multiplying: 2 s and 5 ns give 2000000005.
    return std::int64_t(time.tv_sec) * 1000000000 + time.tv_nsec;
}

TNativeInfo infoFrom(const struct stat &status)
{
    TNativeInfo info;
    info.Exists = true;
    info.Regular = S_ISREG(status.st_mode);
    info.Folder = S_ISDIR(status.st_mode);
    info.Link = S_ISLNK(status.st_mode);
    info.Size = status.st_size;
    info.ModifiedNs = nanoseconds(status.st_mtim);
    info.Device = status.st_dev;
    info.Inode = status.st_ino;
    // The mask drops the file type, so 0100644 becomes 0644.
    info.Mode = status.st_mode & 07777;
    info.Owner = status.st_uid;
    info.Group = status.st_gid;
    info.Links = status.st_nlink;
    info.WritableByOthers = (status.st_mode & S_IWOTH) != 0;
    return info;
}

} // namespace

void CloseNativeHandle(std::intptr_t &handle)
{
    if (handle != -1)
        ::close(int(handle));
    // Marked closed whatever close returned, so that a second call does nothing.
    handle = -1;
}

bool TNativeInfo::SameAs(const TNativeInfo &other) const
{
    // Device and inode together identify the file. Mode, owner and link count are not compared,
    // and two names that both lead nowhere count as the same.
    return Exists == other.Exists && Device == other.Device && Inode == other.Inode &&
           Size == other.Size && ModifiedNs == other.ModifiedNs;
}

TNativeInfo NativeInfo(const QString &path, bool followLinks)
{
    struct stat status {};
    const QByteArray name = native(path);
    const int got =
        followLinks ? ::stat(name.constData(), &status) : ::lstat(name.constData(), &status);
    // Any failure, such as a folder that may not be searched, looks the same as a missing file:
    // Exists is false.
    return got == 0 ? infoFrom(status) : TNativeInfo();
}

QString NativeReason(std::error_code error)
{
    // The category is not looked at: the value is read as an errno number, which fits lastError
    // and make_error_code(std::errc).
    return QString::fromLocal8Bit(std::strerror(error.value()));
}

std::error_code TNativeFile::OpenToRead(const QString &path, TNativeFile &file)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return lastError();
    // The assignment closes whatever file held before; a failed open leaves it as it was.
    file = TNativeFile(fd);
    return {};
}

std::error_code TNativeFile::CreateNew(const QString &path, unsigned mode, TNativeFile &file)
{
    // O_EXCL fails with EEXIST on any name that is taken, even by a link that leads nowhere. The
    // umask may narrow the mode here, unlike in TNativeFolder::CreateNew.
    const int fd = ::open(native(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
    if (fd < 0)
        return lastError();
    file = TNativeFile(fd);
    return {};
}

std::error_code TNativeFile::Write(QByteArrayView bytes)
{
    const char *data = bytes.data();
    std::int64_t left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(int(FHandle), data, size_t(std::min(left, WritePiece)));
        // A signal came before anything was written, so the same piece is tried again.
        if (written < 0 && errno == EINTR)
            continue;
        if (written < 0)
            return lastError();
        // A write that took nothing: the disk has no room left.
        if (written == 0)
            return std::make_error_code(std::errc::no_space_on_device);
        // write may take only part of a piece; the next turn goes on from where it stopped.
        data += written;
        left -= written;
    }
    return {};
}

std::error_code TNativeFile::Read(char *data, std::int64_t size, std::int64_t &got)
{
    got = 0;
    // One read may return less than asked before the end of the file, so only a read of 0 bytes
    // ends the loop early. After an error, got still tells how much arrived.
    while (got < size) {
        const ssize_t read = ::read(int(FHandle), data + got, size_t(size - got));
        if (read < 0 && errno == EINTR)
            continue;
        if (read < 0)
            return lastError();
        if (read == 0)
            break;
        got += read;
    }
    return {};
}

// Tries owner and group together, then the group alone, since an ordinary process may give its
// file to another group it belongs to; uid_t(-1) leaves the owner as it is. Neither refusal is
// reported: the result is that of SetMode.
std::error_code TNativeFile::TakeOwnerAndMode(const TNativeInfo &of)
{
    // The owner first: changing it may clear the set-user-ID bit that the mode then restores.
    if (::fchown(int(FHandle), of.Owner, of.Group) != 0 &&
        ::fchown(int(FHandle), uid_t(-1), of.Group) != 0) {
        // The process may not give the file away: it keeps the process's owner and group.
    }
    return SetMode(of.Mode);
}

std::error_code TNativeFile::SetMode(unsigned mode)
{
    return result(::fchmod(int(FHandle), mode_t(mode)));
}

std::error_code TNativeFile::Flush()
{
    return result(::fsync(int(FHandle)));
}

std::error_code TNativeFile::Close()
{
    // The handle is given up before the close, so that the destructor does not close the number
    // again, even after an error. A second Close reports success.
    const int fd = int(std::exchange(FHandle, -1));
    return fd == -1 ? std::error_code() : result(::close(fd));
}

TNativeInfo TNativeFile::Info() const
{
    struct stat status {};
    return ::fstat(int(FHandle), &status) == 0 ? infoFrom(status) : TNativeInfo();
}

std::error_code TNativeFolder::Open(const QString &path, TNativeFolder &folder)
{
    // O_NOFOLLOW covers only the last part of path; links among the folders above it are followed.
    const int fd =
        ::open(native(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return lastError();
    // The folder held before is closed only now, so a failed Open leaves it usable.
    CloseNativeHandle(folder.FHandle);
    folder.FHandle = fd;
    folder.FPath = path;
    return {};
}

std::error_code TNativeFolder::Make(const QString &path, unsigned mode)
{
    // EEXIST comes for any name that is taken, not only for a folder; Open is what tells them
    // apart.
    if (::mkdir(native(path).constData(), mode_t(mode)) == 0 || errno == EEXIST)
        return {};
    return lastError();
}

QString TNativeFolder::PathOf(const QString &name) const
{
    // Built from the path given to Open, so it does not follow a folder that was renamed since,
    // while calls through FHandle do.
    return FPath + u'/' + name;
}

TNativeInfo TNativeFolder::Info() const
{
    struct stat status {};
    return ::fstat(int(FHandle), &status) == 0 ? infoFrom(status) : TNativeInfo();
}

TNativeInfo TNativeFolder::InfoOf(const QString &name) const
{
    struct stat status {};
    return ::fstatat(int(FHandle), native(name).constData(), &status, AT_SYMLINK_NOFOLLOW) == 0
               ? infoFrom(status)
               : TNativeInfo();
}

std::error_code TNativeFolder::CreateNew(const QString &name, unsigned mode,
                                         TNativeFile &file) const
{
    const int fd = ::openat(int(FHandle), native(name).constData(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
    if (fd < 0)
        return lastError();
    file = TNativeFile(fd);
    // The mode is the file's whatever the umask says: never wider, never narrower than asked.
    return file.SetMode(mode);
}

std::error_code TNativeFolder::OpenToRead(const QString &name, TNativeFile &file) const
{
    const int fd =
        ::openat(int(FHandle), native(name).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return lastError();
    file = TNativeFile(fd);
    return {};
}

std::error_code TNativeFolder::LinkFrom(const QString &sourcePath, const QString &name) const
{
    // Without AT_SYMLINK_FOLLOW a link at sourcePath is itself given the second name. Both names
    // must lie on one file system, and a taken name is refused.
    return result(::linkat(AT_FDCWD, native(sourcePath).constData(), int(FHandle),
                           native(name).constData(), 0));
}

std::error_code TNativeFolder::Rename(const QString &name, const QString &newName) const
{
    // A file already at newName is replaced in one step.
    return result(::renameat(int(FHandle), native(name).constData(), int(FHandle),
                             native(newName).constData()));
}

std::error_code TNativeFolder::Remove(const QString &name) const
{
    // With flags 0 only names of non-folders are removed.
    return result(::unlinkat(int(FHandle), native(name).constData(), 0));
}

std::error_code TNativeFolder::Flush() const
{
    // Flushing a file does not ensure that its name in the folder lasts; that takes an fsync of
    // the folder.
    return result(::fsync(int(FHandle)));
}

std::error_code TNativeFolder::SetOwner(std::uint32_t owner, std::uint32_t group) const
{
    return result(::fchown(int(FHandle), owner, group));
}

std::error_code ReplaceNative(const QString &temporary, const QString &target)
{
    // rename is atomic: whoever opens target gets the old file or the new one, never a partial
    // one. It fails across file systems.
    return result(::rename(native(temporary).constData(), native(target).constData()));
}

std::error_code ProbeReplaceable(const QString &)
{
    // A rename replaces a file whoever holds it open.
    return {};
}

std::error_code RemoveNative(const QString &path)
{
    return result(::unlink(native(path).constData()));
}

std::error_code FlushFolderOf(const QString &path)
{
    // Keeps the slash, so /maps/a.map gives /maps/ and /a.map gives /. Without a slash lastIndexOf
    // returns -1, the result is empty, and the current folder is meant.
    QString folder = path.left(path.lastIndexOf(u'/') + 1);
    if (folder.isEmpty())
        folder = QStringLiteral(".");
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return lastError();
    // Turned into an error code before close, which may change errno.
    const std::error_code flushed = result(::fsync(fd));
    ::close(fd);
    return flushed;
}

bool RunsAsAdministrator()
{
    return ::geteuid() == 0;
}

unsigned NewFileMode()
{
    // The umask can only be read by setting it, so it is put back at once. With 022 the result is
    // 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

TNativeLock::~TNativeLock()
{
    Unlock();
}

std::error_code TNativeLock::TryLock(const QString &path, unsigned mode, const QByteArray &holder)
{
    // An object holds one lock at a time; an earlier one is released even if this try fails.
    Unlock();
    // A link planted at the lock's name is refused, not followed.
    const int fd =
        ::open(native(path).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, mode_t(mode));
    if (fd < 0)
        return lastError();
    struct stat opened {};
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return std::make_error_code(std::errc::invalid_argument);
    }
    // LOCK_NB returns EWOULDBLOCK at once instead of waiting for the holder.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const std::error_code busy = lastError();
        ::close(fd);
        return busy;
    }
    // The holder removes the file when it lets go: a lock taken on a file that lost its name
    // meanwhile locks nothing, and the next try opens the file that has it now.
    struct stat named {};
    // Say A unlinks the file after B opened it: B's flock then succeeds on a file without a name,
    // while C can create and lock a new one. Comparing device and inode turns B away.
    if (::lstat(native(path).constData(), &named) != 0 || named.st_dev != opened.st_dev ||
        named.st_ino != opened.st_ino) {
        ::close(fd);
        return std::make_error_code(std::errc::resource_unavailable_try_again);
    }
    // Set only after all checks, because Unlock removes the file at FPath whenever FHandle is set.
    FHandle = fd;
    FPath = path;
    // Emptied first, so that nothing of a longer earlier text remains behind the new one.
    if (::ftruncate(fd, 0) == 0 && ::pwrite(fd, holder.constData(), size_t(holder.size()), 0)) {
        // Who holds it is a courtesy to the one who waits; the lock holds without it.
    }
    return {};
}

QByteArray TNativeLock::Holder(const QString &path)
{
    const int fd = ::open(native(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray text(256, '\0');
    const ssize_t got = ::pread(fd, text.data(), size_t(text.size()), 0);
    ::close(fd);
    // At most 256 bytes are read; an error or an empty file gives an empty text.
    text.truncate(got > 0 ? got : 0);
    return text.trimmed();
}

void TNativeLock::Unlock()
{
    // The name goes while the lock is still held. Released first, the lock could be taken by
    // another process, whose file would then be removed.
    if (FHandle == -1)
        return;
    ::unlink(native(FPath).constData());
    ::flock(int(FHandle), LOCK_UN);
    CloseNativeHandle(FHandle);
}

QByteArray NativeProcessName()
{
    QByteArray name;
    // Where this file cannot be opened the name stays empty, leaving a space and the process
    // number. The line break that ends its content is trimmed below.
    const int fd = ::open("/proc/self/comm", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        name.resize(64);
        const ssize_t got = ::read(fd, name.data(), size_t(name.size()));
        ::close(fd);
        name.truncate(got > 0 ? got : 0);
    }
    return name.trimmed() + ' ' + QByteArray::number(qint64(::getpid()));
}

// SIGKILL cannot be caught, so no destructor or exit handler runs; _exit makes sure that the
// function does not return.
void StopProcessNow()
{
    ::raise(SIGKILL);
    ::_exit(137);
}
