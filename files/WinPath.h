#pragma once

#include <QDir>
#include <QString>
#include <string>

// A path as Windows' wide functions take it: UTF-16 with "\" separators, never the ANSI code
// page, so that every name the user can type reaches the file.
inline std::wstring WidePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}
