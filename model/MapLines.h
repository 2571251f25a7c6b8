#pragma once

#include "model/MapCodec.h"

#include <QByteArray>
#include <vector>

// Splits bytes in the codec's encoding into lines, as a text editor does: CR LF, a lone CR and a
// lone LF each end a line, and a break at the very end starts no further line. The bytes are
// made into the document's form, every line followed by CR LF (a map written on Windows already
// is, and then nothing moves); returns where each line starts.
std::vector<qsizetype> MakeLines(QByteArray &bytes, const TMapCodec &codec);

// The same in two steps, so that other work may read the bytes meanwhile: FindLines only reads
// them and tells where the lines start when they are in the document's form already (perhaps
// but the break after the last line); FinishLines then makes them so.
struct TFoundLines {
    std::vector<qsizetype> Starts;
    bool InDocumentForm = false; // every line followed by CR LF, but perhaps the last
};
TFoundLines FindLines(QByteArrayView bytes, const TMapCodec &codec);
std::vector<qsizetype> FinishLines(QByteArray &bytes, const TMapCodec &codec, TFoundLines found);
