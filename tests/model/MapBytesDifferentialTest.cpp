// The map document splits, scans and edits the file's bytes without decoding them. These tests
// hold it to a plain reference that decodes the whole file first and then works on the text:
// generated maps in every encoding the program reads, built from the characters and bytes that
// trip a search of bytes (trail bytes that look like "|" or "T", lone lead bytes, undefined bytes,
// U+FEFF, surrogate pairs, lone CR and LF).
#include "CollatedDistinct.h"
#include "FileBytes.h"
#include "model/CodePageCodec.h"
#include "model/DevicePaths.h"
#include "model/DeviceTree.h"
#include "model/MapDocument.h"
#include "model/OPCTagHelper.h"

#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

struct TEncodingCase {
    const char *Name;
    TMapEncoding Encoding;
    QByteArray CodePage; // for TMapEncoding::Ansi
    QByteArray Mark;     // the byte-order mark a file in the encoding starts with
};

const TEncodingCase Encodings[] = {
    {"UTF-8", TMapEncoding::Utf8, {}, "\xEF\xBB\xBF"},
    {"UTF-16LE", TMapEncoding::Utf16LE, {}, "\xFF\xFE"},
    {"UTF-16BE", TMapEncoding::Utf16BE, {}, "\xFE\xFF"},
    {"windows-1251", TMapEncoding::Ansi, "windows-1251", {}},
    {"windows-1253", TMapEncoding::Ansi, "windows-1253", {}},
    {"windows-1255", TMapEncoding::Ansi, "windows-1255", {}},
    {"KOI8-R", TMapEncoding::Ansi, "KOI8-R", {}},
    {"Shift_JIS", TMapEncoding::Ansi, "Shift_JIS", {}},
    {"GBK", TMapEncoding::Ansi, "GBK", {}},
    {"windows-949", TMapEncoding::Ansi, "windows-949", {}},
    {"Big5", TMapEncoding::Ansi, "Big5", {}},
};

void PrintTo(const TEncodingCase &c, std::ostream *out)
{
    *out << c.Name;
}

// The reference: the whole file decoded at once, as a text editor reads it.
QString DecodeWhole(QByteArrayView content, const TEncodingCase &c)
{
    if (c.Encoding == TMapEncoding::Ansi) {
        TCodePageDecoder decoder(c.CodePage);
        QString text(decoder.RequiredSpace(content.size()), Qt::Uninitialized);
        text.resize(decoder.Finish(decoder.Decode(content, text.data())) - text.constData());
        return text;
    }
    QStringDecoder decoder(c.Encoding == TMapEncoding::Utf8      ? QStringDecoder::Utf8
                           : c.Encoding == TMapEncoding::Utf16LE ? QStringDecoder::Utf16LE
                                                                 : QStringDecoder::Utf16BE,
                           QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(content);
}

QByteArray EncodeWhole(const QString &text, const TEncodingCase &c)
{
    if (c.Encoding == TMapEncoding::Ansi) {
        QByteArray bytes;
        TCodePageEncoder(c.CodePage).Encode(text, bytes);
        return bytes;
    }
    QStringEncoder encoder(c.Encoding == TMapEncoding::Utf8      ? QStringEncoder::Utf8
                           : c.Encoding == TMapEncoding::Utf16LE ? QStringEncoder::Utf16LE
                                                                 : QStringEncoder::Utf16BE);
    return encoder.encode(text);
}

// CR LF, a lone CR and a lone LF each end a line; a break at the very end starts no line.
QStringList SplitLines(const QString &text)
{
    QStringList lines;
    QString line;
    bool open = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n') {
            line.append(text[i]);
            open = true;
            continue;
        }
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        lines.append(std::exchange(line, QString()));
        open = false;
    }
    if (open)
        lines.append(line);
    return lines;
}

QString JoinedText(const QStringList &lines)
{
    return lines.isEmpty() ? QString() : lines.join(QStringLiteral("\r\n")) + "\r\n";
}

