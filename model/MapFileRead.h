#pragma once

#include "model/MapEncoding.h"

#include <QByteArray>
#include <QFile>
#include <QString>

// What reading a map file takes, shared by the document's whole load and its read a piece at a
// time, so that both refuse a file alike and say so in the same words.

// The file as opened: the encoding its byte-order mark names (ANSI without one), the mark's size
// and the bytes read after it so far.
struct TOpenedMapFile {
    TMapEncoding Encoding = TMapEncoding::Ansi;
    qsizetype MarkSize = 0;
    QByteArray Head;
    // The bytes still to read after Head, by the file's size when it was opened.
    qsizetype Expected = 0;
};

// Opens fileName in file and reads its byte-order mark. Throws EFOpenError when it cannot be
// opened or is a folder, and when it is larger than a document holds (before a byte of the rest
// is read).
TOpenedMapFile OpenMapFile(QFile &file, const QString &fileName);

// Reads into bytes, after what it holds, until it holds at least `until` bytes or the file ends.
// Throws EFOpenError when the read fails.
void ReadMapBytesUntil(QFile &file, const QString &fileName, QByteArray &bytes, qsizetype until);

QByteArrayView MapByteOrderMark(TMapEncoding encoding);
QString MapFullPath(const QString &fileName);
[[noreturn]] void ThrowMapOpenError(const QString &fileName, const QString &cause);
[[noreturn]] void ThrowMapTooLarge(const QString &fileName);
// offset: of the first byte that is not UTF-8, in the file.
[[noreturn]] void ThrowInvalidUtf8(const QString &fileName, qsizetype offset);
