// The map read a piece at a time.
#include "model/MapDocument.h"

#include "model/MapFileRead.h"
#include "model/MapLines.h"
#include "model/SideBySide.h"
#include "model/Utf8Check.h"

namespace {

// Where the piece of whole lines at the front of bytes ends: after its last LF, else after its
// last CR that is not its last byte (that one may be the first half of a CR LF); 0 when bytes
// hold no whole line.
qsizetype EndOfWholeLines(QByteArrayView bytes)
{
    const qsizetype lf = bytes.lastIndexOf('\n');
    if (lf >= 0)
        return lf + 1;
    const qsizetype cr = bytes.first(std::max<qsizetype>(bytes.size() - 1, 0)).lastIndexOf('\r');
    return cr + 1;
}

// The lines of a piece, in the document's form, with its UTF-8 checked (utf8; pieceStart: where
// it starts in the file). A large piece is checked and its lines found in two halves side by
// side, split after a line break: line breaks are ASCII, so that whole lines are whole characters.
TLineStarts CheckedLines(QByteArray &bytes, const TMapCodec &codec, bool utf8,
                         const QString &fileName, qsizetype pieceStart)
{
    const QByteArrayView all = bytes;
    const qsizetype lf = all.size() >= ParallelBytes ? all.indexOf('\n', all.size() / 2) : -1;
    const qsizetype split = lf >= 0 ? lf + 1 : all.size();
    TFoundLines first, second;
    bool firstValid = true, secondValid = true;
    RunSideBySide(
        [&] {
            second = FindLines(all.sliced(split), codec);
            secondValid = !utf8 || IsValidUtf8(all.sliced(split));
        },
        [&] {
            first = FindLines(all.first(split), codec);
            firstValid = !utf8 || IsValidUtf8(all.first(split));
        },
        split < all.size());
    if (!firstValid || !secondValid)
        ThrowInvalidUtf8(fileName, pieceStart + std::max<qsizetype>(FirstInvalidUtf8(all), 0));
    // Two halves in the document's form make a piece in it; otherwise the piece is made so whole.
    if (first.InDocumentForm && second.InDocumentForm) {
        first.Starts.reserve(first.Starts.size() + second.Starts.size());
        for (const TLineStart start : second.Starts)
            first.Starts.push_back(TLineStart(split + qsizetype(start)));
    } else {
        first.InDocumentForm = false;
    }
    return FinishLines(bytes, codec, std::move(first));
}

} // namespace

bool TMapDocument::ReadInPieces(const QString &FileName, const QByteArray &codePage,
                                const TPieceVisit &visit, qsizetype pieceBytes)
{
    QFile file;
    const TOpenedMapFile opened = OpenMapFile(file, FileName);
    TMapDocument piece;
    piece.FEncoding = opened.Encoding;
    piece.FCodePage = codePage;
    piece.FCodec = TMapCodec::ForFile(opened.Encoding, codePage);
    const TMapCodec &codec = piece.FCodec;
    if (codec.UnitBytes() != 1 || !codec.KeepsFileBytes())
        return false;
    // One buffer serves every piece: its pages are supplied once, not once for each piece.
    QByteArray &bytes = piece.FBytes;
    bytes.reserve(pieceBytes + 2);
    bytes.append(opened.Head);
    QByteArray rest;                        // what follows the piece's last whole line
    qsizetype pieceStart = opened.MarkSize; // in the file
    qsizetype documentBytes = 0;
    int firstLine = 0;
    const bool utf8 = opened.Encoding == TMapEncoding::Utf8;
    for (bool ended = false; !ended;) {
        qsizetype want = std::max(pieceBytes, bytes.size());
        qsizetype end = 0;
        for (;; want *= 2) { // a line longer than a piece: read on
            ReadMapBytesUntil(file, FileName, bytes, want);
            ended = bytes.size() < want;
            end = ended ? bytes.size() : EndOfWholeLines(bytes);
            if (end > 0 || ended)
                break;
        }
        rest = QByteArrayView(bytes).sliced(end).toByteArray();
        bytes.truncate(end);
        piece.FStarts = CheckedLines(bytes, codec, utf8, FileName, pieceStart);
        pieceStart += end;
        documentBytes += bytes.size();
        if (documentBytes > MaxDocumentBytes)
            ThrowMapTooLarge(FileName);
        if (!piece.FStarts.empty())
            visit(piece, firstLine);
        firstLine += piece.Count();
        bytes.resize(0);
        bytes.append(rest);
    }
    return true;
}
