#include "model/DevicePaths.h"

#include "model/AsciiCollation.h"
#include "model/CollationKey.h"
#include "model/DeviceTree.h"
#include "model/LargeText.h"
#include "model/MapDocument.h"
#include "model/OPCTagHelper.h"
#include "model/SideBySide.h"
#include "model/TagScan.h"

#include <QHashFunctions>
#include <QLocale>
#include <algorithm>
#include <bit>
#include <cstring>
#include <functional>
#include <numeric>
#include <optional>
#include <string_view>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

QList<QStringView> TagsOfLine(QStringView line)
{
    QList<QStringView> tags;
    TagScan::ForEachTagOfLine(TagScan::ViewOf(line), [&](TagScan::TView<char16_t> tag) {
        tags.append(QStringView(tag.data(), qsizetype(tag.size())));
    });
    return tags;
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

namespace {

// Offset of the first occurrence of word (at least 3 bytes) in bytes at or after from, or -1.
// Sixteen places are tried at once for the word's first three bytes: a search for its first byte
// alone stops at every "T" of "Top", "Tahoma" or "Text" of a dense map.
qsizetype FindWord(QByteArrayView bytes, QByteArrayView word, qsizetype from)
{
    const char *const data = bytes.data();
    const qsizetype size = bytes.size();
    const qsizetype length = word.size();
    const auto matchesAt = [&](qsizetype at) {
        return std::memcmp(data + at, word.data(), size_t(length)) == 0;
    };
    qsizetype at = from;
#ifdef __SSE2__
    const __m128i first = _mm_set1_epi8(word[0]), second = _mm_set1_epi8(word[1]),
                  third = _mm_set1_epi8(word[2]);
    const auto load = [data](qsizetype offset) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i *>(data + offset));
    };
    for (; at + 18 <= size; at += 16) {
        auto mask = unsigned(_mm_movemask_epi8(_mm_and_si128(
            _mm_and_si128(_mm_cmpeq_epi8(load(at), first), _mm_cmpeq_epi8(load(at + 1), second)),
            _mm_cmpeq_epi8(load(at + 2), third))));
        for (; mask != 0; mask &= mask - 1) {
            const qsizetype candidate = at + std::countr_zero(mask);
            if (candidate + length <= size && matchesAt(candidate))
                return candidate;
        }
    }
#endif
    for (; at + length <= size; ++at)
        if (matchesAt(at))
            return at;
    return -1;
}

// The lines [First, End) of a map.
struct TLineRange {
    int First = 0;
    int End = 0;
};

// Calls visit(line index) for every line of the range whose bytes hold the word "Tag" in the
// map's encoding: every line that carries a tag does.
template <typename TVisit>
void ForEachLineWithTagWord(const TMapDocument &map, TLineRange range, TVisit &&visit)
{
    if (range.First >= range.End)
        return;
    const QByteArray word = map.Codec().Encode(u"Tag");
    const QByteArrayView bytes =
        map.Bytes().first(range.End < map.Count() ? map.LineStart(range.End) : map.Bytes().size());
    int line = range.First;
    for (qsizetype at = FindWord(bytes, word, map.LineStart(line)); at >= 0;) {
        while (line + 1 < range.End && map.LineStart(line + 1) <= at)
            ++line;
        visit(line);
        if (line + 1 >= range.End)
            return;
        at = FindWord(bytes, word, map.LineStart(line + 1));
    }
}

