#include "model/MapDocument.h"

#include "files/FileError.h"
#include "model/AnsiCodePage.h"
#include "model/CodePageCodec.h"
#include "model/Errors.h"
#include "model/LargeText.h"
#include "model/OPCTagHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QStringMatcher>
#include <algorithm>
#include <cstring>
#include <optional>

namespace {

constexpr qsizetype ChunkBytes = 1 << 20;
constexpr qsizetype ChunkChars = 1 << 19;

QString FullPath(const QString &fileName)
{
    return QDir::toNativeSeparators(QFileInfo(fileName).absoluteFilePath());
}

[[noreturn]] void ThrowOpenError(const QString &fileName, const QString &cause)
{
    throw EFOpenError(QStringLiteral("Cannot open file \"%1\". %2").arg(FullPath(fileName), cause));
}

[[noreturn]] void ThrowCreateError(const QString &fileName, const QString &cause)
{
    throw EFCreateError(
        QStringLiteral("Cannot create file \"%1\". %2").arg(FullPath(fileName), cause));
}

bool StartsWith(QByteArrayView bytes, QByteArrayView mark)
{
    return bytes.size() >= mark.size() && bytes.first(mark.size()) == mark;
}

QByteArrayView ByteOrderMark(TMapEncoding encoding)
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

// Length of the leading part of bytes that ends on a UTF-8 sequence boundary: a sequence cut
// off at the end waits for the next chunk.
qsizetype CompleteUtf8Prefix(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    for (qsizetype back = 1; back <= 4 && back <= size; ++back) {
        const quint8 b = quint8(bytes[size - back]);
        if ((b & 0xC0) == 0x80)
            continue; // continuation byte
        const qsizetype length = b < 0xC0 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF8 ? 4 : 1;
        return length > back ? size - back : size;
    }
    return size;
}

// Offset of the first byte sequence that is not well-formed UTF-8, or -1.
qsizetype FirstInvalidUtf8(QByteArrayView bytes)
{
    const qsizetype size = bytes.size();
    qsizetype i = 0;
    while (i < size) {
        const quint8 b = quint8(bytes[i]);
        if (b < 0x80) {
            ++i;
            continue;
        }
        int length = 0;
        quint8 low = 0x80, high = 0xBF; // allowed range of the second byte
        if (b >= 0xC2 && b <= 0xDF) {
            length = 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            if (b == 0xE0)
                low = 0xA0; // overlong
            else if (b == 0xED)
                high = 0x9F; // surrogates
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            if (b == 0xF0)
                low = 0x90; // overlong
            else if (b == 0xF4)
                high = 0x8F; // above U+10FFFF
        } else {
            return i;
        }
        if (i + length > size)
            return i;
        const quint8 second = quint8(bytes[i + 1]);
        if (second < low || second > high)
            return i;
        for (int k = 2; k < length; ++k)
            if ((quint8(bytes[i + k]) & 0xC0) != 0x80)
                return i;
        i += length;
    }
    return -1;
}

// Splits decoded text into lines as it arrives: CR LF, a lone CR and a lone LF each end a line;
// a break at the very end starts no further line. The lines are written to the buffer joined by
// '\n'; text may be decoded straight into the buffer's free tail (Room) and split there in
// place, since the output never runs ahead of the input.
class TLineBuilder {
public:
    TLineBuilder(QString &buffer, std::vector<qsizetype> &starts) : FBuffer(buffer), FStarts(starts)
    {
        FBuffer.resize(0);
    }

    // Room for at least count characters after what has been written.
    QChar *Room(qsizetype count)
    {
        if (FBuffer.size() < FWritten + count)
            FBuffer.resize(FWritten + count);
        return FBuffer.data() + FWritten;
    }

