#include "cli/UnifiedDiff.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr qsizetype ContextLines = 3;

// Where the line holding the byte at `at` starts (at may be the end).
qsizetype LineStartAt(QByteArrayView bytes, qsizetype at)
{
    while (at > 0 && bytes[at - 1] != '\n')
        --at;
    return at;
}

// Where the line holding the byte at `at` ends: after its LF, or at the end of the bytes.
qsizetype LineEndFrom(QByteArrayView bytes, qsizetype at)
{
    if (at >= bytes.size())
        return bytes.size();
    const void *lf = std::memchr(bytes.data() + at, '\n', size_t(bytes.size() - at));
    return lf ? static_cast<const char *>(lf) - bytes.data() + 1 : bytes.size();
}

// The number of lines in [from, to), both on line boundaries; a last line without LF counts.
qsizetype CountLines(QByteArrayView bytes, qsizetype from, qsizetype to)
{
    const qsizetype lines = std::count(bytes.data() + from, bytes.data() + to, '\n');
    return lines + (to > from && bytes[to - 1] != '\n' ? 1 : 0);
}

bool EndsLine(QByteArrayView bytes, qsizetype from, qsizetype to)
{
    return to == bytes.size() || (to > from && bytes[to - 1] == '\n');
}

// The region grown to whole lines on both sides, by the bytes the versions share.
void GrowEnd(TDiffRegion &region, QByteArrayView oldBytes, QByteArrayView newBytes)
{
    if (EndsLine(oldBytes, region.OldFrom, region.OldTo) &&
        EndsLine(newBytes, region.NewFrom, region.NewTo))
        return;
    const qsizetype grown = LineEndFrom(oldBytes, region.OldTo) - region.OldTo;
    region.OldTo += grown;
    region.NewTo += grown;
}

// The regions on line boundaries, those that then share or adjoin a line of another merged
// with it (diff shows a run of changed lines as its old lines, then its new ones).
std::vector<TDiffRegion> WholeLines(const std::vector<TDiffRegion> &regions,
                                    QByteArrayView oldBytes, QByteArrayView newBytes)
{
    std::vector<TDiffRegion> whole;
    for (const TDiffRegion &region : regions) {
        const qsizetype back = region.OldFrom - LineStartAt(oldBytes, region.OldFrom);
        TDiffRegion grown{region.OldFrom - back, region.OldTo, region.NewFrom - back, region.NewTo};
        if (!whole.empty() && grown.OldFrom <= whole.back().OldTo) {
            grown.OldFrom = whole.back().OldFrom;
            grown.NewFrom = whole.back().NewFrom;
            whole.pop_back();
        }
        GrowEnd(grown, oldBytes, newBytes);
        whole.push_back(grown);
    }
    return whole;
}

// Writes the lines of [from, to) each after the mark.
void PutLines(QByteArray &out, char mark, QByteArrayView bytes, qsizetype from, qsizetype to)
{
    while (from < to) {
        const qsizetype end = std::min(LineEndFrom(bytes, from), to);
        out += mark;
        out += bytes.sliced(from, end - from);
        if (bytes[end - 1] != '\n')
            out += "\n\\ No newline at end of file\n";
        from = end;
    }
}

// The start of the line `lines` lines before the line starting at `at`, or the file's start.
qsizetype LinesBack(QByteArrayView bytes, qsizetype at, qsizetype lines)
{
    for (; lines > 0 && at > 0; --lines)
        at = LineStartAt(bytes, at - 1);
    return at;
}

qsizetype LinesForward(QByteArrayView bytes, qsizetype at, qsizetype lines)
{
    for (; lines > 0 && at < bytes.size(); --lines)
        at = LineEndFrom(bytes, at);
    return at;
}

QByteArray Range(qsizetype firstLine, qsizetype count)
{
    // An empty side names the line before it, as diff does.
    return QByteArray::number(count == 0 ? firstLine : firstLine + 1) + ',' +
           QByteArray::number(count);
}

} // namespace

std::vector<TDiffRegion> DifferingRegion(QByteArrayView oldBytes, QByteArrayView newBytes)
{
    const qsizetype shorter = std::min(oldBytes.size(), newBytes.size());
    qsizetype head = 0;
    while (head < shorter && oldBytes[head] == newBytes[head])
        ++head;
    if (head == oldBytes.size() && head == newBytes.size())
        return {};
    qsizetype tail = 0;
    while (tail < shorter - head &&
           oldBytes[oldBytes.size() - 1 - tail] == newBytes[newBytes.size() - 1 - tail])
        ++tail;
    return {{head, oldBytes.size() - tail, head, newBytes.size() - tail}};
}

QByteArray UnifiedDiff(const QByteArray &name, QByteArrayView oldBytes, QByteArrayView newBytes,
                       std::vector<TDiffRegion> regions)
{
    const std::vector<TDiffRegion> whole = WholeLines(regions, oldBytes, newBytes);
    if (whole.empty())
        return {};
    QByteArray out = "--- " + name + "\n+++ " + name + '\n';

    // Line numbers are counted once through the old file; the new file's differ by what the
    // regions before added.
    qsizetype countedTo = 0, countedLines = 0, growth = 0;
    const auto oldLineAt = [&](qsizetype at) {
        countedLines += CountLines(oldBytes, countedTo, at);
        countedTo = at;
        return countedLines;
    };
    for (size_t first = 0; first < whole.size();) {
        // The regions of one hunk: those whose gaps are at most twice the context.
        size_t last = first;
        while (last + 1 < whole.size() &&
               CountLines(oldBytes, whole[last].OldTo, whole[last + 1].OldFrom) <= 2 * ContextLines)
            ++last;
        const qsizetype contextFrom = LinesBack(oldBytes, whole[first].OldFrom, ContextLines);
        const qsizetype contextTo = LinesForward(oldBytes, whole[last].OldTo, ContextLines);
        const qsizetype oldFirstLine = oldLineAt(contextFrom);
        const qsizetype newFirstLine = oldFirstLine + growth;

        QByteArray body;
        qsizetype oldCount = 0, newCount = 0;
        qsizetype at = contextFrom;
        for (size_t i = first; i <= last; ++i) {
            const TDiffRegion &region = whole[i];
            const qsizetype shared = CountLines(oldBytes, at, region.OldFrom);
            PutLines(body, ' ', oldBytes, at, region.OldFrom);
            const qsizetype removed = CountLines(oldBytes, region.OldFrom, region.OldTo);
            const qsizetype added = CountLines(newBytes, region.NewFrom, region.NewTo);
            PutLines(body, '-', oldBytes, region.OldFrom, region.OldTo);
            PutLines(body, '+', newBytes, region.NewFrom, region.NewTo);
            oldCount += shared + removed;
            newCount += shared + added;
            growth += added - removed;
            at = region.OldTo;
        }
        const qsizetype trailing = CountLines(oldBytes, at, contextTo);
        PutLines(body, ' ', oldBytes, at, contextTo);
        oldCount += trailing;
        newCount += trailing;

        out += "@@ -" + Range(oldFirstLine, oldCount) + " +" + Range(newFirstLine, newCount) +
               " @@\n" + body;
        first = last + 1;
    }
    return out;
}
