#pragma once

#include <QByteArrayView>

// Offset of the first byte sequence that is not well-formed UTF-8, or -1.
qsizetype FirstInvalidUtf8(QByteArrayView bytes);

// Where UTF-8 splits into two parts that are valid each exactly when the whole is: the first byte
// from the middle on that starts a character. Four continuation bytes in a row are invalid
// anyway: then the first part is empty.
qsizetype Utf8SplitPoint(QByteArrayView bytes);

// Whether the bytes are well-formed UTF-8, as QByteArrayView::isValidUtf8() tells, sixteen bytes
// at a time wherever they hold only ASCII and two-byte characters (Latin, Greek, Cyrillic): Qt's
// check takes one byte at a time, and a Russian map has non-ASCII bytes in nearly every sixteen.
bool IsValidUtf8(QByteArrayView bytes);