// Every tag of a line, read with indexOf and mid on the text, and its device path with the
// tag helper.
QStringList ReferenceTags(const QString &line)
{
    QStringList tags;
    qsizetype from = 0;
    for (;;) {
        const qsizetype element = line.indexOf(QStringLiteral("<Tag"), from);
        const qsizetype pipe = line.indexOf(QStringLiteral("|Tag"), from);
        if (element < 0 && pipe < 0)
            return tags;
        const bool isElement = pipe < 0 || (element >= 0 && element < pipe);
        const qsizetype opener = isElement ? element : pipe;
        const QString open = isElement ? QStringLiteral("Tag>") : QStringLiteral("Tag|:|");
        const QString close = isElement ? QStringLiteral("</Tag") : QStringLiteral("|");
        const qsizetype start = line.indexOf(open, opener + 1);
        if (start < 0) {
            from = opener + 4;
            continue;
        }
        const qsizetype begin = start + open.size();
        const qsizetype end = line.indexOf(close, begin);
        tags.append(line.mid(begin, end < 0 ? -1 : end - begin));
        if (end < 0)
            return tags;
        from = end + close.size();
    }
}

QString ReferencePath(const QString &tag)
{
    TOPCTagHelper helper;
    helper.Init(tag);
    return helper.GetDeviceConc2();
}

QStringList ReferencePaths(const QStringList &lines, const QCollator &collator)
{
    QStringList distinct;
    QSet<QString> seen;
    for (const QString &line : lines) {
        for (const QString &tag : ReferenceTags(line)) {
            const QString path = tag.isEmpty() ? QString() : ReferencePath(tag);
            if (!path.isEmpty() && !seen.contains(path)) {
                seen.insert(path);
                distinct.append(path);
            }
        }
    }
    // Ordered by the collator's keys, as the program orders: Wine's CompareString and its sort
    // keys disagree on a few characters (windows-1253's), where Windows itself keeps them one.
    return CollatedDistinct(distinct, collator);
}

qsizetype CountOccurrences(const QString &text, const QString &pattern)
{
    qsizetype count = 0;
    for (qsizetype at = text.indexOf(pattern); at >= 0;
         at = text.indexOf(pattern, at + pattern.size()))
        ++count;
    return count;
}

// Builds map files from pieces that the encoding can hold, as characters and, in a code page,
// as raw bytes too.
class TMapGenerator {
public:
    TMapGenerator(const TEncodingCase &c, unsigned seed) : FCase(c), FRandom(seed)
    {
        const QStringList characters = {
            "a", "T", "g",  "ag", "|",  "\\", "@",  "~",  " ", "{",      "}",
            "[", "]", ".",  "<",  ">",  "/",  ":",  "Ж",  "ё", "é",      "€",
            "Ω", "א", "ポ", "ソ", "表", "日", "中", "한", "😀", "\uFEFF", QString(QChar(0))};
        for (const QString &piece : characters)
            if (FCase.Encoding != TMapEncoding::Ansi ||
                TCodePageEncoder(FCase.CodePage).CanEncode(piece))
                FPieces.append(EncodeWhole(piece, FCase));
        if (FCase.Encoding == TMapEncoding::Ansi)
            for (int byte = 0x80; byte < 0x100; byte += 7)
                FPieces.append(QByteArray(1, char(byte))); // lead bytes alone, undefined bytes
    }

    QByteArray File(int lineCount)
    {
        QByteArray content;
        for (int i = 0; i < lineCount; ++i) {
            switch (Pick(6)) {
            case 0:
                content += Noise(12);
                break;
            case 1:
                content += Text("  |Tag|:|") + Tag() + Text("|") + Noise(3);
                break;
            default:
                content += Noise(2) + Text("<Tag>") + Tag() + Text("</Tag>") + Noise(2);
                break;
            }
            const int lineBreak = Pick(20);
            content += Text(lineBreak == 0 ? "\n" : lineBreak == 1 ? "\r" : "\r\n");
        }
        if (Pick(2) == 0)
            content += Noise(5); // a last line without a break
        return FCase.Mark + content;
    }

private:
    int Pick(int count) { return std::uniform_int_distribution<int>(0, count - 1)(FRandom); }

    // The text encoded, or nothing when the code page cannot hold it.
    QByteArray Text(const char *utf8)
    {
        const QString text = QString::fromUtf8(utf8);
        return FCase.Encoding == TMapEncoding::Ansi &&
                       !TCodePageEncoder(FCase.CodePage).CanEncode(text)
                   ? QByteArray()
                   : EncodeWhole(text, FCase);
    }

    QByteArray Noise(int most)
    {
        QByteArray bytes;
        for (int n = Pick(most + 1); n > 0; --n)
            bytes += FPieces[Pick(int(FPieces.size()))];
        return bytes;
    }