    void Feed(const QChar *text, qsizetype count)
    {
        QChar *const out = Room(count);
        qsizetype written = 0;
        const QChar *p = text;
        const QChar *const end = text + count;
        if (p == end)
            return;
        if (FPendingCR && *p == u'\n')
            ++p;
        FPendingCR = false;
        while (p < end) {
            const QChar *q = p;
            while (q < end && q->unicode() != u'\r' && q->unicode() != u'\n')
                ++q;
            if (q > p || FAtLineStart) {
                if (FAtLineStart)
                    FStarts.push_back(FWritten + written);
                FAtLineStart = false;
                if (out + written != p)
                    memmove(out + written, p, size_t(q - p) * sizeof(QChar));
                written += q - p;
            }
            if (q == end)
                break;
            const bool carriageReturn = *q == u'\r'; // read before the output overwrites it
            out[written++] = u'\n';                  // dropped again if no line follows
            FAtLineStart = true;
            p = q + 1;
            if (carriageReturn) {
                if (p == end)
                    FPendingCR = true;
                else if (*p == u'\n')
                    ++p;
            }
        }
        FWritten += written;
    }

    void Finish()
    {
        if (!FStarts.empty() && FAtLineStart)
            --FWritten; // the break after the last line
        FBuffer.resize(FWritten);
    }

private:
    QString &FBuffer;
    std::vector<qsizetype> &FStarts;
    qsizetype FWritten = 0;
    bool FAtLineStart = true;
    bool FPendingCR = false;
};

// Reads the bytes after the byte-order mark in chunks, decodes each straight into the
// document's buffer and splits it there.
class TMapReader {
public:
    TMapReader(QFile &file, const QString &fileName, TLineBuilder &lines)
        : FFile(file), FFileName(fileName), FLines(lines)
    {}

    // The hash of every byte read, the byte-order mark included.
    TContentHash &Hash() { return FHash; }

    void ReadUtf8(QByteArray pending, qsizetype offset)
    {
        // Each chunk is decoded on its own: a U+FEFF at its start is a character of the map, not
        // a byte-order mark.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless |
                                                         QStringConverter::Flag::ConvertInitialBom);
        for (;;) {
            const bool atEnd = !ReadMore(pending);
            const qsizetype complete = atEnd ? pending.size() : CompleteUtf8Prefix(pending);
            const QByteArrayView bytes = QByteArrayView(pending).first(complete);
            QChar *room = FLines.Room(decoder.requiredSpace(bytes.size()));
            const QChar *end = decoder.appendToBuffer(room, bytes);
            if (decoder.hasError()) {
                const qsizetype bad = FirstInvalidUtf8(bytes);
                throw EEncodingError(
                    QStringLiteral("The file \"%1\" is not valid UTF-8: invalid byte sequence at "
                                   "offset %2.")
                        .arg(FullPath(FFileName))
                        .arg(offset + std::max<qsizetype>(bad, 0)));
            }
            FLines.Feed(room, end - room);
            offset += complete;
            pending.remove(0, complete);
            if (atEnd)
                return;
        }
    }

    void ReadUtf16(QByteArray pending, QStringDecoder::Encoding encoding)
    {
        // The mark is already taken off: a U+FEFF right after it is a character of the map.
        QStringDecoder decoder(encoding, QStringConverter::Flag::ConvertInitialBom);
        for (;;) {
            const bool atEnd = !ReadMore(pending);
            QChar *room = FLines.Room(decoder.requiredSpace(pending.size()));
            const QChar *end = decoder.appendToBuffer(room, pending);
            FLines.Feed(room, end - room);
            pending.resize(0);
            if (atEnd)
                return;
        }
    }

    void ReadCodePage(QByteArray pending, const QByteArray &codePage)
    {
        TCodePageDecoder decoder(codePage);
        for (;;) {
            const bool atEnd = !ReadMore(pending);
            QChar *room = FLines.Room(decoder.RequiredSpace(pending.size()));
            QChar *end = decoder.Decode(pending, room);
            if (atEnd)
                end = decoder.Finish(end);
            FLines.Feed(room, end - room);
            pending.resize(0);
            if (atEnd)
                return;
        }
    }

private:
    // Appends the next chunk of the file to pending; false at the end of the file.
    bool ReadMore(QByteArray &pending)
    {
        const qsizetype had = pending.size();
        pending.resize(had + ChunkBytes);
        const qint64 got = FFile.read(pending.data() + had, ChunkBytes);
        if (got < 0)
            ThrowOpenError(FFileName, FFile.errorString());
        pending.resize(had + got);
        FHash.Add(QByteArrayView(pending).sliced(had));
        return got > 0;
    }

    QFile &FFile;
    TContentHash FHash;
    const QString &FFileName;
    TLineBuilder &FLines;
};

