/*
 * Reads size and last write time from the file's attributes, and leaves both outputs untouched on
 * failure.
 */
#include "files/FileStatus.h"

#include <QDir>
#include <windows.h>

bool RegularFileStatus(const QString &path, qint64 &size, qint64 &modifiedNs)
{
    WIN32_FILE_ATTRIBUTE_DATA info{};
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    if (!GetFileAttributesExW(name.c_str(), GetFileExInfoStandard, &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
        return false;
    size = qint64(quint64(info.nFileSizeHigh) << 32 | info.nFileSizeLow);
    // FILETIME counts 100 ns from 1601-01-01.
    const quint64 ticks =
        quint64(info.ftLastWriteTime.dwHighDateTime) << 32 | info.ftLastWriteTime.dwLowDateTime;
    // The constant is 1970-01-01 in these ticks; 10000000 ticks later gives 1000000000 ns, one
    // second.
    modifiedNs = (qint64(ticks) - 116444736000000000) * 100;
    return true;
}