    // A tag from a handful of names, so that paths repeat, and now and then something odd.
    QByteArray Tag()
    {
        static const char *const hosts[] = {"srv1", "srv10", "10.0.0.1"};
        static const char *const ids[] = {"{6C1F4A97-3E05-4D9B-B2C3-91A7F0D5E26B}", "{X}", ""};
        QByteArray tag =
            Text("DA.[") + Text(hosts[Pick(3)]) + Noise(1) + Text(ids[Pick(3)]) + Text("].");
        for (int level = Pick(3); level >= 0; --level)
            tag += Text(Pick(2) == 0 ? "Dev" : "Пульт") + Noise(1) + Text(".");
        if (Pick(4) == 0)
            tag += Text("System.");
        return tag + Text(Pick(2) == 0 ? "State" : "Value") + Noise(1);
    }

    const TEncodingCase &FCase;
    std::mt19937 FRandom;
    QList<QByteArray> FPieces;
};

class MapBytesDifferential : public ::testing::TestWithParam<TEncodingCase> {
protected:
    // Loads the file into a fresh document.
    void Load(const QByteArray &file, TMapDocument &map)
    {
        WriteBytes(FDir.filePath("map.conf"), file);
        map.SetEncoding(TMapEncoding::Ansi,
                        GetParam().CodePage.isEmpty() ? "windows-1251" : GetParam().CodePage);
        map.LoadFromFile(FDir.filePath("map.conf"));
    }

    // The bytes a save writes.
    static QByteArray Saved(const TMapDocument &map)
    {
        QByteArray bytes;
        map.WriteTo([&bytes](QByteArrayView piece) { bytes.append(piece); });
        return bytes;
    }

    // Patterns as an edit might use them: pieces of lines (never half of a surrogate pair) and
    // the characters that trail bytes imitate.
    static QStringList PatternsOf(const QStringList &lines, std::mt19937 &random)
    {
        QStringList patterns = {"|", "T", "Tag", "\\", "@", "~", "].Dev.", "{...}", "ag|"};
        for (int n = 0; n < 40 && !lines.isEmpty(); ++n) {
            const QString &line = lines[qsizetype(random() % size_t(lines.size()))];
            if (line.isEmpty())
                continue;
            qsizetype from = qsizetype(random() % size_t(line.size()));
            qsizetype length = 1 + qsizetype(random() % 12);
            length = std::min(length, line.size() - from);
            if (line[from].isLowSurrogate())
                continue;
            if (line[from + length - 1].isHighSurrogate())
                ++length;
            if (from + length <= line.size())
                patterns.append(line.mid(from, length));
        }
        return patterns;
    }

    // Lines, text, device paths, tag census and the bytes saved, against the reference.
    void ExpectScanAgrees(const QByteArray &file)
    {
        const TEncodingCase &c = GetParam();
        const QStringList lines =
            SplitLines(DecodeWhole(QByteArrayView(file).sliced(c.Mark.size()), c));
        TMapDocument map;
        Load(file, map);
        ASSERT_EQ(map.Encoding(), c.Encoding);
        ASSERT_EQ(map.Count(), lines.size());
        for (int i = 0; i < map.Count(); ++i)
            ASSERT_EQ(map.Line(i).toStdU16String(), lines[i].toStdU16String()) << "line " << i;
        EXPECT_EQ(map.Text(), JoinedText(lines));
        const QCollator collator = DevicePathCollator();
        EXPECT_EQ(CollectDevicePaths(map, collator), ReferencePaths(lines, collator));

        TTagCensus expected;
        for (int i = 0; i < int(lines.size()); ++i) {
            for (const QString &tag : ReferenceTags(lines[i])) {
                if (tag.isEmpty())
                    continue;
                if (!ReferencePath(tag).isEmpty())
                    ++expected.Tags;
                else if (expected.UnparsedLines.isEmpty() || expected.UnparsedLines.back() != i)
                    expected.UnparsedLines.append(i);
            }
        }
        const TTagCensus census = TakeTagCensus(map);
        EXPECT_EQ(census.Tags, expected.Tags);
        EXPECT_EQ(census.UnparsedLines, expected.UnparsedLines);
        // The tree's scan takes the same census on the way.
        TDeviceTree tree;
        const TTagCensus treeCensus = BuildDeviceTree(tree, map, collator);
        EXPECT_EQ(treeCensus.Tags, expected.Tags);
        EXPECT_EQ(treeCensus.UnparsedLines, expected.UnparsedLines);

        EXPECT_EQ(Saved(map), c.Mark + EncodeWhole(JoinedText(lines), c));
    }