// Copies text to out with every '\n' turned into CR LF; returns the end of what was written.
// out has room for text.size() characters plus one per '\n'.
QChar *ExpandBreaks(QStringView text, QChar *out)
{
    for (;;) {
        const qsizetype at = text.indexOf(u'\n');
        const qsizetype run = at < 0 ? text.size() : at;
        memcpy(out, text.data(), size_t(run) * sizeof(QChar));
        out += run;
        if (at < 0)
            return out;
        *out++ = u'\r';
        *out++ = u'\n';
        text = text.sliced(at + 1);
    }
}

} // namespace

TMapDocument::TMapDocument() : FCodePage(QByteArray::fromStdString(SystemAnsiCodePage())) {}

void TMapDocument::LoadFromFile(const QString &FileName)
{
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        ThrowOpenError(FileName, file.errorString());
    if (QFileInfo(file).isDir())
        ThrowOpenError(FileName, QStringLiteral("Is a directory"));

    QByteArray head = file.read(3);
    const qint64 size = file.size();
    TMapEncoding encoding = TMapEncoding::Ansi;
    for (TMapEncoding candidate :
         {TMapEncoding::Utf8, TMapEncoding::Utf16LE, TMapEncoding::Utf16BE}) {
        if (StartsWith(head, ByteOrderMark(candidate))) {
            encoding = candidate;
            head.remove(0, ByteOrderMark(candidate).size());
            break;
        }
    }

    // Decode into fresh storage, so that a failure leaves the document as it was. A UTF-8 or
    // single-byte file never gives more characters than it has bytes.
    QString buffer;
    std::vector<qsizetype> starts;
    const bool utf16 = encoding == TMapEncoding::Utf16LE || encoding == TMapEncoding::Utf16BE;
    // A last byte that makes no whole UTF-16 unit could not be written back.
    if (utf16 && size % 2 != 0)
        throw EEncodingError(
            QStringLiteral(
                "The file \"%1\" is not valid UTF-16: incomplete code unit at offset %2.")
                .arg(FullPath(FileName))
                .arg(size - 1));
    ReserveLargeText(buffer, (utf16 ? size / 2 : size) + 16);
    TLineBuilder lines(buffer, starts);
    TMapReader reader(file, FileName, lines);
    reader.Hash().Add(ByteOrderMark(encoding));
    reader.Hash().Add(head);
    switch (encoding) {
    case TMapEncoding::Utf8:
        reader.ReadUtf8(head, ByteOrderMark(encoding).size());
        break;
    case TMapEncoding::Utf16LE:
        reader.ReadUtf16(head, QStringDecoder::Utf16LE);
        break;
    case TMapEncoding::Utf16BE:
        reader.ReadUtf16(head, QStringDecoder::Utf16BE);
        break;
    case TMapEncoding::Ansi:
        reader.ReadCodePage(head, FCodePage);
        break;
    }
    lines.Finish();

    FBuffer = std::move(buffer);
    FStarts = std::move(starts);
    FEncoding = encoding;
    FStamp = TFileStamp::Of(FileName, size, reader.Hash().Result());
}

QString TMapDocument::Text() const
{
    if (FStarts.empty())
        return QString();
    QString text;
    ReserveLargeText(text, FBuffer.size() + Count() + 1);
    text.resize(FBuffer.size() + Count() + 1);
    QChar *out = ExpandBreaks(FBuffer, text.data());
    *out++ = u'\r';
    *out++ = u'\n';
    return text;
}

void TMapDocument::SetText(const QString &text)
{
    QString buffer;
    std::vector<qsizetype> starts;
    ReserveLargeText(buffer, text.size());
    TLineBuilder lines(buffer, starts);
    lines.Feed(text.constData(), text.size());
    lines.Finish();
    FBuffer = std::move(buffer);
    FStarts = std::move(starts);
}

void TMapDocument::SaveToFile(const QString &FileName) const
{
    try {
        TFileReplacement replacement;
        replacement.Stage(FileName, [this](const TFileReplacement::TSink &put) { WriteTo(put); });
        replacement.Commit();
    } catch (const EFileWriteError &error) {
        ThrowCreateError(FileName, error.Reason());
    }
}

