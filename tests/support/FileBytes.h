#pragma once

#include <QByteArray>
#include <QString>

// The whole content of a file; a failure of the test when it cannot be read.
QByteArray ReadBytes(const QString &path);

// Writes exactly these bytes, creating the file's folder when missing; a fatal failure of the
// test when it cannot.
void WriteBytes(const QString &path, const QByteArray &bytes);