// Calls visit(line index, device path) for every tag of every line, the path empty where the tag
// gives none; the path's storage is reused from tag to tag. Where the map's bytes
// spell ASCII as ASCII the path is read from the bytes, in the map's encoding (a QByteArray);
// otherwise from the decoded line (a QString).
template <typename TVisit>
void ForEachTaggedLine(const TMapDocument &map, TLineRange range, TVisit &&visit)
{
    if (map.Codec().KeepsAscii()) {
        // The values of one device stand side by side: a tag whose key (the part that decides
        // its path) is the one before's has that one's path, which is then not worked out again.
        QByteArray path, scratch, lastKey;
        ForEachLineWithTagWord(map, range, [&](int i) {
            const QByteArrayView line = map.LineBytes(i);
            TagScan::ForEachTagOfLine(TagScan::TView<char>(line.data(), size_t(line.size())),
                                      [&](TagScan::TView<char> tag) {
                                          if (tag.empty())
                                              return;
                                          const TagScan::TView<char> key =
                                              TagScan::DevicePathKeyOf(tag);
                                          if (key.empty() || key != TagScan::ViewOf(lastKey)) {
                                              TagScan::DevicePathOf(tag, path, scratch);
                                              lastKey.resize(0);
                                              TagScan::Append(lastKey, key);
                                          }
                                          visit(i, path);
                                      });
        });
        return;
    }
    QString text, path, scratch;
    ForEachLineWithTagWord(map, range, [&](int i) {
        map.Codec().Decode(map.LineBytes(i), text);
        TagScan::ForEachTagOfLine(TagScan::ViewOf(text), [&](TagScan::TView<char16_t> tag) {
            if (tag.empty())
                return;
            DevicePathOf(QStringView(tag.data(), qsizetype(tag.size())), path, scratch);
            visit(i, path);
        });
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

// Byte strings stored one after another in a buffer, each behind its size.
using TStoredSize = quint32;

qsizetype StoredLength(QByteArrayView bytes)
{
    return qsizetype(sizeof(TStoredSize)) + bytes.size();
}

void AppendStored(QByteArray &buffer, QByteArrayView bytes)
{
    const auto size = TStoredSize(bytes.size());
    buffer.append(reinterpret_cast<const char *>(&size), sizeof size).append(bytes);
}

// The string stored at offset.
QByteArrayView StoredAt(const QByteArray &buffer, qsizetype offset)
{
    TStoredSize size;
    std::memcpy(&size, buffer.constData() + offset, sizeof size);
    return QByteArrayView(buffer.constData() + offset + qsizetype(sizeof size), qsizetype(size));
}

// The distinct byte strings added, in the order first met. Each is hashed once; a lookup
// compares hashes (kept in the slot, so that most misses touch no other memory) before bytes,
// which it finds from the slot with their size in front of them. A slot's place follows from the
// hash it keeps, so that a larger table is filled from the slots without reading a string again.
// Most tags of a map name the device of the tag before them (an object's values side by side):
// a string equal to the last one added is known before it is hashed.
class TDistinctStrings {
public:
    TDistinctStrings() : FSlots(1024) {}

    void Add(QByteArrayView bytes)
    {
        if (FLast != NoString && Stored(FLast) == bytes)
            return;
        const auto tag = quint32(qHash(bytes) >> 32) | 1; // never 0, which marks a free slot
        const size_t mask = FSlots.size() - 1;
        for (size_t slot = Place(tag, mask);; slot = (slot + 1) & mask) {
            TSlot &entry = FSlots[slot];
            if (entry.Tag == 0) {
                entry = {tag, Append(bytes)};
                FLast = entry.Offset;
                if (FOffsets.size() * 2 > FSlots.size())
                    Grow();
                return;
            }
            if (entry.Tag == tag && Stored(entry.Offset) == bytes) {
                FLast = entry.Offset;
                return;
            }
        }
    }

    qsizetype Count() const { return qsizetype(FOffsets.size()); }
    QByteArrayView At(qsizetype index) const { return Stored(FOffsets[size_t(index)]); }

    // Once every string is in: the lookup table goes, and so do the pages of the strings'
    // storage that no string uses, while the strings stay readable by index.
    void Seal()
    {
        FSlots = std::vector<TSlot>(); // "= {}" would keep the table's memory
        ReleaseUnusedTail(FText.data(), FText.size() + 1, FText.capacity());
    }

private:
    struct TSlot {
        quint32 Tag = 0; // high half of the hash, or 0 for a free slot
        quint32 Offset = 0;
    };
    // The first slot to try for a tag: its 31 hash bits (the lowest is always set), as many as
    // the table needs.
    static size_t Place(quint32 tag, size_t mask) { return size_t(tag >> 1) & mask; }

    // Stores the bytes behind their size; returns where.
    quint32 Append(QByteArrayView bytes)
    {
        const auto offset = quint32(FText.size());
        const qsizetype needed = StoredLength(bytes);
        if (FText.capacity() - FText.size() < needed)
            FText.reserve(2 * (FText.size() + needed)); // append alone grows by little
        AppendStored(FText, bytes);
        FOffsets.push_back(offset);
        return offset;
    }

    QByteArrayView Stored(quint32 offset) const { return StoredAt(FText, offset); }

    void Grow()
    {
        std::vector<TSlot> table(FSlots.size() * 2);
        const size_t mask = table.size() - 1;
        for (const TSlot &entry : FSlots) {
            if (entry.Tag == 0)
                continue;
            size_t slot = Place(entry.Tag, mask);
            while (table[slot].Tag != 0)
                slot = (slot + 1) & mask;
            table[slot] = entry;
        }
        FSlots = std::move(table);
    }

    static constexpr quint32 NoString = ~quint32(0);

    std::vector<TSlot> FSlots;
    std::vector<quint32> FOffsets; // of each string in FText, in the order added
    QByteArray FText;
    quint32 FLast = NoString; // offset of the string last added or found again
};

} // namespace

namespace {

// Counts a tag of the line into the census: a tag that gives a device path, or its line as one
// whose tags do not all give one.
void CountTag(TTagCensus &census, int line, bool givesPath)
{
    if (givesPath)
        ++census.Tags;
    else if (census.UnparsedLines.isEmpty() || census.UnparsedLines.back() != line)
        census.UnparsedLines.append(line);
}

// Adds the distinct non-empty device paths of the lines, as bytes, to distinct; the census of
// their tags on the way.
void DistinctPathBytes(TDistinctStrings &distinct, const TMapDocument &map, TLineRange range,
                       TTagCensus &census)
{
    ForEachTaggedLine(map, range, [&](int line, const auto &path) {
        CountTag(census, line, !path.isEmpty());
        if (!path.isEmpty())
            distinct.Add(BytesOf(path));
    });
}

// A collator of its own with the same rules, for another thread.
QCollator CopyOf(const QCollator &collator)
{
    QCollator copy(collator.locale());
    copy.setCaseSensitivity(collator.caseSensitivity());
    copy.setNumericMode(collator.numericMode());
    copy.setIgnorePunctuation(collator.ignorePunctuation());
    return copy;
}

// An index into the distinct paths: 32 bits, as a path takes more than one byte of the map, so
// that millions of paths cost 4 bytes less each.
using TIndex = quint32;

// From this many distinct paths on, paths of ASCII characters alone are sorted by their ASCII
// keys (TAsciiCollation): below it the check of the collator costs more than the keys save.
constexpr qsizetype AsciiKeyPaths = 100000;

bool AllAscii(const TDistinctStrings &paths)
{
    for (qsizetype i = 0; i < paths.Count(); ++i) {
        for (const char c : paths.At(i))
            if (quint8(c) >= 0x80)
                return false;
    }
    return true;
}

// Merges two runs sorted by compare (negative, 0 or positive, as TCollationKey::Compare), the
// first run's index first where they compare equal, and keeps the first of each run of equal
// ones. The runs are emptied.
template <typename TCompare>
std::vector<TIndex> MergedDistinct(std::vector<TIndex> &first, std::vector<TIndex> &second,
                                   TCompare &&compare)
{
    std::vector<TIndex> order(first.size() + second.size());
    std::merge(first.begin(), first.end(), second.begin(), second.end(), order.begin(),
               [&compare](TIndex a, TIndex b) { return compare(a, b) < 0; });
    first = std::vector<TIndex>();
    second = std::vector<TIndex>();
    order.erase(
        std::unique(order.begin(), order.end(),
                    [&compare](TIndex kept, TIndex next) { return compare(kept, next) == 0; }),
        order.end());
    return order;
}

// The distinct paths (ASCII alone) in collated order, through their ASCII keys, all in one buffer:
// the paths before half sorted on this thread, the rest beside it, as the collator's keys are.
std::vector<TIndex> AsciiOrder(const TDistinctStrings &paths, const TAsciiCollation &ascii,
                               qsizetype half)
{
    const qsizetype count = paths.Count();
    QByteArray keys;
    std::vector<quint32> starts(size_t(count) + 1);
    for (qsizetype i = 0; i < count; ++i) {
        starts[size_t(i)] = quint32(keys.size());
        ascii.AppendKey(paths.At(i), keys);
    }
    starts[size_t(count)] = quint32(keys.size());
    const auto keyOf = [&](TIndex i) {
        return std::string_view(keys.constData() + starts[i], starts[i + 1] - starts[i]);
    };
    const auto sortRun = [&](qsizetype from, qsizetype to, std::vector<TIndex> &run) {
        run.resize(size_t(to - from));
        std::iota(run.begin(), run.end(), TIndex(from));
        std::stable_sort(run.begin(), run.end(),
                         [&keyOf](TIndex a, TIndex b) { return keyOf(a) < keyOf(b); });
    };
    std::vector<TIndex> firstRun, secondRun;
    RunSideBySide([&] { sortRun(half, count, secondRun); }, [&] { sortRun(0, half, firstRun); },
                  half < count);
    return MergedDistinct(firstRun, secondRun,
                          [&keyOf](TIndex a, TIndex b) { return keyOf(a).compare(keyOf(b)); });
}

// The bytes of the distinct paths copied in a given order into blocks of about a megabyte, each
// freed once the walk has taken its last path.
class TPathsInOrder {
public:
    TPathsInOrder(const TDistinctStrings &paths, const std::vector<TIndex> &order)
    {
        for (const TIndex at : order) {
            const QByteArrayView bytes = paths.At(at);
            const qsizetype needed = StoredLength(bytes);
            if (FBlocks.empty() || FBlocks.back().size() + needed > FBlocks.back().capacity()) {
                FBlocks.emplace_back();
                FBlocks.back().reserve(std::max(BlockBytes, needed));
            }
            AppendStored(FBlocks.back(), bytes);
        }
    }

    // Calls take(bytes) for each path in turn, and empties the blocks on the way.
    template <typename TTake> void TakeEach(TTake &&take)
    {
        for (QByteArray &block : FBlocks) {
            for (qsizetype at = 0; at < block.size();) {
                const QByteArrayView bytes = StoredAt(block, at);
                take(bytes);
                at += StoredLength(bytes);
            }
            block = QByteArray();
        }
        FBlocks.clear();
    }

private:
    static constexpr qsizetype BlockBytes = qsizetype(1) << 20;

    std::vector<QByteArray> FBlocks;
};

// A codec of the map's own, to decode its paths after the map is gone.
TMapCodec CodecOf(const TMapDocument &map)
{
    return TMapCodec::ForFile(map.Encoding(), map.AnsiCodePage());
}

} // namespace

struct TMapScan::TData {
    TDistinctStrings Paths; // in the order first met
    TTagCensus Census;
    TMapCodec Codec;
    bool Large = false; // a map worth a second thread for the collation
};

namespace {

// The scan of a map, or of its pieces one after another. Exact repeats are dropped on the bytes
// of each path; only the distinct paths, in the order they are first met, are kept. A large map
// or piece is scanned in two halves side by side, each half's paths going to a table of its own
// that is kept from piece to piece, so that a path met in every piece is still looked up once a
// half; the two tables are joined once, at the end, in the order the paths were first met.
class TScanInHalves {
public:
    // Scans the map, or the piece whose first line has that number in the map.
    void Add(const TMapDocument &map, int firstLine = 0)
    {
        const bool parallel = map.Bytes().size() >= ParallelBytes;
        FLarge = FLarge || parallel;
        const int middle = parallel ? map.LineAt(map.Bytes().size() / 2) : map.Count();
        TTagCensus census, secondCensus;
        RunSideBySide(
            [&] {
                DistinctPathBytes(FSecond, map, {middle, map.Count()}, secondCensus);
            },
            [&] {
                DistinctPathBytes(FFirst, map, {0, middle}, census);
            },
            parallel);
        FEnds.push_back({FFirst.Count(), FSecond.Count()});
        for (const TTagCensus *part : {&census, &secondCensus}) {
            FCensus.Tags += part->Tags;
            for (const int line : part->UnparsedLines)
                FCensus.UnparsedLines.append(firstLine + line);
        }
    }

    // The paths in the order first met, and the census.
    TMapScan::TData Finish(TMapCodec codec)
    {
        TMapScan::TData scanned{{}, std::move(FCensus), std::move(codec), FLarge};
        if (FEnds.size() <= 1) {
            // A whole map: its first half's paths came first, the second's after them.
            scanned.Paths = std::move(FFirst);
            for (qsizetype i = 0; i < FSecond.Count(); ++i)
                scanned.Paths.Add(FSecond.At(i));
        } else {
            qsizetype first = 0, second = 0;
            for (const TEnds &ends : FEnds) {
                for (; first < ends.First; ++first)
                    scanned.Paths.Add(FFirst.At(first));
                for (; second < ends.Second; ++second)
                    scanned.Paths.Add(FSecond.At(second));
            }
        }
        FFirst = TDistinctStrings();
        FSecond = TDistinctStrings();
        return scanned;
    }

private:
    struct TEnds {
        qsizetype First = 0, Second = 0; // each table's count after a piece
    };
    TDistinctStrings FFirst, FSecond;
    std::vector<TEnds> FEnds;
    TTagCensus FCensus;
    bool FLarge = false;
};

// Calls take(path) for each distinct device path of the scan, in the order CollectDevicePaths
// lists them, and returns the census TakeTagCensus takes. Each path is decoded just before it is
// handed over, into storage reused from path to path: no list of all paths is ever held.
TTagCensus HandOverInOrder(TMapScan::TData &scanned, const QCollator &collator,
                           const std::function<void(QStringView)> &take)
{
    TDistinctStrings &distinctBytes = scanned.Paths;
    distinctBytes.Seal();
    const TMapCodec &codec = scanned.Codec;
    const bool parallel = scanned.Large;

    // Each distinct path is collated once, again in two halves side by side. The texts are not
    // kept meanwhile: the bytes take less room, and are decoded again, one at a time, once the
    // keys are gone.
    const bool decoded = !codec.KeepsAscii(); // the paths are UTF-16 text already
    const auto decodeBytes = [&](QByteArrayView bytes, QString &text) {
        if (decoded) {
            text.resize(bytes.size() / qsizetype(sizeof(QChar)));
            std::memcpy(text.data(), bytes.data(), size_t(bytes.size()));
        } else {
            codec.Decode(bytes, text);
        }
    };
    const auto decode = [&](qsizetype index, QString &text) {
        decodeBytes(distinctBytes.At(index), text);
    };
    const qsizetype count = distinctBytes.Count();
    const qsizetype half = parallel ? count / 2 : count;
    // Each half is collated and sorted on a thread of its own; the two sorted runs are merged.
    // The sorts are stable and the merge takes from the first run on equal keys, so equal keys
    // stay in the order met, and the first of a run of paths equal under the collator is the
    // one that stays.
    std::vector<TIndex> order;
    std::optional<TAsciiCollation> ascii;
    if (!decoded && count >= AsciiKeyPaths && AllAscii(distinctBytes))
        ascii = TAsciiCollation::For(collator);
    if (ascii) {
        order = AsciiOrder(distinctBytes, *ascii, half);
    } else {
        std::vector<TCollationKey> keys, secondKeys;
        std::vector<TIndex> firstRun, secondRun;
        const auto collate = [&](const QCollator &rules, qsizetype from, qsizetype to,
                                 std::vector<TCollationKey> &out, std::vector<TIndex> &run) {
            out.reserve(size_t(to - from));
            QString text;
            for (qsizetype i = from; i < to; ++i) {
                decode(i, text);
                out.push_back(TCollationKey::Of(rules, text));
            }
            run.resize(size_t(to - from));
            std::iota(run.begin(), run.end(), TIndex(from));
            std::stable_sort(run.begin(), run.end(), [&out, from](TIndex a, TIndex b) {
                return out[size_t(a - from)].Compare(out[size_t(b - from)]) < 0;
            });
        };
        RunSideBySide([&] { collate(CopyOf(collator), half, count, secondKeys, secondRun); },
                      [&] { collate(collator, 0, half, keys, firstRun); }, parallel);
        const auto keyOf = [&](TIndex index) -> const TCollationKey & {
            return index < half ? keys[size_t(index)] : secondKeys[size_t(index - half)];
        };
        order = MergedDistinct(firstRun, secondRun,
                               [&keyOf](TIndex a, TIndex b) { return keyOf(a).Compare(keyOf(b)); });
    }

    // The paths are handed over from a copy in their order, whose blocks go as the walk leaves
    // them: the tree built from the paths grows into the room they free, where it would otherwise
    // stand beside all of them at its largest.
    TPathsInOrder inOrder(distinctBytes, order);
    distinctBytes = TDistinctStrings();
    order = std::vector<TIndex>();
    QString text;
    inOrder.TakeEach([&](QByteArrayView bytes) {
        decodeBytes(bytes, text);
        take(text);
    });
    return std::move(scanned.Census);
}

TMapScan::TData ScanOf(const TMapDocument &map)
{
    TScanInHalves scan;
    scan.Add(map);
    return scan.Finish(CodecOf(map));
}

// Builds the tree from the scan's paths. The batch opens with the first path: a map without
// paths leaves the tree, and whoever observes it, untouched.
TTagCensus AddToTree(TDeviceTree &tree, TMapScan::TData &scanned, const QCollator &collator)
{
    std::optional<TDeviceTreeUpdate> batch;
    TDevicePathBuilder builder(tree);
    return HandOverInOrder(scanned, collator, [&](QStringView path) {
        if (!batch)
            batch.emplace(tree);
        builder.Add(path);
    });
}

} // namespace

QStringList CollectDevicePaths(const TMapDocument &map, const QCollator &collator)
{
    QStringList paths;
    TMapScan::TData scanned = ScanOf(map);
    HandOverInOrder(scanned, collator,
                    [&paths](QStringView path) { paths.append(path.toString()); });
    return paths;
}

QStringList CollectDevicePaths(const TMapDocument &map)
{
    return CollectDevicePaths(map, DevicePathCollator());
}

TTagCensus BuildDeviceTree(TDeviceTree &tree, const TMapDocument &map, const QCollator &collator)
{
    TMapScan::TData scanned = ScanOf(map);
    return AddToTree(tree, scanned, collator);
}

TTagCensus BuildDeviceTree(TDeviceTree &tree, const TMapDocument &map)
{
    return BuildDeviceTree(tree, map, DevicePathCollator());
}

TTagCensus TakeTagCensus(const TMapDocument &map)
{
    TTagCensus census;
    ForEachTaggedLine(map, {0, map.Count()},
                      [&](int line, const auto &path) { CountTag(census, line, !path.isEmpty()); });
    return census;
}

TMapScan::TMapScan() = default;
TMapScan::~TMapScan() = default;
TMapScan::TMapScan(TMapScan &&) noexcept = default;
TMapScan &TMapScan::operator=(TMapScan &&) noexcept = default;

TMapScan ScanMapFile(const QString &FileName, const QByteArray &codePage, qsizetype pieceBytes)
{
    TScanInHalves halves;
    std::optional<TMapCodec> codec;
    const bool inPieces = TMapDocument::ReadInPieces(
        FileName, codePage,
        [&](const TMapDocument &piece, int firstLine) {
            if (!codec)
                codec.emplace(CodecOf(piece));
            halves.Add(piece, firstLine);
        },
        pieceBytes);
    TMapScan scan;
    if (inPieces) {
        // A map without lines decodes no path: any codec does.
        scan.FData = std::make_unique<TMapScan::TData>(
            halves.Finish(codec ? std::move(*codec) : CodecOf(TMapDocument())));
    } else {
        TMapDocument map;
        map.SetEncoding(map.Encoding(), codePage);
        map.LoadFromFile(FileName);
        scan.FData = std::make_unique<TMapScan::TData>(ScanOf(map));
    }
    return scan;
}

TTagCensus BuildDeviceTree(TDeviceTree &tree, TMapScan scan, const QCollator &collator)
{
    return AddToTree(tree, *scan.FData, collator);
}