void TMapDocument::WriteTo(const TFileReplacement::TSink &put) const
{
    put(ByteOrderMark(FEncoding));

    std::optional<QStringEncoder> unicode;
    std::optional<TCodePageEncoder> codePage;
    switch (FEncoding) {
    case TMapEncoding::Utf8:
        unicode.emplace(QStringEncoder::Utf8);
        break;
    case TMapEncoding::Utf16LE:
        unicode.emplace(QStringEncoder::Utf16LE);
        break;
    case TMapEncoding::Utf16BE:
        unicode.emplace(QStringEncoder::Utf16BE);
        break;
    case TMapEncoding::Ansi:
        codePage.emplace(FCodePage);
        break;
    }

    // Encode a slice of the lines at a time, each '\n' turned into CR LF, the last line followed
    // by CR LF as well.
    QString text;
    QByteArray bytes;
    const qsizetype total = FBuffer.size();
    for (qsizetype from = 0; !FStarts.empty() && from <= total;) {
        qsizetype to = std::min(total, from + ChunkChars);
        if (to < total && FBuffer[to - 1].isHighSurrogate())
            ++to; // keep a surrogate pair in one slice
        const QStringView slice = QStringView(FBuffer).sliced(from, to - from);
        text.resize(2 * slice.size() + 2);
        QChar *end = ExpandBreaks(slice, text.data());
        if (to == total) {
            *end++ = u'\r';
            *end++ = u'\n';
        }
        const QStringView expanded(text.constData(), end - text.constData());
        if (unicode) {
            bytes.resize(unicode->requiredSpace(expanded.size()));
            char *written = unicode->appendToBuffer(bytes.data(), expanded);
            bytes.resize(written - bytes.constData());
        } else {
            bytes.resize(0);
            codePage->Encode(expanded, bytes);
        }
        put(bytes);
        from = to == total ? total + 1 : to;
    }
}

int TMapDocument::Count() const
{
    return int(FStarts.size());
}

QStringView TMapDocument::Line(int index) const
{
    const size_t i = size_t(index);
    const qsizetype start = FStarts[i];
    const qsizetype end = i + 1 < FStarts.size() ? FStarts[i + 1] - 1 : FBuffer.size();
    return QStringView(FBuffer).sliced(start, end - start);
}

