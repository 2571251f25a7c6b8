// The map loader on bytes in each encoding, then the tag scan and the tree build: lines never
// hold a line break and are those of the whole file decoded at once, the scan of the bytes finds
// the paths a scan of those decoded lines finds, every scanned path is found in the tree, the
// tree's counts and rows agree, the map read and scanned in pieces gives the same lines, faults,
// tree and census, and a map read in a Unicode encoding saves and reads back to the same lines.

#include "FuzzSupport.h"
#include "model/CodePageCodec.h"
#include "model/DevicePaths.h"
#include "model/DeviceTree.h"
#include "model/Errors.h"
#include "model/MapDocument.h"
#include "model/OPCTagHelper.h"

#include <QCollator>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>
#include <vector>

namespace {

QStringList Lines(const TMapDocument &map)
{
    QStringList lines;
    for (int i = 0; i < map.Count(); ++i)
        lines.append(map.Line(i));
    return lines;
}

// The lines of the whole content decoded at once, split at CR LF, CR and LF.
QStringList DecodedLines(QByteArrayView content, TMapEncoding encoding)
{
    QString text;
    if (encoding == TMapEncoding::Ansi) {
        TCodePageDecoder decoder("windows-1251");
        text.resize(decoder.RequiredSpace(content.size()));
        text.resize(decoder.Finish(decoder.Decode(content, text.data())) - text.constData());
    } else {
        QStringDecoder decoder(encoding == TMapEncoding::Utf8      ? QStringDecoder::Utf8
                               : encoding == TMapEncoding::Utf16LE ? QStringDecoder::Utf16LE
                                                                   : QStringDecoder::Utf16BE,
                               QStringConverter::Flag::ConvertInitialBom);
        text = decoder.decode(content);
    }
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    if (text.endsWith(u'\n'))
        text.chop(1);
    return content.isEmpty() ? QStringList() : text.split(u'\n');
}

// The scan done on decoded lines: distinct paths in the order met, collated, equal ones dropped.
QStringList PathsOfLines(const QStringList &lines, const QCollator &collator)
{
    QStringList paths;
    QSet<QString> seen;
    QString path, scratch;
    for (const QString &line : lines) {
        for (const QStringView tag : TagsOfLine(line)) {
            if (tag.isEmpty())
                continue;
            DevicePathOf(tag, path, scratch);
            if (!path.isEmpty() && !seen.contains(path)) {
                seen.insert(path);
                paths.append(path);
            }
        }
    }
    std::stable_sort(paths.begin(), paths.end(), [&](const QString &a, const QString &b) {
        return collator.compare(a, b) < 0;
    });
    paths.erase(std::unique(paths.begin(), paths.end(),
                            [&](const QString &a, const QString &b) {
                                return collator.compare(a, b) == 0;
                            }),
                paths.end());
    return paths;
}

// Nodes counted by an explicit walk, each child's row checked against its position.
int CheckedCount(const TDeviceTree &tree)
{
    int count = 0;
    std::vector<const TDeviceNode *> pending;
    for (int row = 0; row < tree.TopLevelCount(); ++row) {
        FUZZ_CHECK(tree.TopLevel(row)->Row() == row);
        FUZZ_CHECK(tree.TopLevel(row)->Parent() == nullptr);
        pending.push_back(tree.TopLevel(row));
    }
    while (!pending.empty()) {
        const TDeviceNode *node = pending.back();
        pending.pop_back();
        ++count;
        for (int row = 0; row < node->ChildCount(); ++row) {
            FUZZ_CHECK(node->Child(row)->Row() == row);
            FUZZ_CHECK(node->Child(row)->Parent() == node);
            pending.push_back(node->Child(row));
        }
    }
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks the byte-order mark put in front of the rest.
    static const QByteArray marks[] = {"", "\xEF\xBB\xBF", "\xFF\xFE", "\xFE\xFF"};
    const int form = data[0] % 4;
    const QString path =
        WriteScratch(QStringLiteral("map.conf"), marks[form] + Bytes(data + 1, size - 1));

    // Read a few bytes at a time, the map gives the lines of the whole load in the same bytes,
    // or its fault in the same words.
    const qsizetype pieceBytes = 1 + data[size - 1] % 16;
    QStringList pieceLines;
    QByteArray pieceContent;
    QString pieceFault;
    bool inPieces = false;
    try {
        inPieces = TMapDocument::ReadInPieces(
            path, "windows-1251",
            [&](const TMapDocument &piece, int firstLine) {
                FUZZ_CHECK(firstLine == pieceLines.size());
                pieceLines += Lines(piece);
                pieceContent += piece.Bytes().toByteArray();
            },
            pieceBytes);
    } catch (const EMaptagsError &error) {
        pieceFault = error.Message();
    }

    TMapDocument map;
    map.SetEncoding(TMapEncoding::Ansi, "windows-1251");
    try {
        map.LoadFromFile(path);
    } catch (const EMaptagsError &error) {
        FUZZ_CHECK(pieceFault == error.Message() || (!inPieces && pieceFault.isEmpty()));
        return 0;
    }
    FUZZ_CHECK(pieceFault.isEmpty());
    if (inPieces) {
        FUZZ_CHECK(pieceLines == Lines(map));
        FUZZ_CHECK(pieceContent == map.Bytes());
    }
    for (int i = 0; i < map.Count(); ++i)
        FUZZ_CHECK(!map.Line(i).contains(u'\r') && !map.Line(i).contains(u'\n'));
    const QByteArray file = marks[form] + Bytes(data + 1, size - 1);
    const qsizetype markSize = map.Encoding() == TMapEncoding::Ansi   ? 0
                               : map.Encoding() == TMapEncoding::Utf8 ? 3
                                                                      : 2;
    FUZZ_CHECK(Lines(map) == DecodedLines(QByteArrayView(file).sliced(markSize), map.Encoding()));

    static const QCollator collator = DevicePathCollator();
    const QStringList paths = CollectDevicePaths(map, collator);
    FUZZ_CHECK(paths == PathsOfLines(Lines(map), collator));
    TDeviceTree tree;
    BuildDeviceTree(tree, paths);
    for (const QString &devicePath : paths) {
        FUZZ_CHECK(!devicePath.isEmpty());
        QStringList elements = devicePath.split(u'~');
        if (elements.back().isEmpty())
            elements.removeLast();
        TDeviceNode *node = nullptr;
        for (const QString &element : std::as_const(elements)) {
            node = FindChildNode(tree, node, element);
            FUZZ_CHECK(node != nullptr);
        }
    }
    FUZZ_CHECK(CheckedCount(tree) == tree.Count());

    // The scan of the file in pieces builds the same tree, and takes the same census.
    TDeviceTree pieceTree;
    const TTagCensus census =
        BuildDeviceTree(pieceTree, ScanMapFile(path, "windows-1251", pieceBytes), collator);
    FUZZ_CHECK(pieceTree.Count() == tree.Count());
    FUZZ_CHECK(census.Tags == TakeTagCensus(map).Tags);
    FUZZ_CHECK(census.UnparsedLines == TakeTagCensus(map).UnparsedLines);

    if (map.Encoding() != TMapEncoding::Ansi) {
        const QString saved = ScratchPath(QStringLiteral("saved.conf"));
        map.SaveToFile(saved);
        TMapDocument reread;
        reread.LoadFromFile(saved);
        FUZZ_CHECK(reread.Encoding() == map.Encoding());
        FUZZ_CHECK(Lines(reread) == Lines(map));
    }
    return 0;
}
