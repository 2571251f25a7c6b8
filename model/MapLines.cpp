#include "model/MapLines.h"

#include "model/LargeText.h"

#include <bit>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

// The usual map: one-byte units, every line ended by CR LF, perhaps but the last. Fills starts
// and returns true when so; returns false, with starts undefined, otherwise.
bool FindCrLfLines(QByteArrayView bytes, TLineStarts &starts)
{
    const char *const data = bytes.data();
    const qsizetype size = bytes.size();
    starts.reserve(size_t(size / 64 + 1));
    AdviseHugePages(starts.data(), qsizetype(starts.capacity() * sizeof(TLineStart)));
    qsizetype lineStart = 0;
    // Called for every CR and LF in order; false when the break is not CR LF.
    const auto atBreak = [&](qsizetype at) {
        if (at + 1 == lineStart)
            return true; // the LF of a CR LF
        if (data[at] != '\r' || at + 1 == size || data[at + 1] != '\n')
            return false;
        starts.push_back(TLineStart(lineStart));
        lineStart = at + 2;
        return true;
    };
    qsizetype at = 0;
#ifdef __SSE2__
    const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n');
    for (; at + 16 <= size; at += 16) {
        const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + at));
        auto mask = unsigned(
            _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(block, cr), _mm_cmpeq_epi8(block, lf))));
        for (; mask != 0; mask &= mask - 1)
            if (!atBreak(at + std::countr_zero(mask)))
                return false;
    }
#endif
    for (; at < size; ++at)
        if ((data[at] == '\r' || data[at] == '\n') && !atBreak(at))
            return false;
    if (lineStart < size)
        starts.push_back(TLineStart(lineStart));
    return true;
}

// Any other map: unit by unit, rewriting the bytes when some break is not CR LF. Two walks, one to
// count the lines and what the bytes grow by, one to place them: a list of the breaks in between
// took more room than the map itself on a map of short lines.
void SplitAnyLines(QByteArray &bytes, const TMapCodec &codec, TLineStarts &starts)
{
    const qsizetype unit = codec.UnitBytes();
    const QByteArrayView crLf = codec.LineBreak();
    const qsizetype size = bytes.size() - bytes.size() % unit;

    // Calls visit(at, length) for each break, where it starts and how many bytes it takes.
    const auto forEachBreak = [&](auto &&visit) {
        for (qsizetype at = 0; at < size; at += unit) {
            const char16_t c = codec.Unit(bytes.constData(), at);
            if (c != u'\r' && c != u'\n')
                continue;
            qsizetype length = unit;
            if (c == u'\r' && at + unit < size && codec.Unit(bytes.constData(), at + unit) == u'\n')
                length = 2 * unit;
            visit(at, length);
            at += length - unit;
        }
    };
    qsizetype breaks = 0, grown = 0, lastEnd = 0;
    forEachBreak([&](qsizetype at, qsizetype length) {
        ++breaks;
        grown += crLf.size() - length;
        lastEnd = at + length;
    });
    const bool openLast = lastEnd < size;
    if (openLast)
        grown += crLf.size();

    starts.clear();
    starts.shrink_to_fit();
    starts.reserve(size_t(breaks + 1));
    AdviseHugePages(starts.data(), qsizetype(starts.capacity() * sizeof(TLineStart)));
    if (grown == 0) {
        qsizetype lineStart = 0;
        forEachBreak([&](qsizetype at, qsizetype length) {
            starts.push_back(TLineStart(lineStart));
            lineStart = at + length;
        });
        return;
    }
    QByteArray out;
    ReserveLargeBytes(out, size + grown);
    qsizetype from = 0;
    const auto endLine = [&](qsizetype to) {
        starts.push_back(TLineStart(out.size()));
        out.append(bytes.constData() + from, to - from);
        out.append(crLf);
    };
    forEachBreak([&](qsizetype at, qsizetype length) {
        endLine(at);
        from = at + length;
    });
    if (openLast)
        endLine(size);
    bytes = std::move(out);
}

} // namespace

TFoundLines FindLines(QByteArrayView bytes, const TMapCodec &codec)
{
    TFoundLines found;
    found.InDocumentForm = codec.UnitBytes() == 1 && FindCrLfLines(bytes, found.Starts);
    return found;
}

TLineStarts FinishLines(QByteArray &bytes, const TMapCodec &codec, TFoundLines found)
{
    if (!found.InDocumentForm) {
        SplitAnyLines(bytes, codec, found.Starts);
        return std::move(found.Starts);
    }
    if (!found.Starts.empty() && !bytes.endsWith("\r\n"))
        bytes.append("\r\n"); // the last line
    return std::move(found.Starts);
}

TLineStarts MakeLines(QByteArray &bytes, const TMapCodec &codec)
{
    return FinishLines(bytes, codec, FindLines(bytes, codec));
}
