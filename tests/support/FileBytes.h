#pragma once

#include <QByteArray>
#include <QString>

// The whole content of a file; a failure of the test when it cannot be read.
QByteArray ReadBytes(const QString &path);

// Writes exactly these bytes, creating the file's folder when missing; a fatal failure of the
// test when it cannot.
void WriteBytes(const QString &path, const QByteArray &bytes);

// Why a file that does not exist cannot be opened, as Qt words it for this system: in the
// system's own language on Windows.
QString MissingFileReason(const QString &path);
