#include "files/FileBackup.h"

#include <QFile>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

bool sameFile(const QString &first, const QString &second)
{
    struct stat firstInfo {};
    struct stat secondInfo {};
    return ::stat(native(first).constData(), &firstInfo) == 0 &&
           ::stat(native(second).constData(), &secondInfo) == 0 &&
           firstInfo.st_dev == secondInfo.st_dev && firstInfo.st_ino == secondInfo.st_ino;
}

// A link is a snapshot only if the save's rename leaves it as the file's one name: a regular
// file (at the end of its chain of symbolic links, as the save replaces it) that has no other.
bool mayLink(const QString &source)
{
    struct stat info {};
    return ::stat(native(source).constData(), &info) == 0 && S_ISREG(info.st_mode) &&
           info.st_nlink == 1;
}

} // namespace

TFileBackup::TFileBackup(QString source, QString backup)
    : FSource(std::move(source)), FBackup(std::move(backup))
{}

std::error_code TFileBackup::Make()
{
    FLinked = mayLink(FSource) && ::linkat(AT_FDCWD, native(FSource).constData(), AT_FDCWD,
                                           native(FBackup).constData(), AT_SYMLINK_FOLLOW) == 0;
    return FLinked ? std::error_code() : Copy();
}

std::error_code TFileBackup::Copy() const
{
    const std::filesystem::path source = native(FSource).toStdString();
    const std::filesystem::path copy = native(FBackup).toStdString();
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
    ::unlink(native(FBackup).constData());
    FLinked = false;
    Copy();
}
