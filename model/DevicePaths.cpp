#include "model/DevicePaths.h"

#include "model/MapDocument.h"
#include "model/OPCTagHelper.h"
#include "model/TagScan.h"

#include <QHashFunctions>
#include <QLocale>
#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

QStringView TagOfLine(QStringView line)
{
    const TagScan::TView<char16_t> tag =
        TagScan::TagOfLine(TagScan::TView<char16_t>(line.utf16(), std::size_t(line.size())));
    return QStringView(tag.data(), qsizetype(tag.size()));
}

QCollator DevicePathCollator()
{
    QLocale locale;
    if (locale.language() == QLocale::C || locale.language() == QLocale::AnyLanguage)
        locale = QLocale(QLocale::Russian, QLocale::Russia);
    QCollator collator(locale);
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

QStringList CollectDevicePaths(const TMapDocument &map)
{
    return CollectDevicePaths(map, DevicePathCollator());
}

namespace {

// Offset of the first occurrence of word in bytes at or after from, or -1. The word starts with
// a byte that is rare in a map ("T" of "Tag"), so the vectorised byte search does the work.
qsizetype FindWord(QByteArrayView bytes, QByteArrayView word, qsizetype from)
{
    const char *const data = bytes.data();
    const char *const end = data + bytes.size();
    for (const char *at = data + from; end - at >= word.size(); ++at) {
        at = static_cast<const char *>(std::memchr(at, word[0], size_t(end - at)));
        if (!at || end - at < word.size())
            return -1;
        if (std::memcmp(at + 1, word.data() + 1, size_t(word.size() - 1)) == 0)
            return at - data;
    }
    return -1;
}

// Calls visit(line index) for every line whose bytes hold the word "Tag" in the map's encoding:
// every line that carries a tag does.
template <typename TVisit> void ForEachLineWithTagWord(const TMapDocument &map, TVisit &&visit)
{
    const QByteArray word = map.Codec().Encode(u"Tag");
    const QByteArrayView bytes = map.Bytes();
    int line = 0;
    for (qsizetype at = FindWord(bytes, word, 0); at >= 0;) {
        while (line + 1 < map.Count() && map.LineStart(line + 1) <= at)
            ++line;
        visit(line);
        if (line + 1 >= map.Count())
            return;
        at = FindWord(bytes, word, map.LineStart(line + 1));
    }
}

// Calls visit(line index, device path) for every line that carries a tag, the path empty where
// the tag gives none; the path's storage is reused from line to line. Where the map's bytes
// spell ASCII as ASCII the path is read from the bytes, in the map's encoding (a QByteArray);
// otherwise from the decoded line (a QString).
template <typename TVisit> void ForEachTaggedLine(const TMapDocument &map, TVisit &&visit)
{
    if (map.Codec().KeepsAscii()) {
        QByteArray path, scratch;
        ForEachLineWithTagWord(map, [&](int i) {
            const QByteArrayView line = map.LineBytes(i);
            const TagScan::TView<char> tag =
                TagScan::TagOfLine(TagScan::TView<char>(line.data(), size_t(line.size())));
            if (tag.empty())
                return;
            TagScan::DevicePathOf(tag, path, scratch);
            visit(i, path);
        });
        return;
    }
    QString text, path, scratch;
    ForEachLineWithTagWord(map, [&](int i) {
        map.Codec().Decode(map.LineBytes(i), text);
        const QStringView tag = TagOfLine(text);
        if (tag.isEmpty())
            return;
        DevicePathOf(tag, path, scratch);
        visit(i, path);
    });
}

QByteArrayView BytesOf(const QByteArray &path)
{
    return path;
}

QByteArrayView BytesOf(const QString &path)
{
    return QByteArrayView(reinterpret_cast<const char *>(path.constData()),
                          path.size() * qsizetype(sizeof(QChar)));
}

// The distinct byte strings added, in the order first met. Each is hashed once; a lookup
// compares hashes before bytes.
class TDistinctStrings {
public:
    TDistinctStrings() : FSlots(1024, -1) {}

    void Add(QByteArrayView bytes)
    {
        const size_t hash = qHash(bytes);
        const size_t mask = FSlots.size() - 1;
        for (size_t slot = hash & mask;; slot = (slot + 1) & mask) {
            const qsizetype index = FSlots[slot];
            if (index < 0) {
                FSlots[slot] = qsizetype(FEntries.size());
                FEntries.push_back({hash, FText.size(), bytes.size()});
                FText.append(bytes);
                if (FEntries.size() * 2 > FSlots.size())
                    Grow();
                return;
            }
            const TEntry &entry = FEntries[size_t(index)];
            if (entry.Hash == hash && At(entry) == bytes)
                return;
        }
    }

    qsizetype Count() const { return qsizetype(FEntries.size()); }
    QByteArrayView At(qsizetype index) const { return At(FEntries[size_t(index)]); }

private:
    struct TEntry {
        size_t Hash;
        qsizetype Offset;
        qsizetype Size;
    };

    QByteArrayView At(const TEntry &entry) const
    {
        return QByteArrayView(FText).sliced(entry.Offset, entry.Size);
    }

    void Grow()
    {
        FSlots.assign(FSlots.size() * 2, -1);
        const size_t mask = FSlots.size() - 1;
        for (size_t index = 0; index < FEntries.size(); ++index) {
            size_t slot = FEntries[index].Hash & mask;
            while (FSlots[slot] >= 0)
                slot = (slot + 1) & mask;
            FSlots[slot] = qsizetype(index);
        }
    }

    std::vector<qsizetype> FSlots; // index into FEntries, -1 for a free slot
    std::vector<TEntry> FEntries;
    QByteArray FText;
};

} // namespace

QStringList CollectDevicePaths(const TMapDocument &map, const QCollator &collator)
{
    // Exact repeats are dropped on the bytes of each path; only the distinct paths, in the order
    // they are first met, are decoded. The same bytes always decode to the same text.
    TDistinctStrings distinctBytes;
    ForEachTaggedLine(map, [&](int, const auto &path) {
        if (!path.isEmpty())
            distinctBytes.Add(BytesOf(path));
    });
    const bool decoded = !map.Codec().KeepsAscii(); // the paths are UTF-16 text already
    QStringList distinct;
    distinct.reserve(distinctBytes.Count());
    for (qsizetype i = 0; i < distinctBytes.Count(); ++i) {
        const QByteArrayView bytes = distinctBytes.At(i);
        distinct.append(decoded ? QString(reinterpret_cast<const QChar *>(bytes.data()),
                                          bytes.size() / qsizetype(sizeof(QChar)))
                                : map.Codec().Decode(bytes));
    }

    // Each distinct path is collated once. A stable sort keeps equal keys in the order met,
    // so the first of a run of paths equal under the collator is the one that stays.
    std::vector<QCollatorSortKey> keys;
    keys.reserve(size_t(distinct.size()));
    for (const QString &path : std::as_const(distinct))
        keys.push_back(collator.sortKey(path));
    std::vector<qsizetype> order(keys.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&keys](qsizetype a, qsizetype b) { return keys[a].compare(keys[b]) < 0; });

    QStringList paths;
    paths.reserve(distinct.size());
    qsizetype kept = -1;
    for (const qsizetype at : order) {
        if (kept >= 0 && keys[kept].compare(keys[at]) == 0)
            continue;
        paths.append(std::move(distinct[at]));
        kept = at;
    }
    return paths;
}

TTagCensus TakeTagCensus(const TMapDocument &map)
{
    TTagCensus census;
    ForEachTaggedLine(map, [&](int line, const auto &path) {
        if (path.isEmpty())
            census.UnparsedLines.append(line);
        else
            ++census.Tags;
    });
    return census;
}
