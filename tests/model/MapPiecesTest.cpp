// The map read a piece at a time must be the map read whole: the same lines in the same bytes,
// the same faults in the same words, and, scanned, the same tree and census.
#include "errors/MaptagsError.h"
#include "model/DevicePaths.h"
#include "model/DeviceTree.h"
#include "model/MapDocument.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

const QByteArray Cp1251 = "windows-1251";

class MapPieces : public ::testing::Test {
protected:
    QString Write(const QByteArray &bytes)
    {
        const QString path = FDir.filePath(QStringLiteral("map%1.conf").arg(++FFiles));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    QTemporaryDir FDir;
    int FFiles = 0;
};

// What a read gives: the lines with the bytes they are kept in, and the number of the first line
// of each piece.
struct TRead {
    QStringList Lines;
    QByteArray Bytes;
    TMapEncoding Encoding = TMapEncoding::Ansi;
};

TRead ReadWhole(const QString &path)
{
    TMapDocument map;
    map.SetEncoding(TMapEncoding::Ansi, Cp1251);
    map.LoadFromFile(path);
    TRead read{{}, map.Bytes().toByteArray(), map.Encoding()};
    for (int i = 0; i < map.Count(); ++i)
        read.Lines << map.Line(i);
    return read;
}

TRead ReadPieces(const QString &path, qsizetype pieceBytes)
{
    TRead read;
    const bool readable = TMapDocument::ReadInPieces(
        path, Cp1251,
        [&](const TMapDocument &piece, int firstLine) {
            EXPECT_EQ(firstLine, read.Lines.size()) << "each piece goes on where the last ended";
            EXPECT_GT(piece.Count(), 0) << "no empty piece is handed over";
            for (int i = 0; i < piece.Count(); ++i)
                read.Lines << piece.Line(i);
            read.Bytes += piece.Bytes().toByteArray();
            read.Encoding = piece.Encoding();
        },
        pieceBytes);
    EXPECT_TRUE(readable);
    return read;
}

// The message of what the call throws; empty when it throws nothing.
QString FaultOf(const std::function<void()> &call)
{
    try {
        call();
    } catch (const EMaptagsError &error) {
        return error.Message();
    }
    return {};
}

TEST_F(MapPieces, EveryPieceSizeGivesTheLinesAndBytesOfTheWholeLoad)
{
    // Line ends of every kind, a lone CR right before a piece ends or before an LF in the next
    // read, lines longer than a piece, multi-byte characters, a mark, no break after the last.
    const QByteArray cyrillic = QStringLiteral("Пульт").toUtf8();
    const QByteArray maps[] = {
        "a\r\nbb\r\nccc\r\n",
        "a\nbb\nccc",
        "a\rbb\r\nc\n\r\n\r\rd",
        "\r\n\r\n\n\n\r\r",
        "",
        "x",
        "line one is longer than any piece here\r\nand\rso is line three, ending in CR\r",
        "\xEF\xBB\xBF" + cyrillic + "\r\n" + cyrillic + cyrillic + "\n\xC3\xA9\r",
        "\xEF\xBB\xBF",
        "\xCF\xF3\xEB\xFC\xF2\r\n\xCF\r\xF3\n",
    };
    for (const QByteArray &bytes : maps) {
        const QString path = Write(bytes);
        const TRead whole = ReadWhole(path);
        for (const qsizetype pieceBytes : {1, 2, 3, 5, 8, 64}) {
            SCOPED_TRACE(bytes.toStdString() + " in pieces of " + std::to_string(pieceBytes));
            const TRead pieces = ReadPieces(path, pieceBytes);
            EXPECT_EQ(pieces.Lines, whole.Lines);
            EXPECT_EQ(pieces.Bytes, whole.Bytes);
            if (!whole.Lines.isEmpty()) {
                EXPECT_EQ(pieces.Encoding, whole.Encoding);
            }
        }
    }
}

TEST_F(MapPieces, Utf16IsLeftToTheWholeLoad)
{
    for (const QByteArray &bytes : {QByteArray("\xFF\xFE"
                                               "a\0\r\0\n\0",
                                               8),
                                    QByteArray("\xFE\xFF\0a\0\r\0\n", 8)}) {
        bool visited = false;
        EXPECT_FALSE(TMapDocument::ReadInPieces(
            Write(bytes), Cp1251, [&](const TMapDocument &, int) { visited = true; }, 4));
        EXPECT_FALSE(visited);
    }
}

TEST_F(MapPieces, FaultsAreTheWholeLoadsInItsWords)
{
    // Invalid UTF-8 in a late piece, or in the second half of a piece large enough to be
    // checked in halves, is reported at its offset in the file, as the whole load reports it;
    // so are a missing file and a folder.
    const auto lines = [](int count) {
        QByteArray bytes = "\xEF\xBB\xBF";
        for (int i = 0; i < count; ++i)
            bytes += "line\r\n";
        return bytes + "bad \xC0\xAF byte\r\nmore\r\n";
    };
    const QString paths[] = {Write(lines(50)), Write(lines(300000)), Write("\xEF\xBB\xBF\xFF\r\n"),
                             FDir.filePath(QStringLiteral("missing.conf")), FDir.path()};
    for (const QString &path : paths) {
        SCOPED_TRACE(path.toStdString());
        const QString whole = FaultOf([&] { ReadWhole(path); });
        ASSERT_FALSE(whole.isEmpty());
        for (const qsizetype pieceBytes : {qsizetype(7), qsizetype(4096), qsizetype(4) << 20})
            EXPECT_EQ(FaultOf([&] {
                          TMapDocument::ReadInPieces(
                              path, Cp1251, [](const TMapDocument &, int) {}, pieceBytes);
                      }),
                      whole);
    }
}

QCollator RussianCollator()
{
    QCollator collator(QLocale(QLocale::Russian, QLocale::Russia));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

void AppendNodes(const TDeviceNode *node, const QString &indent, QStringList &out)
{
    for (; node; node = node->NextSibling()) {
        out << indent + node->Text();
        AppendNodes(node->FirstChild(), indent + u' ', out);
    }
}

QStringList TreeText(const TDeviceTree &tree)
{
    QStringList out;
    AppendNodes(tree.FirstNode(), {}, out);
    return out;
}

TEST_F(MapPieces, AScanInPiecesBuildsTheTreeAndCensusOfTheWholeMap)
{
    // Case variants whose first comes in a later piece, paths repeated across pieces, lines
    // whose tags give no path in several pieces: the tree keeps the first met of equal paths,
    // and the census numbers lines in the whole file. Over a megabyte, a piece is scanned in two
    // halves side by side.
    QStringList lines = {"<Tag>DA</Tag>"};
    for (int i = 0; i < 1500; ++i) {
        lines << QStringLiteral("<Tag>DA.[s{x}].Пульт%1.L.V</Tag>").arg(i * 7 % 1500);
        if (i % 500 == 0)
            lines << QStringLiteral("|Tag|:|nothing|") << "<Tag>DA.[s{x}].Dev.S1.V</Tag>";
        if (i % 700 == 0)
            lines << "<Tag>DA.[s{x}].DEV.S1.V</Tag>"
                  << "<Tag>DA.[s{x}].new.V</Tag>";
    }
    lines << QStringList(30000, QStringLiteral("<Line X1=\"10\" Y1=\"20\" Color=\"#FF00FF\"/>"));
    lines << "<Tag>DA.[s{x}].NEW.V</Tag>"
          << "|Tag|:|DA.[t{y}].Пульт9.V|"
          << "<Tag>DA</Tag>";
    const QString text = lines.join("\r\n");
    TMapDocument cp1251;
    cp1251.SetEncoding(TMapEncoding::Ansi, Cp1251);
    cp1251.SetText(text);
    const QByteArray files[] = {"\xEF\xBB\xBF" + text.toUtf8(), cp1251.Bytes().toByteArray()};
    for (const QByteArray &bytes : files) {
        const QString path = Write(bytes);
        TMapDocument map;
        map.SetEncoding(TMapEncoding::Ansi, Cp1251);
        map.LoadFromFile(path);
        TDeviceTree whole;
        const TTagCensus wholeCensus = BuildDeviceTree(whole, map, RussianCollator());
        ASSERT_GT(whole.Count(), 1500);
        for (const qsizetype pieceBytes : {qsizetype(100), qsizetype(65536), qsizetype(4) << 20}) {
            SCOPED_TRACE(pieceBytes);
            TDeviceTree tree;
            const TTagCensus census =
                BuildDeviceTree(tree, ScanMapFile(path, Cp1251, pieceBytes), RussianCollator());
            EXPECT_EQ(TreeText(tree), TreeText(whole));
            EXPECT_EQ(census.Tags, wholeCensus.Tags);
            EXPECT_EQ(census.UnparsedLines, wholeCensus.UnparsedLines);
        }
    }
}

TEST_F(MapPieces, AScanOfAMapWithoutTagsOrLinesLeavesTheTreeEmpty)
{
    for (const QByteArray &bytes : {QByteArray(), QByteArray("no tags\r\nhere\r\n")}) {
        TDeviceTree tree;
        const TTagCensus census =
            BuildDeviceTree(tree, ScanMapFile(Write(bytes), Cp1251), RussianCollator());
        EXPECT_EQ(tree.Count(), 0);
        EXPECT_EQ(census.Tags, 0);
    }
}

} // namespace
