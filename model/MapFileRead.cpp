/*
 * Opens a map file, tells its encoding from the byte-order mark and reads its bytes, turning
 * failures into exceptions that name the full path. OpenMapFile comes first and leaves the file
 * positioned after the bytes in Head, so a caller must put Head before whatever ReadMapBytesUntil
 * or its own reads append.
 */
#include "model/MapFileRead.h"

#include "files/FileError.h"
#include "model/Errors.h"
#include "model/MapLines.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>

QByteArrayView MapByteOrderMark(TMapEncoding encoding)
{
    switch (encoding) {
    case TMapEncoding::Utf8:
        return "\xEF\xBB\xBF";
    case TMapEncoding::Utf16LE:
        return "\xFF\xFE";
    case TMapEncoding::Utf16BE:
        return "\xFE\xFF";
    case TMapEncoding::Ansi:
        break;
    }
    return {};
}

QString MapFullPath(const QString &fileName)
{
    return QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
}

void ThrowMapOpenError(const QString &fileName, const QString &cause)
{
    throw EFOpenError(
        QStringLiteral("Cannot open file \"%1\". %2").arg(MapFullPath(fileName), cause));
}

void ThrowMapTooLarge(const QString &fileName)
{
    // A map larger than a document holds (MaxDocumentBytes), as read.
    ThrowMapOpenError(fileName, QStringLiteral("File too large"));
}

// The offset counts from the start of the file, mark included: LoadFromFile adds the mark's size.
void ThrowInvalidUtf8(const QString &fileName, qsizetype offset)
{
    throw EEncodingError(
        QStringLiteral("The file \"%1\" is not valid UTF-8: invalid byte sequence at offset %2.")
            .arg(MapFullPath(fileName))
            .arg(offset));
}

TOpenedMapFile OpenMapFile(QFile &file, const QString &fileName)
{
    file.setFileName(fileName);
    if (!file.open(QIODevice::ReadOnly))
        ThrowMapOpenError(fileName, file.errorString());
    if (QFileInfo(file).isDir())
        ThrowMapOpenError(fileName, QStringLiteral("Is a directory"));

    TOpenedMapFile opened;
    // Three bytes cover the longest mark; a shorter file just gives fewer.
    opened.Head = file.read(3);
    for (TMapEncoding candidate :
         {TMapEncoding::Utf8, TMapEncoding::Utf16LE, TMapEncoding::Utf16BE}) {
        if (opened.Head.startsWith(MapByteOrderMark(candidate))) {
            opened.Encoding = candidate;
            break;
        }
    }
    opened.MarkSize = MapByteOrderMark(opened.Encoding).size();
    // What remains is content already consumed: a 10-byte UTF-16 file leaves 1 byte here and 7 in
    // Expected.
    opened.Head.remove(0, opened.MarkSize);
    opened.Expected = std::max<qsizetype>(file.size() - file.pos(), 0);
    if (opened.Expected + opened.Head.size() > MaxDocumentBytes)
        ThrowMapTooLarge(fileName); // refused before a byte of the rest is read
    return opened;
}

// Appends until bytes holds until bytes in total, which must not be below its present size. An
// early end of file is no error: bytes just stays shorter.
void ReadMapBytesUntil(QFile &file, const QString &fileName, QByteArray &bytes, qsizetype until)
{
    const qsizetype had = bytes.size();
    bytes.resize(until);
    qsizetype at = had;
    // One read may return less than asked.
    while (at < until) {
        const qint64 got = file.read(bytes.data() + at, until - at);
        if (got < 0)
            ThrowMapOpenError(fileName, file.errorString());
        if (got == 0)
            break;
        at += got;
    }
    bytes.resize(at);
}
