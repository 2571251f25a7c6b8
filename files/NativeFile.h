#pragma once

// The system's side of writing files: everything a save asks of the operating system, behind
// one small interface. NativeFile_posix.cpp implements it with descriptors and the *at() calls;
// a Win32 source with handles sits beside it, chosen in CMake. Nothing above this header knows
// which one runs. Free of Qt but for the QString that names paths.

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <system_error>

// What the system says of one name: the file it leads to (or the link itself when asked not to
// follow one).
struct TNativeInfo {
    bool Exists = false;
    bool Regular = false;
    bool Folder = false;
    bool Link = false;
    std::int64_t Size = 0;
    std::int64_t ModifiedNs = 0;
    std::uint64_t Device = 0; // with Inode: the file's identity
    std::uint64_t Inode = 0;
    unsigned Mode = 0; // permission bits, 07777 at most
    std::uint32_t Owner = 0;
    std::uint32_t Group = 0;
    std::uint64_t Links = 0;       // how many names the file has
    bool WritableByOthers = false; // anyone not its owner or group may change it
    std::uint32_t Attributes = 0;  // Windows' own flags of the file (hidden, system); 0 elsewhere

    // Whether both name one file and its content did not change in between (its size and
    // modification time; a second name given to it changes neither).
    bool SameAs(const TNativeInfo &other) const;
};

// The file a name leads to (followLinks) or the name itself.
TNativeInfo NativeInfo(const QString &path, bool followLinks);

// The system's description of an error, in the user's language.
QString NativeReason(std::error_code error);

// Closes a descriptor or handle (-1: none) and marks it closed.
void CloseNativeHandle(std::intptr_t &handle);

// An open file (a descriptor here, a handle on Windows); closed when it goes.
class TNativeFile {
public:
    TNativeFile() = default;
    ~TNativeFile();
    TNativeFile(TNativeFile &&other) noexcept;
    TNativeFile &operator=(TNativeFile &&other) noexcept;
    TNativeFile(const TNativeFile &) = delete;
    TNativeFile &operator=(const TNativeFile &) = delete;

    bool IsOpen() const { return FHandle != -1; }

    // Opens an existing file to read, following links.
    static std::error_code OpenToRead(const QString &path, TNativeFile &file);
    // Creates path as a new file (never one that exists, never through a link) with the mode.
    static std::error_code CreateNew(const QString &path, unsigned mode, TNativeFile &file);

    // Writes all of bytes; a write cut short gives the system's reason (ENOSPC for a full disk).
    std::error_code Write(QByteArrayView bytes);
    // Reads up to size bytes; fewer only at the end of the file.
    std::error_code Read(char *data, std::int64_t size, std::int64_t &got);
    // Gives the file the owner and group of another where the process may, then its mode.
    std::error_code TakeOwnerAndMode(const TNativeInfo &of);
    std::error_code SetMode(unsigned mode);
    // The file's content on the disk.
    std::error_code Flush();
    std::error_code Close();
    TNativeInfo Info() const;

private:
    friend class TNativeFolder;
    explicit TNativeFile(std::intptr_t handle) : FHandle(handle) {}
    std::intptr_t FHandle = -1;
};

// A folder opened without following a link at its own name: every name below is looked up in
// that folder, so that a link planted after the folder was opened cannot send a write elsewhere.
class TNativeFolder {
public:
    TNativeFolder() = default;
    ~TNativeFolder();
    TNativeFolder(TNativeFolder &&other) noexcept;
    TNativeFolder &operator=(TNativeFolder &&other) noexcept;
    TNativeFolder(const TNativeFolder &) = delete;
    TNativeFolder &operator=(const TNativeFolder &) = delete;

    // Opens path as a folder; ELOOP when it is a link, ENOTDIR when not a folder.
    static std::error_code Open(const QString &path, TNativeFolder &folder);
    // Creates one folder (its parent must exist) with the mode; an existing one is fine.
    static std::error_code Make(const QString &path, unsigned mode);

    bool IsOpen() const { return FHandle != -1; }
    const QString &Path() const { return FPath; }
    QString PathOf(const QString &name) const;
    TNativeInfo Info() const;

    // A name inside, not followed when it is a link.
    TNativeInfo InfoOf(const QString &name) const;
    // Creates name as a new file (O_EXCL, never through a link).
    std::error_code CreateNew(const QString &name, unsigned mode, TNativeFile &file) const;
    // Creates name as a new file, lets write fill it, then flushes and closes it; a file that
    // could not be written completely is removed again, and the first error returned.
    std::error_code WriteNew(const QString &name, unsigned mode,
                             const std::function<std::error_code(TNativeFile &)> &write) const;
    // Opens name to read, never through a link.
    std::error_code OpenToRead(const QString &name, TNativeFile &file) const;
    // Gives the file at sourcePath (no link, it is taken as it is) a second name inside.
    std::error_code LinkFrom(const QString &sourcePath, const QString &name) const;
    // Renames name over newName, both inside.
    std::error_code Rename(const QString &name, const QString &newName) const;
    std::error_code Remove(const QString &name) const;
    // Makes the names inside (created, renamed, removed) last on the disk.
    std::error_code Flush() const;
    // Gives the folder itself an owner and group.
    std::error_code SetOwner(std::uint32_t owner, std::uint32_t group) const;

private:
    std::intptr_t FHandle = -1;
    QString FPath;
};

// Renames temporary over target, both in one folder; the target's old file goes.
std::error_code ReplaceNative(const QString &temporary, const QString &target);
// Whether the file at path may be replaced now. On Windows a program that keeps the file open
// without letting others delete it (the dispatch system holds its map so) keeps it from being
// replaced: errc::device_or_resource_busy. POSIX systems replace any file; a missing one is fine.
std::error_code ProbeReplaceable(const QString &path);
// Removes a name (a link itself, never what it leads to).
std::error_code RemoveNative(const QString &path);
// Flushes the folder that holds path, so that a rename or creation in it lasts.
std::error_code FlushFolderOf(const QString &path);

// Whether the process runs with the rights of the system's administrator (root).
bool RunsAsAdministrator();
// The mode a new file gets under the process's settings (0666 less the umask).
unsigned NewFileMode();

// An exclusive advisory lock on a lock file, held while the object lives (flock here,
// LockFileEx on Windows). While held, the file names the holder: the program and its process;
// it goes with the lock, so that no lock file stays behind.
class TNativeLock {
public:
    TNativeLock() = default;
    ~TNativeLock();
    TNativeLock(const TNativeLock &) = delete;
    TNativeLock &operator=(const TNativeLock &) = delete;

    // Tries once: EWOULDBLOCK (errc::resource_unavailable_try_again) when another holds it.
    // holder is written into the file once the lock is taken.
    std::error_code TryLock(const QString &path, unsigned mode, const QByteArray &holder);
    // What the holder wrote into the lock file (who holds it).
    static QByteArray Holder(const QString &path);
    void Unlock();

private:
    std::intptr_t FHandle = -1;
    QString FPath;
};

// This process: its number and the program's name, as a lock's holder is told.
QByteArray NativeProcessName();

// Ends the process at once, as a crash would: nothing is cleaned up, nothing flushed.
[[noreturn]] void StopProcessNow();
