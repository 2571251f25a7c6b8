#include "model/MapDocument.h"

#include "files/FileError.h"
#include "model/AnsiCodePage.h"
#include "model/CodePageCodec.h"
#include "model/Errors.h"
#include "model/LargeText.h"
#include "model/MapFileRead.h"
#include "model/MapLines.h"
#include "model/OPCTagHelper.h"
#include "model/SideBySide.h"
#include "model/Utf8Check.h"

#include <QByteArrayMatcher>
#include <QFile>
#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// Room kept after the bytes, so that most renames that lengthen names move them in place.
constexpr qsizetype SlackDivisor = 64;
// Piece of the text converted at a time when the file's encoding is not the one kept.
constexpr qsizetype ConvertBytes = 1 << 20;

QString GrowsTooLarge()
{
    return QStringLiteral("The map would grow past 4 GiB: the edit is not made.");
}

[[noreturn]] void ThrowCreateError(const QString &fileName, const QString &cause)
{
    throw EFCreateError(
        QStringLiteral("Cannot create file \"%1\". %2").arg(MapFullPath(fileName), cause));
}

// Writes a byte into every page of [begin, end), so that the system supplies them (zeroed) now.
void TouchPages(char *begin, char *end)
{
    constexpr std::uintptr_t page = 4096;
    auto at = (reinterpret_cast<std::uintptr_t>(begin) + page - 1) & ~(page - 1);
    for (; at < reinterpret_cast<std::uintptr_t>(end); at += page)
        *reinterpret_cast<volatile char *>(at) = 0;
}

// Reads what is left of the file after its head into one buffer with room to spare.
QByteArray ReadRest(QFile &file, const QString &fileName, const TOpenedMapFile &opened)
{
    QByteArray bytes;
    const QByteArrayView head = opened.Head;
    const qsizetype expected = opened.Expected + head.size();
    ReserveLargeBytes(bytes, expected + expected / SlackDivisor + 16);
    bytes.append(head);
    if (expected >= ParallelBytes) {
        // The system zeroes each fresh page before the read fills it, which costs more than the
        // copy: a second thread has the pages of the second half supplied while this one reads
        // the first half. It starts past the page that holds the first half's end, which the
        // read here writes.
        const qsizetype half = expected / 2;
        char *const storage = bytes.data(); // reserved: stays in place until the capacity is used
        RunSideBySide([&] { TouchPages(storage + half + 1, storage + expected); },
                      [&] { ReadMapBytesUntil(file, fileName, bytes, half); }, true);
    }
    for (;;) {
        // The file may have grown since its size was taken: read until it ends.
        if (bytes.capacity() - bytes.size() < 4096)
            ReserveLargeBytes(bytes, bytes.capacity() * 2);
        const qsizetype had = bytes.size();
        bytes.resize(bytes.capacity());
        const qint64 got = file.read(bytes.data() + had, bytes.size() - had);
        if (got < 0)
            ThrowMapOpenError(fileName, file.errorString());
        bytes.resize(had + got);
        if (got == 0)
            return bytes;
    }
}

bool HoldsLineBreak(const QString &text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

} // namespace

TMapDocument::TMapDocument()
    : FCodePage(QByteArray::fromStdString(SystemAnsiCodePage())),
      FCodec(TMapCodec::ForFile(FEncoding, FCodePage))
{}

