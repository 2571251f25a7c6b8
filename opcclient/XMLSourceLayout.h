#pragma once

#include "XMLSourceFrame.h"

#include <QByteArray>
#include <optional>

// What libxml2 does not keep of a file's bytes but the file's owner diffs: the byte-order mark,
// the line-end style, the text around the root element as it was written (or, when that cannot be
// told, whether there was an XML declaration and a final line break). Taken from the raw bytes at
// load, laid back over the serialised document at save.
struct TXMLSourceLayout {
    enum class TUnit { Byte, Utf16LE, Utf16BE };

    TUnit Unit = TUnit::Byte;
    bool HasByteOrderMark = false;
    bool HasDeclaration = false;
    bool CrLfLineEnds = false;
    bool EndsWithLineBreak = true;
    std::optional<TXMLSourceFrame> Frame;

    static TXMLSourceLayout Detect(const QByteArray &raw);

    // Serialised is the document as libxml2 wrote it in the document's own encoding; prefix is
    // ASCII text put before it, in the same code units.
    QByteArray Apply(const QByteArray &serialised, const QByteArray &prefix = {}) const;

    // SerialisedRoot is the root element alone as libxml2 wrote it; the frame goes around it.
    QByteArray ApplyAroundRoot(const QByteArray &serialisedRoot) const;
};
