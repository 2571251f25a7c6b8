#pragma once

#include <QString>

// The size and last modification time (nanoseconds since 1970) of the regular file at path, as
// the system keeps them; false when path names no regular file.
bool RegularFileStatus(const QString &path, qint64 &size, qint64 &modifiedNs);