void TMapDocument::LoadFromFile(const QString &FileName)
{
    QFile file;
    const TOpenedMapFile opened = OpenMapFile(file, FileName);
    const TMapEncoding encoding = opened.Encoding;
    const qsizetype markSize = opened.MarkSize;

    // Read into fresh storage, so that a failure leaves the document as it was.
    QByteArray bytes = ReadRest(file, FileName, opened);
    const qint64 readSize = markSize + bytes.size();

    const bool utf16 = encoding == TMapEncoding::Utf16LE || encoding == TMapEncoding::Utf16BE;
    // A last byte that makes no whole UTF-16 unit could not be written back.
    if (utf16 && bytes.size() % 2 != 0)
        throw EEncodingError(
            QStringLiteral(
                "The file \"%1\" is not valid UTF-16: incomplete code unit at offset %2.")
                .arg(MapFullPath(FileName))
                .arg(readSize - 1));

    // The content is hashed on a second thread while this one finds the lines; UTF-8 is checked
    // in two parts, one on each thread.
    TMapCodec codec = TMapCodec::ForFile(encoding, FCodePage);
    TContentHash hash;
    const bool utf8 = encoding == TMapEncoding::Utf8;
    const qsizetype split = utf8 ? Utf8SplitPoint(bytes) : 0;
    bool firstValid = true, secondValid = true;
    TFoundLines lines;
    RunSideBySide(
        [&] {
            hash.Add(MapByteOrderMark(encoding));
            hash.Add(bytes);
            secondValid = !utf8 || IsValidUtf8(QByteArrayView(bytes).sliced(split));
        },
        [&] {
            if (codec.KeepsFileBytes())
                lines = FindLines(bytes, codec);
            firstValid = !utf8 || IsValidUtf8(QByteArrayView(bytes).first(split));
        },
        bytes.size() >= ParallelBytes);
    if (!firstValid || !secondValid)
        ThrowInvalidUtf8(FileName, markSize + std::max<qsizetype>(FirstInvalidUtf8(bytes), 0));

    if (!codec.KeepsFileBytes()) {
        // A code page whose bytes cannot be searched as they are: keep the text in UTF-8.
        const TCodePageDecoder decoder(FCodePage);
        QString text(decoder.RequiredSpace(bytes.size()), Qt::Uninitialized);
        text.resize(decoder.DecodeAll(bytes, text.data()) - text.constData());
        bytes = codec.Encode(text);
        lines = FindLines(bytes, codec);
    }
    TLineStarts starts = FinishLines(bytes, codec, std::move(lines));
    if (bytes.size() > MaxDocumentBytes)
        ThrowMapTooLarge(FileName);
    // Both were reserved with room to spare; the room is kept for edits that grow the map, but
    // its pages go back until one does.
    ReleaseUnusedTail(bytes.data(), bytes.size() + 1, bytes.capacity());
    ReleaseUnusedTail(starts.data(), qsizetype(starts.size() * sizeof(TLineStart)),
                      qsizetype(starts.capacity() * sizeof(TLineStart)));

    FBytes = std::move(bytes);
    FStarts = std::move(starts);
    FEncoding = encoding;
    FCodec = std::move(codec);
    FStamp = TFileStamp::Of(FileName, readSize, hash.Result());
}

QString TMapDocument::Text() const
{
    return FCodec.Decode(FBytes);
}

void TMapDocument::SetText(const QString &text)
{
    SetBytes(FCodec.Encode(text));
}

void TMapDocument::SetBytes(QByteArray bytes)
{
    TLineStarts starts = MakeLines(bytes, FCodec);
    if (bytes.size() > MaxDocumentBytes)
        throw EMapTooLarge(GrowsTooLarge());
    FBytes = std::move(bytes);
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
    put(MapByteOrderMark(FEncoding));
    if (FCodec.KeepsFileBytes()) {
        put(FBytes);
        return;
    }
    // Kept in another encoding: convert a run of whole lines at a time.
    TCodePageEncoder encoder(FCodePage);
    QByteArray bytes;
    for (int line = 0; line < Count();) {
        const qsizetype from = FStarts[size_t(line)];
        line = std::max(line + 1, LineAt(std::min(from + ConvertBytes, FBytes.size() - 1)) + 1);
        const qsizetype to = line < Count() ? FStarts[size_t(line)] : FBytes.size();
        bytes.resize(0);
        encoder.Encode(FCodec.Decode(QByteArrayView(FBytes).sliced(from, to - from)), bytes);
        put(bytes);
    }
}

int TMapDocument::Count() const
{
    return int(FStarts.size());
}

