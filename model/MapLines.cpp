#include "model/MapLines.h"

#include "model/LargeText.h"

#include <algorithm>
#include <cstring>

namespace {

// The usual map: one-byte units, every line ended by CR LF, perhaps but the last. Fills starts
// and returns true when so; returns false, with starts undefined, otherwise.
bool SplitCrLfLines(QByteArray &bytes, std::vector<qsizetype> &starts)
{
    const char *const data = bytes.constData();
    const qsizetype size = bytes.size();
    starts.reserve(size_t(size / 64 + 1));
    qsizetype lineStart = 0;
    for (const char *lf = static_cast<const char *>(std::memchr(data, '\n', size_t(size))); lf;
         lf =
             static_cast<const char *>(std::memchr(lf + 1, '\n', size_t(size - (lf + 1 - data))))) {
        const qsizetype at = lf - data;
        if (at == lineStart || data[at - 1] != '\r')
            return false;
        starts.push_back(lineStart);
        lineStart = at + 1;
    }
    // Every CR found so far ends a line; any other is a break of its own.
    if (qsizetype(std::count(data, data + size, '\r')) != qsizetype(starts.size()))
        return false;
    if (lineStart < size) {
        starts.push_back(lineStart);
        bytes.append("\r\n");
    }
    return true;
}

// Any other map: unit by unit, rewriting the bytes when some break is not CR LF.
void SplitAnyLines(QByteArray &bytes, const TMapCodec &codec, std::vector<qsizetype> &starts)
{
    const qsizetype unit = codec.UnitBytes();
    const QByteArrayView crLf = codec.LineBreak();
    const qsizetype size = bytes.size() - bytes.size() % unit;

    // The breaks, each as where it starts and how many bytes it takes.
    struct TBreak {
        qsizetype At;
        qsizetype Bytes;
    };
    std::vector<TBreak> breaks;
    qsizetype grown = 0;
    for (qsizetype at = 0; at < size; at += unit) {
        const char16_t c = codec.Unit(bytes.constData(), at);
        if (c != u'\r' && c != u'\n')
            continue;
        qsizetype length = unit;
        if (c == u'\r' && at + unit < size && codec.Unit(bytes.constData(), at + unit) == u'\n')
            length = 2 * unit;
        breaks.push_back({at, length});
        grown += crLf.size() - length;
        at += length - unit;
    }
    const qsizetype lastEnd = breaks.empty() ? 0 : breaks.back().At + breaks.back().Bytes;
    const bool openLast = lastEnd < size;
    if (openLast)
        grown += crLf.size();

    starts.clear();
    starts.reserve(breaks.size() + 1);
    if (grown == 0) {
        qsizetype lineStart = 0;
        for (const TBreak &lineBreak : breaks) {
            starts.push_back(lineStart);
            lineStart = lineBreak.At + lineBreak.Bytes;
        }
        return;
    }
    QByteArray out;
    ReserveLargeBytes(out, size + grown);
    qsizetype from = 0;
    const auto endLine = [&](qsizetype to) {
        starts.push_back(out.size());
        out.append(bytes.constData() + from, to - from);
        out.append(crLf);
    };
    for (const TBreak &lineBreak : breaks) {
        endLine(lineBreak.At);
        from = lineBreak.At + lineBreak.Bytes;
    }
    if (openLast)
        endLine(size);
    bytes = std::move(out);
}

} // namespace

std::vector<qsizetype> MakeLines(QByteArray &bytes, const TMapCodec &codec)
{
    std::vector<qsizetype> starts;
    if (codec.UnitBytes() == 1 && SplitCrLfLines(bytes, starts))
        return starts;
    SplitAnyLines(bytes, codec, starts);
    return starts;
}
