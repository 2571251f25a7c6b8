// The Win32 side of NativeFile.h: handles opened by wide (UTF-16) paths, never through the ANSI
// code page; CREATE_NEW with FILE_FLAG_OPEN_REPARSE_POINT for every new file, so that nothing is
// written through a link; a replacement by one rename (FileRenameInfoEx, else MoveFileExW, with
// ReplaceFileW only for a file held open throughout), after the replaced file's own access rules
// and flags are put on the new file; CreateHardLinkW for second names; LockFileEx for the lock.
#include "files/NativeFile.h"

#include <QDir>
#include <QFileInfo>

#include <windows.h>

#include <aclapi.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

// As on Linux, a file is written in pieces of 1 MiB rather than in one call.
constexpr std::int64_t WritePiece = 1 << 20;

// The flags a replacement carries over from the file it replaces: what the user set.
constexpr DWORD KeptAttributes = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
                                 FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

// Every program may read, write and delete what maptags has open, as Linux allows: it is the
// others' refusal (a map held without sharing) that a save must meet, not maptags' own.
constexpr DWORD ShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Win32 error codes as std::error_code: their text is the system's own, in the user's language,
// and they compare equal to the POSIX conditions the layers above test for.
class TWin32Category : public std::error_category {
public:
    const char *name() const noexcept override { return "win32"; }

    std::string message(int code) const override { return SystemText(DWORD(code)).toStdString(); }

    std::error_condition default_error_condition(int code) const noexcept override
    {
        switch (DWORD(code)) {
        case ERROR_FILE_NOT_FOUND:
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
        case ERROR_BAD_NETPATH:
        case ERROR_BAD_PATHNAME:
            return std::errc::no_such_file_or_directory;
        case ERROR_ACCESS_DENIED:
        case ERROR_WRITE_PROTECT:
            return std::errc::permission_denied;
        case ERROR_FILE_EXISTS:
        case ERROR_ALREADY_EXISTS:
            return std::errc::file_exists;
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE:
            return std::errc::device_or_resource_busy;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return std::errc::no_space_on_device;
        case ERROR_DIRECTORY:
            return std::errc::not_a_directory;
        case ERROR_CANT_ACCESS_FILE:
        case ERROR_CANT_RESOLVE_FILENAME:
            return std::errc::too_many_symbolic_link_levels;
        case ERROR_NOT_SAME_DEVICE:
            return std::errc::cross_device_link;
        case ERROR_NOT_SUPPORTED:
        case ERROR_INVALID_FUNCTION:
            return std::errc::operation_not_supported;
        case ERROR_TOO_MANY_LINKS:
            return std::errc::too_many_links;
        case ERROR_DIR_NOT_EMPTY:
            return std::errc::directory_not_empty;
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
            return std::errc::not_enough_memory;
        default:
            return {code, *this};
        }
    }

    static QString SystemText(DWORD code)
    {
        wchar_t *text = nullptr;
        const DWORD length =
            FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                               FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
        QString result = length ? QString::fromWCharArray(text, int(length)).trimmed()
                                : QStringLiteral("Win32 error %1").arg(code);
        LocalFree(text);
        return result;
    }
};

const TWin32Category &win32Category()
{
    static const TWin32Category category;
    return category;
}

std::error_code win32Error(DWORD code)
{
    return {int(code), win32Category()};
}

std::error_code lastError()
{
    return win32Error(GetLastError());
}

std::error_code result(BOOL succeeded)
{
    return succeeded ? std::error_code() : lastError();
}