QByteArrayView TMapDocument::LineBytes(int index) const
{
    const size_t i = size_t(index);
    const qsizetype start = FStarts[i];
    const qsizetype next = i + 1 < FStarts.size() ? FStarts[i + 1] : FBytes.size();
    return QByteArrayView(FBytes).sliced(start, next - FCodec.LineBreak().size() - start);
}

QString TMapDocument::Line(int index) const
{
    return FCodec.Decode(LineBytes(index));
}

int TMapDocument::LineAt(qsizetype offset) const
{
    return int(std::upper_bound(FStarts.begin(), FStarts.end(), offset) - FStarts.begin()) - 1;
}

std::vector<qsizetype> TMapDocument::Occurrences(QByteArrayView pattern, bool firstOnly) const
{
    std::vector<qsizetype> found;
    const QByteArrayMatcher matcher(pattern.data(), pattern.size());
    const char *const data = FBytes.constData();
    const qsizetype size = FBytes.size();
    for (qsizetype at = matcher.indexIn(data, size, 0); at >= 0;) {
        if (!FCodec.MatchesOnlyOnBoundaries()) {
            const int line = LineAt(at);
            const qsizetype start = LineStart(line);
            if (!FCodec.OnCharacterBoundaries(LineBytes(line), at - start,
                                              at - start + pattern.size())) {
                at = matcher.indexIn(data, size, at + 1); // bytes inside other characters
                continue;
            }
        }
        found.push_back(at);
        if (firstOnly)
            break;
        at = matcher.indexIn(data, size, at + pattern.size());
    }
    return found;
}

bool TMapDocument::Contains(const QString &text) const
{
    const std::optional<QByteArray> bytes = FCodec.EncodeExactly(text);
    return bytes && !bytes->isEmpty() && !Occurrences(*bytes, true).empty();
}

std::vector<qsizetype> TMapDocument::Find(const QString &text) const
{
    const std::optional<QByteArray> bytes = FCodec.EncodeExactly(text);
    if (!bytes || bytes->isEmpty())
        return {};
    return Occurrences(*bytes);
}

qsizetype TMapDocument::ReplaceAll(const QString &oldPattern, const QString &newPattern)
{
    return qsizetype(ReplaceAllRecorded(oldPattern, newPattern).Positions.size());
}

TMapReplacement TMapDocument::ReplaceAllRecorded(const QString &oldPattern,
                                                 const QString &newPattern)
{
    TMapReplacement record{oldPattern, newPattern, {}, 0, std::nullopt};
    if (oldPattern.isEmpty())
        return record;
    if (HoldsLineBreak(oldPattern) || HoldsLineBreak(newPattern)) {
        QString before = Text();
        qsizetype count = 0;
        for (qsizetype at = before.indexOf(oldPattern); at >= 0;
             at = before.indexOf(oldPattern, at + oldPattern.size()))
            ++count;
        if (count > 0) {
            SetText(ReplaceEach(before, {oldPattern}, {newPattern}));
            record.TextBefore = std::move(before);
        }
        record.Positions.resize(size_t(count));
        record.ChangedLines = count > 0 ? Count() : 0;
        return record;
    }

    // Neither pattern holds a line break, so no occurrence spans two lines and the lines stay
    // the same lines: replace the bytes in place. A pattern the encoding cannot hold exactly
    // cannot occur in text read in it.
    const std::optional<QByteArray> oldBytes = FCodec.EncodeExactly(oldPattern);
    if (!oldBytes)
        return record;
    const QByteArray newBytes = FCodec.Encode(newPattern);
    const std::vector<qsizetype> found = Occurrences(*oldBytes);
    int lastLine = -1;
    for (const qsizetype at : found) {
        const int line = LineAt(at);
        if (line != lastLine)
            ++record.ChangedLines;
        lastLine = line;
    }
    if (*oldBytes == newBytes) {
        record.Positions = found;
        return record;
    }
    ReplaceRuns(found, oldBytes->size(), newBytes);
    const qsizetype growth = newBytes.size() - oldBytes->size();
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
    if (replacement.Positions.empty())
        return;
    const QByteArray oldBytes = FCodec.Encode(replacement.OldPattern);
    const QByteArray newBytes = FCodec.Encode(replacement.NewPattern);
    if (oldBytes != newBytes)
        ReplaceRuns(replacement.Positions, newBytes.size(), oldBytes);
}

