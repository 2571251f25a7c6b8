#pragma once

#include "files/FileReplacement.h"
#include "files/FileStamp.h"

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

// The encodings a map file is read in and written back in.
enum class TMapEncoding {
    Ansi,    // no byte-order mark: the ANSI code page (see AnsiCodePage.h)
    Utf8,    // EF BB BF
    Utf16LE, // FF FE
    Utf16BE  // FE FF
};

// What one ReplaceAll changed, enough to take it back exactly: the two patterns and where each
// new pattern stands after the edit. A few numbers per occurrence, never a copy of the map.
struct TMapReplacement {
    QString OldPattern;
    QString NewPattern;
    std::vector<qsizetype> Positions; // offsets in the lines joined by line feeds
    int ChangedLines = 0;             // lines holding at least one occurrence
    // Set when a pattern holds a line break: the edit is taken back from the whole text.
    std::optional<QString> TextBefore;
};

// The lines of map.conf and the encoding they were read in. No line holds CR or LF.
class TMapDocument {
public:
    TMapDocument();

    // Replaces the lines and the remembered encoding with the file's content. Throws
    // EFOpenError (unreadable) or EEncodingError (UTF-8 mark, bytes not UTF-8; UTF-16 mark, an
    // odd number of bytes); the document then keeps its previous lines and encoding. Every
    // character is kept, U+FEFF included, so that a file whose lines end in CR LF is saved again
    // byte for byte.
    void LoadFromFile(const QString &FileName);
    // The file as the last successful LoadFromFile read it.
    const TFileStamp &LoadedStamp() const { return FStamp; }

    // Every line followed by CR LF.
    QString Text() const;
    // Replaces the lines with those of the text (CR LF, CR and LF each end a line).
    void SetText(const QString &text);

    // Writes the lines, each followed by CR LF, in the remembered encoding (with its byte-order
    // mark) through a temporary file that replaces the target only when complete and flushed; a
    // link stays a link, the file keeps its permission bits and, where the process may set them,
    // its owner. Throws EFCreateError.
    void SaveToFile(const QString &FileName) const;
    // The bytes SaveToFile writes, put through the sink a piece at a time.
    void WriteTo(const TFileReplacement::TSink &put) const;

    int Count() const;
    // Valid until the document next changes.
    QStringView Line(int index) const;
    QStringView operator[](int index) const { return Line(index); }

    // Same result as SetText(ReplaceEach(Text(), {oldPattern}, {newPattern})), without building
    // the whole text when neither pattern holds a line break. Returns the number of occurrences
    // replaced (0 when the old pattern is empty or does not occur).
    qsizetype ReplaceAll(const QString &oldPattern, const QString &newPattern);
    // Whether some line holds the text (which holds no line break).
    bool Contains(const QString &text) const;
    // The same, recording what it changed for Revert.
    TMapReplacement ReplaceAllRecorded(const QString &oldPattern, const QString &newPattern);
    // Takes back a replacement: valid while the document is as that replacement left it.
    void Revert(const TMapReplacement &replacement);

    TMapEncoding Encoding() const;
    // The code page used for TMapEncoding::Ansi, as a codec name ("windows-1251").
    QByteArray AnsiCodePage() const;
    // Sets the remembered encoding; a non-empty codePage also replaces the ANSI code page (by
    // default the platform's, see AnsiCodePage.h), which later loads of files without a
    // byte-order mark then use as well.
    void SetEncoding(TMapEncoding encoding, const QByteArray &codePage = {});
    // Whether the remembered encoding can store every character of text (always for UTF-8 and
    // UTF-16).
    bool CanEncode(const QString &text) const;

private:
    // Replaces the matchedSize units at each offset (ascending, not overlapping) by replacement,
    // moving the line starts along.
    void ReplaceRuns(const std::vector<qsizetype> &found, qsizetype matchedSize,
                     const QString &replacement);
    // Where a ReplaceAll without line breaks finds the old pattern.
    std::vector<qsizetype> Occurrences(const QString &pattern) const;

    // The lines joined by '\n' (no line holds CR or LF), and where each line starts.
    QString FBuffer;
    std::vector<qsizetype> FStarts;
    TMapEncoding FEncoding = TMapEncoding::Ansi;
    QByteArray FCodePage;
    TFileStamp FStamp;
};