namespace {

bool HoldsLineBreak(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

} // namespace

std::vector<qsizetype> TMapDocument::Occurrences(const QString &pattern) const
{
    const QStringMatcher matcher(pattern);
    std::vector<qsizetype> found;
    for (qsizetype at = matcher.indexIn(FBuffer, 0); at >= 0;
         at = matcher.indexIn(FBuffer, at + pattern.size()))
        found.push_back(at);
    return found;
}

bool TMapDocument::Contains(const QString &text) const
{
    return QStringMatcher(text).indexIn(FBuffer, 0) >= 0;
}

qsizetype TMapDocument::ReplaceAll(const QString &oldPattern, const QString &newPattern)
{
    if (oldPattern.isEmpty())
        return 0;
    if (HoldsLineBreak(oldPattern) || HoldsLineBreak(newPattern)) {
        const QString text = Text();
        qsizetype count = 0;
        for (qsizetype at = text.indexOf(oldPattern); at >= 0;
             at = text.indexOf(oldPattern, at + oldPattern.size()))
            ++count;
        if (count > 0)
            SetText(ReplaceEach(text, {oldPattern}, {newPattern}));
        return count;
    }

    // Neither pattern holds a line break, so no occurrence spans two lines and the lines stay
    // the same lines: replace inside the joined buffer.
    const std::vector<qsizetype> found = Occurrences(oldPattern);
    if (!found.empty() && oldPattern != newPattern)
        ReplaceRuns(found, oldPattern.size(), newPattern);
    return qsizetype(found.size());
}

TMapReplacement TMapDocument::ReplaceAllRecorded(const QString &oldPattern,
                                                 const QString &newPattern)
{
    TMapReplacement record{oldPattern, newPattern, {}, 0, std::nullopt};
    if (oldPattern.isEmpty())
        return record;
    if (HoldsLineBreak(oldPattern) || HoldsLineBreak(newPattern)) {
        QString before = Text();
        const qsizetype count = ReplaceAll(oldPattern, newPattern);
        if (count > 0)
            record.TextBefore = std::move(before);
        record.Positions.resize(size_t(count));
        record.ChangedLines = count > 0 ? Count() : 0;
        return record;
    }
    const std::vector<qsizetype> found = Occurrences(oldPattern);
    // Lines with an occurrence, counted on the starts before the edit.
    int lastLine = -1;
    for (const qsizetype at : found) {
        const int line =
            int(std::upper_bound(FStarts.begin(), FStarts.end(), at) - FStarts.begin()) - 1;
        if (line != lastLine)
            ++record.ChangedLines;
        lastLine = line;
    }
    if (oldPattern == newPattern) {
        record.Positions = found;
        return record;
    }
    ReplaceRuns(found, oldPattern.size(), newPattern);
    const qsizetype growth = newPattern.size() - oldPattern.size();
    record.Positions.reserve(found.size());
    for (size_t i = 0; i < found.size(); ++i)
        record.Positions.push_back(found[i] + qsizetype(i) * growth);
    return record;
}

void TMapDocument::Revert(const TMapReplacement &replacement)
{
    if (replacement.TextBefore) {
        SetText(*replacement.TextBefore);
        return;
    }
    if (replacement.Positions.empty() || replacement.OldPattern == replacement.NewPattern)
        return;
    ReplaceRuns(replacement.Positions, replacement.NewPattern.size(), replacement.OldPattern);
}

void TMapDocument::ReplaceRuns(const std::vector<qsizetype> &found, qsizetype matchedSize,
                               const QString &replacement)
{
    const QString &newPattern = replacement;
    const qsizetype oldSize = matchedSize, newSize = newPattern.size();
    const qsizetype growth = newSize - oldSize;
    const qsizetype size = FBuffer.size();
    const qsizetype resultSize = size + growth * qsizetype(found.size());
    const auto copy = [](QChar *to, const QChar *from, qsizetype count) {
        memmove(to, from, size_t(count) * sizeof(QChar));
    };
    if (growth <= 0) {
        // Shrinking or equal: move forward in place, the output never passes the input.
        QChar *data = FBuffer.data();
        qsizetype read = 0, write = 0;
        for (qsizetype at : found) {
            copy(data + write, data + read, at - read);
            write += at - read;
            copy(data + write, newPattern.constData(), newSize);
            write += newSize;
            read = at + oldSize;
        }
        copy(data + write, data + read, size - read);
        FBuffer.resize(resultSize);
    } else if (FBuffer.capacity() >= resultSize) {
        // Growing within the room the buffer has: move backward from the end.
        FBuffer.resize(resultSize);
        QChar *data = FBuffer.data();
        qsizetype read = size, write = resultSize;
        for (auto it = found.rbegin(); it != found.rend(); ++it) {
            const qsizetype tail = read - (*it + oldSize);
            write -= tail;
            copy(data + write, data + *it + oldSize, tail);
            write -= newSize;
            copy(data + write, newPattern.constData(), newSize);
            read = *it;
        }
    } else {
        QString buffer;
        ReserveLargeText(buffer, resultSize);
        buffer.resize(resultSize);
        QChar *out = buffer.data();
        qsizetype read = 0;
        for (qsizetype at : found) {
            copy(out, FBuffer.constData() + read, at - read);
            out += at - read;
            copy(out, newPattern.constData(), newSize);
            out += newSize;
            read = at + oldSize;
        }
        copy(out, FBuffer.constData() + read, size - read);
        FBuffer = std::move(buffer);
    }

    qsizetype shift = 0;
    auto next = found.begin();
    for (qsizetype &start : FStarts) {
        for (; next != found.end() && *next < start; ++next)
            shift += growth;
        start += shift;
    }
}

TMapEncoding TMapDocument::Encoding() const
{
    return FEncoding;
}

QByteArray TMapDocument::AnsiCodePage() const
{
    return FCodePage;
}

void TMapDocument::SetEncoding(TMapEncoding encoding, const QByteArray &codePage)
{
    FEncoding = encoding;
    if (!codePage.isEmpty())
        FCodePage = codePage;
}

bool TMapDocument::CanEncode(const QString &text) const
{
    if (FEncoding != TMapEncoding::Ansi)
        return true;
    return TCodePageEncoder(FCodePage).CanEncode(text);
}