void TMapDocument::ReplaceRuns(const std::vector<qsizetype> &found, qsizetype matchedSize,
                               QByteArrayView replacement)
{
    std::vector<TRunReplacement> runs;
    runs.reserve(found.size());
    for (const qsizetype at : found)
        runs.push_back({at, matchedSize, replacement});
    ReplaceByteRuns(runs);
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
    const QString text = FStarts.empty() ? QString() : Text();
    FEncoding = encoding;
    if (!codePage.isEmpty())
        FCodePage = codePage;
    FCodec = TMapCodec::ForFile(FEncoding, FCodePage);
    SetText(text);
}

bool TMapDocument::CanEncode(const QString &text) const
{
    if (FEncoding != TMapEncoding::Ansi)
        return true;
    return TCodePageEncoder(FCodePage).CanEncode(text);
}

void TMapDocument::ReplaceByteRuns(const std::vector<TRunReplacement> &runs)
{
    if (runs.empty())
        return;
    const qsizetype size = FBytes.size();
    // A byte moves by the growth of the runs before it. Where that never makes it later (or
    // never earlier), the bytes can move in place going forward (or backward from the new end)
    // without overwriting any not yet read.
    qsizetype growth = 0;
    bool forward = true, backward = true;
    for (const TRunReplacement &run : runs) {
        growth += run.With.size() - run.Size;
        forward = forward && growth <= 0;
        backward = backward && growth >= 0;
    }
    const qsizetype resultSize = size + growth;
    if (resultSize > MaxDocumentBytes)
        throw EMapTooLarge(GrowsTooLarge());
    const auto copy = [](char *to, const char *from, qsizetype count) {
        if (count > 0) // an empty replacement may have no storage at all
            std::memmove(to, from, size_t(count));
    };

    if (forward || !backward) {
        // In place when the bytes never grow ahead of where they are read; otherwise into a new
        // buffer, which a mix of longer and shorter runs needs.
        QByteArray fresh;
        if (!forward) {
            ReserveLargeBytes(fresh, resultSize + resultSize / SlackDivisor);
            fresh.resize(resultSize);
        }
        char *to = forward ? FBytes.data() : fresh.data();
        const char *from = forward ? to : FBytes.constData();
        qsizetype read = 0, write = 0;
        for (const TRunReplacement &run : runs) {
            copy(to + write, from + read, run.At - read);
            write += run.At - read;
            copy(to + write, run.With.data(), run.With.size());
            write += run.With.size();
            read = run.At + run.Size;
        }
        copy(to + write, from + read, size - read);
        if (forward)
            FBytes.resize(resultSize);
        else
            FBytes = std::move(fresh);
    } else {
        if (FBytes.capacity() < resultSize)
            ReserveLargeBytes(FBytes, resultSize + resultSize / SlackDivisor);
        FBytes.resize(resultSize);
        char *data = FBytes.data();
        qsizetype read = size, write = resultSize;
        for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
            const qsizetype tail = read - (run->At + run->Size);
            write -= tail;
            copy(data + write, data + run->At + run->Size, tail);
            write -= run->With.size();
            copy(data + write, run->With.data(), run->With.size());
            read = run->At;
        }
    }

    qsizetype shift = 0;
    auto next = runs.begin();
    for (TLineStart &start : FStarts) {
        for (; next != runs.end() && next->At < qsizetype(start); ++next)
            shift += next->With.size() - next->Size;
        start = TLineStart(qsizetype(start) + shift);
    }
}
