#pragma once

#include "files/FileReplacement.h"
#include "files/FileStamp.h"
#include "model/MapCodec.h"
#include "model/MapEncoding.h"
#include "model/MapLines.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <functional>
#include <optional>
#include <vector>

// What one ReplaceAll changed, enough to take it back exactly: the two patterns and where each
// new pattern stands after the edit. A few numbers per occurrence, never a copy of the map.
struct TMapReplacement {
    QString OldPattern;
    QString NewPattern;
    std::vector<qsizetype> Positions; // byte offsets in the document's bytes
    int ChangedLines = 0;             // lines holding at least one occurrence
    // Set when a pattern holds a line break: the edit is taken back from the whole text.
    std::optional<QString> TextBefore;
};

// One run of a document's bytes and the bytes that take its place.
struct TRunReplacement {
    qsizetype At = 0;   // byte offset in the document's bytes
    qsizetype Size = 0; // bytes replaced
    QByteArrayView With;
};

// The lines of map.conf and the encoding they were read in. No line holds CR or LF.
//
// The document keeps the file's own bytes, each line followed by CR LF in the file's encoding,
// so that a save writes them as they are and only edited lines differ from what was read. Lines
// are decoded when asked for; searches and replacements work on the bytes.
class TMapDocument {
public:
    TMapDocument();

    // Replaces the lines and the remembered encoding with the file's content. Throws
    // EFOpenError (unreadable) or EEncodingError (UTF-8 mark, bytes not UTF-8; UTF-16 mark, an
    // odd number of bytes); the document then keeps its previous lines and encoding. Every
    // character is kept, U+FEFF included, so that a file whose lines end in CR LF is saved again
    // byte for byte.
    void LoadFromFile(const QString &FileName);
    // Reads the file as LoadFromFile would, a piece of whole lines at a time, for a scan that keeps
    // nothing of the lines themselves (a check): each piece is made a document of its own, in the
    // form LoadFromFile gives those lines, and handed to visit with the number its first line
    // has in the file. No more of the file is held at once than a piece and a line. Throws what
    // LoadFromFile throws, once it reaches the piece where it finds the fault. Returns false,
    // having read nothing past the byte-order mark, when the file's encoding is not kept as its
    // own bytes (UTF-16, a code page the document converts), which only a whole load reads.
    using TPieceVisit = std::function<void(const TMapDocument &piece, int firstLine)>;
    static constexpr qsizetype PieceBytes = qsizetype(4) << 20;
    static bool ReadInPieces(const QString &FileName, const QByteArray &codePage,
                             const TPieceVisit &visit, qsizetype pieceBytes = PieceBytes);

    // The file as the last successful LoadFromFile read it.
    const TFileStamp &LoadedStamp() const { return FStamp; }

    // Every line followed by CR LF.
    QString Text() const;
    // Replaces the lines with those of the text (CR LF, CR and LF each end a line). Characters
    // the remembered encoding cannot store become "?", as a save would write them.
    void SetText(const QString &text);

    // Writes the lines, each followed by CR LF, in the remembered encoding (with its byte-order
    // mark) through a temporary file that replaces the target only when complete and flushed; a
    // link stays a link, the file keeps its permission bits and, where the process may set them,
    // its owner. Throws EFCreateError.
    void SaveToFile(const QString &FileName) const;
    // The bytes SaveToFile writes, put through the sink a piece at a time.
    void WriteTo(const TFileReplacement::TSink &put) const;

    int Count() const;
    // The line, decoded.
    QString Line(int index) const;
    QString operator[](int index) const { return Line(index); }

    // Same result as SetText(ReplaceEach(Text(), {oldPattern}, {newPattern})), without building
    // the whole text when neither pattern holds a line break. Returns the number of occurrences
    // replaced (0 when the old pattern is empty or does not occur).
    qsizetype ReplaceAll(const QString &oldPattern, const QString &newPattern);
    // Whether some line holds the text (which holds no line break).
    bool Contains(const QString &text) const;
    // Byte offsets where ReplaceAll would find the text (which holds no line break): on character
    // boundaries, from left to right without overlapping. None for an empty text or one the
    // encoding cannot hold exactly.
    std::vector<qsizetype> Find(const QString &text) const;
    // The same, recording what it changed for Revert.
    TMapReplacement ReplaceAllRecorded(const QString &oldPattern, const QString &newPattern);
    // Takes back a replacement: valid while the document is as that replacement left it.
    void Revert(const TMapReplacement &replacement);
    // Replaces each run (ascending, not overlapping, neither it nor its bytes holding a line
    // break) by its bytes, all in one pass over the document. Throws EMapTooLarge when the
    // document would grow past what it holds; it is then unchanged.
    void ReplaceByteRuns(const std::vector<TRunReplacement> &runs);

    TMapEncoding Encoding() const;
    // The code page used for TMapEncoding::Ansi, as a codec name ("windows-1251").
    QByteArray AnsiCodePage() const;
    // Sets the remembered encoding, converting the lines already held; a non-empty codePage also
    // replaces the ANSI code page (by default the platform's, see AnsiCodePage.h), which later
    // loads of files without a byte-order mark then use as well.
    void SetEncoding(TMapEncoding encoding, const QByteArray &codePage = {});
    // Whether the remembered encoding can store every character of text (always for UTF-8 and
    // UTF-16).
    bool CanEncode(const QString &text) const;

    // The bytes the lines are kept in, for scans that read them without decoding: each line
    // followed by Codec().LineBreak(), in Codec()'s encoding. Valid until the document changes.
    QByteArrayView Bytes() const { return FBytes; }
    const TMapCodec &Codec() const { return FCodec; }
    // Where a line's bytes start, and its bytes without the line break.
    qsizetype LineStart(int index) const { return qsizetype(FStarts[size_t(index)]); }
    QByteArrayView LineBytes(int index) const;
    // The line that holds the byte at offset.
    int LineAt(qsizetype offset) const;

private:
    // Replaces the bytes with these (in the codec's encoding), made into lines.
    void SetBytes(QByteArray bytes);
    // Where the encoded pattern occurs, on character boundaries, from left to right without
    // overlapping.
    std::vector<qsizetype> Occurrences(QByteArrayView pattern, bool firstOnly = false) const;
    // Replaces the matchedSize bytes at each offset (ascending, not overlapping) by replacement,
    // moving the line starts along.
    void ReplaceRuns(const std::vector<qsizetype> &found, qsizetype matchedSize,
                     QByteArrayView replacement);

    QByteArray FBytes;
    TLineStarts FStarts;
    TMapEncoding FEncoding = TMapEncoding::Ansi;
    QByteArray FCodePage;
    TMapCodec FCodec;
    TFileStamp FStamp;
};
