#pragma once

#include <QByteArray>

// What libxml2 does not keep of a file's bytes but the file's owner diffs: the byte-order mark,
// whether there was an XML declaration, the line-end style and whether the file ends with a line
// break. Taken from the raw bytes at load, laid back over the serialised document at save.
struct TXMLSourceLayout {
    enum class TUnit { Byte, Utf16LE, Utf16BE };

    TUnit Unit = TUnit::Byte;
    bool HasByteOrderMark = false;
    bool HasDeclaration = false;
    bool CrLfLineEnds = false;
    bool EndsWithLineBreak = true;

    static TXMLSourceLayout Detect(const QByteArray &raw);

    // Serialised is the document as libxml2 wrote it in the document's own encoding; prefix is
    // ASCII text put before it, in the same code units.
    QByteArray Apply(const QByteArray &serialised, const QByteArray &prefix = {}) const;
};