    // Each pattern found and replaced as in the decoded text, and taken back to the same bytes.
    void ExpectReplacementsAgree(const QByteArray &file, std::mt19937 &random)
    {
        const TEncodingCase &c = GetParam();
        const QStringList newPatterns = {"", "x", "Пульт9", "ポ", "|Tag|", "DA.[srv2"};
        TMapDocument map;
        Load(file, map);
        const QString text = map.Text();
        const QByteArray unchanged = Saved(map);
        ASSERT_EQ(text, JoinedText(SplitLines(
                            DecodeWhole(QByteArrayView(file).sliced(c.Mark.size()), c))));

        for (const QString &oldPattern : PatternsOf(SplitLines(text), random)) {
            const QString &newPattern = newPatterns[qsizetype(random() % newPatterns.size())];
            if (!map.CanEncode(newPattern))
                continue;
            SCOPED_TRACE((oldPattern + " -> " + newPattern).toStdString());
            // The replaced text is saved as the reference encodes it; the document then holds
            // what that file reads as. The two differ only in a double-byte code page where a
            // lone lead byte comes to stand before the new pattern and pairs with it.
            const QByteArray expected =
                EncodeWhole(ReplaceEach(text, {oldPattern}, {newPattern}), c);
            EXPECT_EQ(map.Contains(oldPattern), text.contains(oldPattern));

            const TMapReplacement change = map.ReplaceAllRecorded(oldPattern, newPattern);
            EXPECT_EQ(qsizetype(change.Positions.size()), CountOccurrences(text, oldPattern));
            ASSERT_EQ(Saved(map), c.Mark + expected);
            ASSERT_EQ(map.Text().toStdU16String(), DecodeWhole(expected, c).toStdU16String());

            map.Revert(change);
            ASSERT_EQ(map.Text().toStdU16String(), text.toStdU16String());
            ASSERT_EQ(Saved(map), unchanged);
        }
    }

    // A map of the bytes that trip a search of bytes, in tags: in a code page every lead byte
    // before every byte the scan looks for (and a few others), and alone before a tag's
    // punctuation; in UTF-8 and UTF-16 the characters that stand out there.
    QByteArray TrickyTable() const
    {
        const TEncodingCase &c = GetParam();
        QByteArray content;
        if (c.Encoding == TMapEncoding::Ansi) {
            const QByteArray trails = QByteArray("|.[]{}<>Tag\\~/:@ ") + "\x40\x7F\x80\xA1\xFE\xFF";
            for (int lead = 0x80; lead < 0x100; ++lead) {
                const QByteArray l(1, char(lead));
                for (const char trail : trails)
                    content +=
                        l + trail + "|Tag|:|DA.[h" + l + "{x}]." + l + trail + ".V|" + l + "\r\n";
                content += l + "<Tag>DA.[h{x}].D" + l + ".V</Tag>" + l + "\r\n";
            }
            return content;
        }
        const QStringList characters = {"\uFEFF", "😀",  "\u00A0", "\uFFFD",
                                        "ソ",     "ポ", "Ж",      QString(QChar(0))};
        for (const QString &a : characters)
            for (const QString &b : characters)
                content += EncodeWhole(a + "|Tag|:|DA.[h" + b + "{x}]." + a + b + ".V|" + a +
                                           "\r\n<Tag>DA.[h{x}].D" + b + ".V</Tag>" + b + "\n",
                                       c);
        return c.Mark + content;
    }

    QTemporaryDir FDir;
};

TEST_P(MapBytesDifferential, LinesPathsAndSavesAgreeWithTheDecodedText)
{
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE(seed);
        ExpectScanAgrees(TMapGenerator(GetParam(), seed).File(seed == 1 ? 0 : int(seed) * 25));
    }
}

TEST_P(MapBytesDifferential, ReplacementsAgreeWithTheDecodedText)
{
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        ExpectReplacementsAgree(TMapGenerator(GetParam(), seed + 100).File(60), random);
    }
}

TEST_P(MapBytesDifferential, TrickyByteTableAgreesWithTheDecodedText)
{
    const QByteArray file = TrickyTable();
    ExpectScanAgrees(file);
    std::mt19937 random(7);
    ExpectReplacementsAgree(file, random);
}

INSTANTIATE_TEST_SUITE_P(Encodings, MapBytesDifferential, ::testing::ValuesIn(Encodings),
                         [](const ::testing::TestParamInfo<TEncodingCase> &info) {
                             QByteArray name = info.param.Name;
                             name.replace('-', '_');
                             return name.toStdString();
                         });

} // namespace
