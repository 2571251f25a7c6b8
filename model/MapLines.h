#pragma once

#include "model/MapCodec.h"

#include <QByteArray>
#include <cstdint>
#include <limits>
#include <vector>

// Where a line starts in the document's bytes. 32 bits keep the index of a 1,000,000-line map at
// 4 MB rather than 8, and so a document holds at most MaxDocumentBytes.
using TLineStart = std::uint32_t;
using TLineStarts = std::vector<TLineStart>;
constexpr qsizetype MaxDocumentBytes = std::numeric_limits<TLineStart>::max();

// Splits bytes in the codec's encoding into lines, as a text editor does: CR LF, a lone CR and a
// lone LF each end a line, and a break at the very end starts no further line. The bytes are
// made into the document's form, every line followed by CR LF (a map written on Windows already
// is, and then nothing moves); returns where each line starts. Bytes that are, or become, longer
// than MaxDocumentBytes get no meaningful starts: the caller refuses them.
TLineStarts MakeLines(QByteArray &bytes, const TMapCodec &codec);

// The same in two steps, so that other work may read the bytes meanwhile: FindLines only reads
// them and tells where the lines start when they are in the document's form already (perhaps
// but the break after the last line); FinishLines then makes them so.
struct TFoundLines {
    TLineStarts Starts;
    bool InDocumentForm = false; // every line followed by CR LF, but perhaps the last
};
TFoundLines FindLines(QByteArrayView bytes, const TMapCodec &codec);
TLineStarts FinishLines(QByteArray &bytes, const TMapCodec &codec, TFoundLines found);