// A path as the wide functions take it: UTF-16 with "\" separators.
std::wstring wide(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

HANDLE handleOf(std::intptr_t handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

std::intptr_t keptHandle(HANDLE handle)
{
    return handle == INVALID_HANDLE_VALUE ? -1 : reinterpret_cast<std::intptr_t>(handle);
}

// Nanoseconds since 1970 from a FILETIME's 100 ns since 1601.
std::int64_t nanoseconds(const FILETIME &time)
{
    const std::int64_t ticks =
        std::int64_t((std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    return (ticks - 116444736000000000LL) * 100;
}

// Symbolic links and junctions are links; other reparse points (a cloud placeholder, a
// deduplicated file) are the files they stand for.
bool isLinkTag(HANDLE handle, DWORD attributes)
{
    if (!(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return false;
    FILE_ATTRIBUTE_TAG_INFO tag{};
    if (!GetFileInformationByHandleEx(handle, FileAttributeTagInfo, &tag, sizeof(tag)))
        return true;
    return tag.ReparseTag == IO_REPARSE_TAG_SYMLINK || tag.ReparseTag == IO_REPARSE_TAG_MOUNT_POINT;
}

TNativeInfo infoFrom(HANDLE handle)
{
    BY_HANDLE_FILE_INFORMATION status{};
    if (!GetFileInformationByHandle(handle, &status))
        return {};
    TNativeInfo info;
    info.Exists = true;
    info.Link = isLinkTag(handle, status.dwFileAttributes);
    info.Folder = !info.Link && (status.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    info.Regular = !info.Link && !info.Folder;
    info.Size = std::int64_t((std::uint64_t(status.nFileSizeHigh) << 32) | status.nFileSizeLow);
    info.ModifiedNs = nanoseconds(status.ftLastWriteTime);
    info.Device = status.dwVolumeSerialNumber;
    info.Inode = (std::uint64_t(status.nFileIndexHigh) << 32) | status.nFileIndexLow;
    // The read-only flag is Windows' one permission bit of a file; its owner and rights are kept
    // by the replacement itself.
    const bool readOnly = status.dwFileAttributes & FILE_ATTRIBUTE_READONLY;
    info.Mode = info.Folder ? 0777 : readOnly ? 0444 : 0666;
    info.Links = status.nNumberOfLinks;
    info.Attributes = status.dwFileAttributes;
    return info;
}

// A handle for the name itself (noFollow) or for what it leads to, to read the file's status
// only: status access is never refused by another program's sharing.
HANDLE openForStatus(const QString &path, bool followLinks)
{
    return CreateFileW(
        wide(path).c_str(), FILE_READ_ATTRIBUTES, ShareAll, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT), nullptr);
}

std::error_code setAttributes(HANDLE handle, DWORD attributes)
{
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof(basic)))
        return lastError();
    basic.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
    return result(SetFileInformationByHandle(handle, FileBasicInfo, &basic, sizeof(basic)));
}

std::error_code createNew(const QString &path, std::intptr_t &handle)
{
    const HANDLE created =
        CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (created == INVALID_HANDLE_VALUE)
        return lastError();
    handle = keptHandle(created);
    return {};
}

std::error_code removeName(const QString &path)
{
    const std::wstring name = wide(path);
    if (DeleteFileW(name.c_str()))
        return {};
    const std::error_code error = lastError();
    // A link to a folder is removed as a folder, never what it leads to.
    const DWORD attributes = GetFileAttributesW(name.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
        (attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return result(RemoveDirectoryW(name.c_str()));
    return error;
}

// Flushes a folder's names where the volume allows it; NTFS journals them in any case.
std::error_code flushFolder(const QString &path)
{
    const HANDLE folder = CreateFileW(wide(path).c_str(), GENERIC_WRITE, ShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE)
        return {};
    FlushFileBuffers(folder);
    CloseHandle(folder);
    return {};
}

// The access rules set on the replaced file itself go onto its replacement, which has only those
// it inherits from the folder the two share. Rules the file merely inherits are left to the
// system, which gives the replacement the same. As ReplaceFileW with
// REPLACEFILE_IGNORE_ACL_ERRORS, rules that cannot be read or set do not stop the save.
void carryAccessRules(const std::wstring &replaced, const std::wstring &replacement)
{
    PACL rules = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoW(replaced.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, &rules, nullptr, &descriptor) != ERROR_SUCCESS)
        return;
    SECURITY_DESCRIPTOR_CONTROL control = 0;
    DWORD revision = 0;
    GetSecurityDescriptorControl(descriptor, &control, &revision);
    const bool shielded = control & SE_DACL_PROTECTED;
    bool ownRule = false;
    for (DWORD i = 0; rules && i < rules->AceCount && !ownRule; ++i) {
        void *rule = nullptr;
        if (GetAce(rules, i, &rule))
            ownRule = !(static_cast<ACE_HEADER *>(rule)->AceFlags & INHERITED_ACE);
    }
    if (shielded || ownRule)
        SetNamedSecurityInfoW(const_cast<wchar_t *>(replacement.c_str()), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION |
                                  (shielded ? PROTECTED_DACL_SECURITY_INFORMATION
                                            : UNPROTECTED_DACL_SECURITY_INFORMATION),
                              nullptr, nullptr, rules, nullptr);
    LocalFree(descriptor);
}

// FILE_RENAME_INFO with the flags of FileRenameInfoEx, declared here whatever Windows version the
// headers are set to.
struct TRenameInfo {
    DWORD Flags;
    HANDLE RootDirectory;
    DWORD FileNameLength;
    WCHAR FileName[1];
};
constexpr auto RenameInfoEx = FILE_INFO_BY_HANDLE_CLASS(22);
constexpr DWORD RenameReplaceIfExists = 0x1;
constexpr DWORD RenamePosixSemantics = 0x2;

// Renames from over to in one step: a reader finds the old file or the new one, never none, and a
// reader that holds the old file open (sharing its deletion) keeps reading it. The Win32 error,
// or ERROR_SUCCESS.
DWORD renameOver(const std::wstring &from, const std::wstring &to)
{
    const HANDLE handle = CreateFileW(from.c_str(), DELETE | SYNCHRONIZE, ShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return GetLastError();
    const DWORD nameBytes = DWORD(to.size() * sizeof(WCHAR));
    std::vector<char> buffer(sizeof(TRenameInfo) + nameBytes);
    auto *info = reinterpret_cast<TRenameInfo *>(buffer.data());
    info->Flags = RenameReplaceIfExists | RenamePosixSemantics;
    info->FileNameLength = nameBytes;
    std::memcpy(info->FileName, to.data(), nameBytes);
    const bool renamed =
        SetFileInformationByHandle(handle, RenameInfoEx, info, DWORD(buffer.size()));
    const DWORD error = renamed ? ERROR_SUCCESS : GetLastError();
    CloseHandle(handle);
    return error;
}

// Where the one-step replacement is missing (FAT, a network share, Windows before 10, Wine), a
// rename replaces only a file nobody holds open. A reader that holds it for a moment (another
// program loading the map, a virus scanner, the search indexer) is waited for, a little; past that
// ReplaceFileW, which replaces a held file but leaves the name empty for a moment, does it.
DWORD renameOverUnheld(const std::wstring &from, const std::wstring &to, bool replacing)
{
    // Half a second, in waits that grow from 1 ms to 64 ms.
    DWORD waited = 0;
    for (DWORD wait = 1;; wait = std::min<DWORD>(wait * 2, 64)) {
        if (MoveFileExW(from.c_str(), to.c_str(),
                        MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            return ERROR_SUCCESS;
        const DWORD error = GetLastError();
        const bool held = error == ERROR_SHARING_VIOLATION ||
                          (error == ERROR_ACCESS_DENIED &&
                           !(GetFileAttributesW(to.c_str()) & FILE_ATTRIBUTE_READONLY));
        if (!replacing || !held)
            return error;
        if (waited >= 500)
            break;
        Sleep(wait);
        waited += wait;
    }
    if (ReplaceFileW(to.c_str(), from.c_str(), nullptr,
                     REPLACEFILE_IGNORE_MERGE_ERRORS | REPLACEFILE_IGNORE_ACL_ERRORS, nullptr,
                     nullptr))
        return ERROR_SUCCESS;
    // Held all along, and held without sharing its deletion: the holder is what stops the save,
    // whether or not it still holds the file when the reason is looked for.
    const DWORD error = GetLastError();
    return error == ERROR_UNABLE_TO_REMOVE_REPLACED || error == ERROR_ACCESS_DENIED
               ? ERROR_SHARING_VIOLATION
               : error;
}

QString parentOf(const QString &path)
{
    const QString folder = QFileInfo(path).absolutePath();
    return folder.isEmpty() ? QStringLiteral(".") : folder;
}

} // namespace

void CloseNativeHandle(std::intptr_t &handle)
{
    if (handle != -1)
        CloseHandle(handleOf(handle));
    handle = -1;
}

bool TNativeInfo::SameAs(const TNativeInfo &other) const
{
    return Exists == other.Exists && Device == other.Device && Inode == other.Inode &&
           Size == other.Size && ModifiedNs == other.ModifiedNs;
}

TNativeInfo NativeInfo(const QString &path, bool followLinks)
{
    const HANDLE handle = openForStatus(path, followLinks);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    const TNativeInfo info = infoFrom(handle);
    CloseHandle(handle);
    return info;
}

QString NativeReason(std::error_code error)
{
    if (error.category() == win32Category())
        return TWin32Category::SystemText(DWORD(error.value()));
    return QString::fromLocal8Bit(std::strerror(error.value()));
}

std::error_code TNativeFile::OpenToRead(const QString &path, TNativeFile &file)
{
    const HANDLE handle = CreateFileW(wide(path).c_str(), GENERIC_READ, ShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lastError();
    file = TNativeFile(keptHandle(handle));
    return {};
}

std::error_code TNativeFile::CreateNew(const QString &path, unsigned mode, TNativeFile &file)
{
    std::intptr_t handle = -1;
    if (const std::error_code error = createNew(path, handle))
        return error;
    file = TNativeFile(handle);
    return (mode & 0222) ? std::error_code() : file.SetMode(mode);
}

std::error_code TNativeFile::Write(QByteArrayView bytes)
{
    const char *data = bytes.data();
    std::int64_t left = bytes.size();
    while (left > 0) {
        DWORD written = 0;
        if (!WriteFile(handleOf(FHandle), data, DWORD(std::min(left, WritePiece)), &written,
                       nullptr))
            return lastError();
        // A write that took nothing: the disk has no room left.
        if (written == 0)
            return win32Error(ERROR_DISK_FULL);
        data += written;
        left -= std::int64_t(written);
    }
    return {};
}

std::error_code TNativeFile::Read(char *data, std::int64_t size, std::int64_t &got)
{
    got = 0;
    while (got < size) {
        DWORD read = 0;
        if (!ReadFile(handleOf(FHandle), data + got, DWORD(std::min(size - got, WritePiece)), &read,
                      nullptr))
            return lastError();
        if (read == 0)
            break;
        got += std::int64_t(read);
    }
    return {};
}

std::error_code TNativeFile::TakeOwnerAndMode(const TNativeInfo &of)
{
    // The flags the user set are taken here; the access rules set on the file itself are carried
    // over as the file is replaced. The owner is whoever saves, as for any new file.
    if (const std::error_code error =
            setAttributes(handleOf(FHandle), of.Attributes & KeptAttributes))
        return error;
    return SetMode(of.Mode);
}

std::error_code TNativeFile::SetMode(unsigned mode)
{
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandleEx(handleOf(FHandle), FileBasicInfo, &basic, sizeof(basic)))
        return lastError();
    DWORD attributes = basic.FileAttributes & ~DWORD(FILE_ATTRIBUTE_NORMAL);
    attributes = (mode & 0222) ? attributes & ~DWORD(FILE_ATTRIBUTE_READONLY)
                               : attributes | FILE_ATTRIBUTE_READONLY;
    return setAttributes(handleOf(FHandle), attributes);
}

std::error_code TNativeFile::Flush()
{
    return result(FlushFileBuffers(handleOf(FHandle)));
}

std::error_code TNativeFile::Close()
{
    const std::intptr_t handle = std::exchange(FHandle, -1);
    return handle == -1 ? std::error_code() : result(CloseHandle(handleOf(handle)));
}

TNativeInfo TNativeFile::Info() const
{
    return infoFrom(handleOf(FHandle));
}

std::error_code TNativeFolder::Open(const QString &path, TNativeFolder &folder)
{
    // Held without FILE_SHARE_DELETE: while the save runs, nobody can rename the folder away or
    // put a link in its place, so the names below it stay the names in it.
    const HANDLE handle =
        CreateFileW(wide(path).c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lastError();
    const TNativeInfo info = infoFrom(handle);
    if (info.Link || !info.Folder) {
        CloseHandle(handle);
        return std::make_error_code(info.Link ? std::errc::too_many_symbolic_link_levels
                                              : std::errc::not_a_directory);
    }
    CloseNativeHandle(folder.FHandle);
    folder.FHandle = keptHandle(handle);
    folder.FPath = path;
    return {};
}

std::error_code TNativeFolder::Make(const QString &path, unsigned)
{
    if (CreateDirectoryW(wide(path).c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS)
        return {};
    return lastError();
}

QString TNativeFolder::PathOf(const QString &name) const
{
    return FPath + u'/' + name;
}

TNativeInfo TNativeFolder::Info() const
{
    return infoFrom(handleOf(FHandle));
}

TNativeInfo TNativeFolder::InfoOf(const QString &name) const
{
    return NativeInfo(PathOf(name), false);
}

std::error_code TNativeFolder::CreateNew(const QString &name, unsigned mode,
                                         TNativeFile &file) const
{
    return TNativeFile::CreateNew(PathOf(name), mode, file);
}

std::error_code TNativeFolder::OpenToRead(const QString &name, TNativeFile &file) const
{
    const HANDLE handle =
        CreateFileW(wide(PathOf(name)).c_str(), GENERIC_READ, ShareAll, nullptr, OPEN_EXISTING,
                    FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return lastError();
    file = TNativeFile(keptHandle(handle));
    if (!file.Info().Regular) {
        file = TNativeFile();
        return std::make_error_code(std::errc::too_many_symbolic_link_levels);
    }
    return {};
}

std::error_code TNativeFolder::LinkFrom(const QString &sourcePath, const QString &name) const
{
    return result(CreateHardLinkW(wide(PathOf(name)).c_str(), wide(sourcePath).c_str(), nullptr));
}

std::error_code TNativeFolder::Rename(const QString &name, const QString &newName) const
{
    return result(MoveFileExW(wide(PathOf(name)).c_str(), wide(PathOf(newName)).c_str(),
                              MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
}

std::error_code TNativeFolder::Remove(const QString &name) const
{
    return removeName(PathOf(name));
}

std::error_code TNativeFolder::Flush() const
{
    return flushFolder(FPath);
}

std::error_code TNativeFolder::SetOwner(std::uint32_t, std::uint32_t) const
{
    // A new folder takes its rights from the folder above it, as the map beside it did.
    return {};
}

std::error_code ProbeReplaceable(const QString &path)
{
    // A replacement deletes the old file's name: whoever holds the file without sharing its
    // deletion refuses this open with a sharing violation, and the save stops before it starts.
    const HANDLE handle = CreateFileW(wide(path).c_str(), DELETE | FILE_READ_ATTRIBUTES, ShareAll,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? std::error_code()
                                                                              : win32Error(error);
    }
    const TNativeInfo info = infoFrom(handle);
    CloseHandle(handle);
    // A read-only file is not replaced behind the flag its owner set.
    if (info.Mode == 0444)
        return win32Error(ERROR_ACCESS_DENIED);
    return {};
}

std::error_code ReplaceNative(const QString &temporary, const QString &target)
{
    const std::wstring from = wide(temporary);
    const std::wstring to = wide(target);
    const bool replacing = NativeInfo(target, false).Exists;
    if (replacing)
        carryAccessRules(to, from);
    // In one step where the file system can (NTFS on Windows 10 and later), else by the rename
    // that replaces only an unheld file.
    DWORD error = renameOver(from, to);
    if (error == ERROR_INVALID_PARAMETER || error == ERROR_NOT_SUPPORTED ||
        error == ERROR_INVALID_FUNCTION)
        error = renameOverUnheld(from, to, replacing);
    if (error == ERROR_SUCCESS)
        return {};
    // Nothing was replaced: the probe tells why (a program holding the file, its read-only flag).
    if (const std::error_code why = ProbeReplaceable(target))
        return why;
    return win32Error(error);
}

std::error_code RemoveNative(const QString &path)
{
    return removeName(path);
}

std::error_code FlushFolderOf(const QString &path)
{
    return flushFolder(parentOf(path));
}

bool RunsAsAdministrator()
{
    // The backup folder's checks compare POSIX owners; on Windows the folder's rights come from
    // the folder above it and the save leaves them as they are.
    return false;
}

unsigned NewFileMode()
{
    return 0666;
}

TNativeLock::~TNativeLock()
{
    Unlock();
}

namespace {

// The lock is taken on one byte far beyond the holder's text: Windows' locks are mandatory, and
// the one who waits must still read who holds it.
constexpr DWORD LockOffsetHigh = 0x40000000;

bool sameFile(HANDLE a, HANDLE b)
{
    BY_HANDLE_FILE_INFORMATION first{}, second{};
    return GetFileInformationByHandle(a, &first) && GetFileInformationByHandle(b, &second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

} // namespace

std::error_code TNativeLock::TryLock(const QString &path, unsigned, const QByteArray &holder)
{
    Unlock();
    const std::wstring name = wide(path);
    // A link planted at the lock's name is refused, not followed.
    const HANDLE handle =
        CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, ShareAll, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // The holder's file on its way out (deleted, still open) refuses every open; it is gone
        // once the last one who has it open lets go.
        if (error == ERROR_ACCESS_DENIED &&
            GetFileAttributesW(name.c_str()) == INVALID_FILE_ATTRIBUTES)
            return std::make_error_code(std::errc::resource_unavailable_try_again);
        return win32Error(error);
    }
    if (!infoFrom(handle).Regular) {
        CloseHandle(handle);
        return std::make_error_code(std::errc::invalid_argument);
    }
    OVERLAPPED range{};
    range.OffsetHigh = LockOffsetHigh;
    if (!LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range)) {
        const DWORD error = GetLastError();
        CloseHandle(handle);
        return error == ERROR_LOCK_VIOLATION || error == ERROR_IO_PENDING
                   ? std::make_error_code(std::errc::resource_unavailable_try_again)
                   : win32Error(error);
    }
    // The holder deletes the file when it lets go: a lock taken on a file that lost its name
    // meanwhile locks nothing, and the next try opens the file that has it now.
    const HANDLE named = openForStatus(path, false);
    const bool same = named != INVALID_HANDLE_VALUE && sameFile(handle, named);
    if (named != INVALID_HANDLE_VALUE)
        CloseHandle(named);
    if (!same) {
        UnlockFileEx(handle, 0, 1, 0, &range);
        CloseHandle(handle);
        return std::make_error_code(std::errc::resource_unavailable_try_again);
    }
    FHandle = keptHandle(handle);
    FPath = path;
    // Who holds it is a courtesy to the one who waits; the lock holds without it.
    DWORD written = 0;
    LARGE_INTEGER start{};
    if (SetFilePointerEx(handle, start, nullptr, FILE_BEGIN) && SetEndOfFile(handle))
        WriteFile(handle, holder.constData(), DWORD(holder.size()), &written, nullptr);
    return {};
}

QByteArray TNativeLock::Holder(const QString &path)
{
    const HANDLE handle = CreateFileW(wide(path).c_str(), GENERIC_READ, ShareAll, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    QByteArray text(256, '\0');
    DWORD got = 0;
    if (!ReadFile(handle, text.data(), DWORD(text.size()), &got, nullptr))
        got = 0;
    CloseHandle(handle);
    text.truncate(qsizetype(got));
    return text.trimmed();
}

void TNativeLock::Unlock()
{
    if (FHandle == -1)
        return;
    const HANDLE handle = handleOf(FHandle);
    // Deleted while still locked, so that no lock file stays behind and nobody takes a lock on
    // it after this one.
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof(disposition));
    OVERLAPPED range{};
    range.OffsetHigh = LockOffsetHigh;
    UnlockFileEx(handle, 0, 1, 0, &range);
    CloseNativeHandle(FHandle);
}

QByteArray NativeProcessName()
{
    wchar_t module[MAX_PATH] = {};
    const DWORD length = GetModuleFileNameW(nullptr, module, MAX_PATH);
    QString name = QFileInfo(QString::fromWCharArray(module, int(length))).completeBaseName();
    return name.toUtf8() + ' ' + QByteArray::number(qulonglong(GetCurrentProcessId()));
}

void StopProcessNow()
{
    TerminateProcess(GetCurrentProcess(), 137);
    ExitProcess(137);
}
