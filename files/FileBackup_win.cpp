// The backup of a file on Windows: a second name by CreateHardLinkW where the volume allows and
// the file has no other, else a copy. (A first form, until saves run as one transaction.)
#include "files/FileBackup.h"

#include "files/WinPath.h"

#include <windows.h>

#include <filesystem>
#include <utility>

namespace {

// Identity and link count of the file at path, read through a handle that asks for no access.
bool FileInformation(const QString &path, BY_HANDLE_FILE_INFORMATION &info)
{
    const HANDLE file = CreateFileW(WidePath(path).c_str(), 0,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    const bool read = GetFileInformationByHandle(file, &info) != 0;
    CloseHandle(file);
    return read;
}

bool sameFile(const QString &first, const QString &second)
{
    BY_HANDLE_FILE_INFORMATION a{};
    BY_HANDLE_FILE_INFORMATION b{};
    return FileInformation(first, a) && FileInformation(second, b) &&
           a.dwVolumeSerialNumber == b.dwVolumeSerialNumber &&
           a.nFileIndexHigh == b.nFileIndexHigh && a.nFileIndexLow == b.nFileIndexLow;
}

// A link is a snapshot only if the save's replacement leaves it as the file's one name.
bool mayLink(const QString &source)
{
    BY_HANDLE_FILE_INFORMATION info{};
    return FileInformation(source, info) && !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
           info.nNumberOfLinks == 1;
}

} // namespace

TFileBackup::TFileBackup(QString source, QString backup)
    : FSource(std::move(source)), FBackup(std::move(backup))
{}

std::error_code TFileBackup::Make()
{
    FLinked = mayLink(FSource) &&
              CreateHardLinkW(WidePath(FBackup).c_str(), WidePath(FSource).c_str(), nullptr);
    return FLinked ? std::error_code() : Copy();
}

std::error_code TFileBackup::Copy() const
{
    const std::filesystem::path source = WidePath(FSource);
    const std::filesystem::path copy = WidePath(FBackup);
    std::error_code error;
    if (std::filesystem::copy_file(source, copy, std::filesystem::copy_options::none, error))
        return {};
    std::error_code ignored;
    if (error != std::errc::file_exists)
        std::filesystem::remove(copy, ignored);
    return error;
}

void TFileBackup::Detach()
{
    if (!FLinked || !sameFile(FSource, FBackup))
        return;
    DeleteFileW(WidePath(FBackup).c_str());
    FLinked = false;
    Copy();
}
