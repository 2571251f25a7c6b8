#include "model/MapDocument.h"
#include "FileBytes.h"
#include "model/Errors.h"
#include "model/OPCTagHelper.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifndef _WIN32 // Linux mechanisms: the file size limit, nanosecond file times
#include "FileSizeLimit.h"
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace {

const QString DataDir = QStringLiteral(MAPTAGS_TEST_DATA_DIR);

QStringList Lines(const TMapDocument &map)
{
    QStringList lines;
    for (int i = 0; i < map.Count(); ++i)
        lines << map[i];
    return lines;
}

class MapDocumentFiles : public ::testing::Test {
protected:
    QString Temp(const QString &name) const { return FDir.filePath(name); }
    // A path as messages show it.
    QString Shown(const QString &name) const { return QDir::toNativeSeparators(Temp(name)); }
    QTemporaryDir FDir;
};

const QStringList SampleLines = {"<Tag>DA.[srv1{A}].Пульт1.Line2.State</Tag>",
                                 "|Tag|:|DA.[srv1{B}].Пульт1.Line3.State|", "Комментарий: café"};

// Each fixture is read in its encoding and written back byte for byte in normalised form.
TEST_F(MapDocumentFiles, ReadsAndSavesEachEncoding)
{
    QStringList cp1251Lines = SampleLines;
    cp1251Lines[2] = "Комментарий: cafe";
    struct Case {
        const char *file;
        TMapEncoding encoding;
        QStringList lines;
        QByteArray saved; // empty: the same bytes as the file
    } cases[] = {
        {"utf8_bom.conf", TMapEncoding::Utf8, SampleLines, {}},
        {"utf16le.conf", TMapEncoding::Utf16LE, SampleLines, {}},
        {"utf16be.conf", TMapEncoding::Utf16BE, SampleLines, {}},
        {"cp1251.conf", TMapEncoding::Ansi, cp1251Lines, {}},
        {"lf_only.conf",
         TMapEncoding::Ansi,
         {"Пульт1", "line2", "", "last"},
         "\xCF\xF3\xEB\xFC\xF2\x31\r\nline2\r\n\r\nlast\r\n"},
        {"empty.conf", TMapEncoding::Ansi, {}, {}},
        {"nul_bytes.conf", TMapEncoding::Utf8, {QString::fromLatin1("a\0b\0", 4), "after"}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        TMapDocument map;
        map.SetEncoding(TMapEncoding::Utf16BE, "windows-1251");
        map.LoadFromFile(DataDir + "/" + c.file);
        EXPECT_EQ(map.Encoding(), c.encoding);
        EXPECT_EQ(Lines(map), c.lines);
        map.SaveToFile(Temp("out.conf"));
        EXPECT_EQ(ReadBytes(Temp("out.conf")),
                  c.saved.isEmpty() ? ReadBytes(DataDir + "/" + c.file) : c.saved);
    }
}

TEST_F(MapDocumentFiles, UnstorableCharactersAreSavedAsQuestionMarks)
{
    struct Case {
        QByteArray codePage;
        QString text;
        QByteArray bytes;
    } cases[] = {
        {"windows-1251", "Пульт € Ω 中 😀 \u0098", "\xCF\xF3\xEB\xFC\xF2 \x88 ? ? ? \x98\r\n"},
        {"windows-1252", "café Ж\u001A", "caf\xE9 ?\x1A\r\n"},
        {"Shift_JIS", "日€😀a", "\x93\xFA??a\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.codePage.toStdString());
        TMapDocument map;
        map.SetEncoding(TMapEncoding::Ansi, c.codePage);
        map.SetText(c.text);
        EXPECT_FALSE(map.CanEncode(c.text));
        EXPECT_TRUE(map.CanEncode("abc"));
        map.SaveToFile(Temp("out.conf"));
        EXPECT_EQ(ReadBytes(Temp("out.conf")), c.bytes);
    }
    TMapDocument unicode;
    unicode.SetEncoding(TMapEncoding::Utf8);
    EXPECT_TRUE(unicode.CanEncode("中 😀"));
}

TEST_F(MapDocumentFiles, MultiByteCodePageRoundTrip)
{
    const QByteArray bytes = "\x93\xFA\x96\x7B abc\r\n\x83\x5C\r\n"; // 日本 abc, ソ
    WriteBytes(Temp("sjis.conf"), bytes);
    TMapDocument map;
    map.SetEncoding(TMapEncoding::Ansi, "Shift_JIS");
    map.LoadFromFile(Temp("sjis.conf"));
    EXPECT_EQ(Lines(map), QStringList({"日本 abc", "ソ"}));
    map.SaveToFile(Temp("out.conf"));
    EXPECT_EQ(ReadBytes(Temp("out.conf")), bytes);
}

// Files larger than one read: breaks and characters split between two reads.
TEST_F(MapDocumentFiles, SplitsAcrossReadBoundaries)
{
    const qsizetype chunk = 1 << 20;
    const QByteArray bom = "\xEF\xBB\xBF";
    struct Case {
        const char *name;
        QByteArray bytes;
        QStringList lines;
    } cases[] = {
        {"CR LF split", QByteArray(chunk + 2, 'a') + "\r\nb", {QString(chunk + 2, 'a'), "b"}},
        {"UTF-8 character split",
         bom + QByteArray(chunk - 1, 'a') + "\xD0\x9F\xE2\x82\xAC\n",
         {QString(chunk - 1, 'a') + "П€"}},
        {"UTF-16 unit split",
         "\xFF\xFE" + QByteArray(chunk, '\0') + QByteArray("A\0", 2),
         {QString(qsizetype(chunk / 2), QChar(0)) + "A"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(Temp("big.conf"), c.bytes);
        TMapDocument map;
        map.SetEncoding(TMapEncoding::Ansi, "windows-1251");
        map.LoadFromFile(Temp("big.conf"));
        EXPECT_EQ(Lines(map), c.lines);
    }
}

TEST_F(MapDocumentFiles, MissingFileFailsAndKeepsTheDocument)
{
    TMapDocument map;
    map.LoadFromFile(DataDir + "/utf8_bom.conf");
    const QString missing = Temp("missing.conf");
    try {
        map.LoadFromFile(missing);
        FAIL() << "no error";
    } catch (const EFOpenError &e) {
        EXPECT_EQ(e.Message(),
                  QString("Cannot open file \"%1\". %2")
                      .arg(QDir::toNativeSeparators(missing), MissingFileReason(missing)));
    }
    EXPECT_EQ(Lines(map), SampleLines);
    EXPECT_EQ(map.Encoding(), TMapEncoding::Utf8);
    EXPECT_THROW(map.LoadFromFile(FDir.path()), EFOpenError);
}

TEST_F(MapDocumentFiles, InvalidUtf8FailsWithTheOffsetAndKeepsTheDocument)
{
    const QByteArray bom = "\xEF\xBB\xBF";
    struct Case {
        QByteArray bytes;
        qsizetype offset;
    } cases[] = {
        {ReadBytes(DataDir + "/bad_utf8.conf"), 9},
        {bom + "ab\xE2\x82", 5},    // cut short at the end
        {bom + "\xC0\x80", 3},      // overlong
        {bom + "a\xED\xA0\x80", 4}, // surrogate
        {bom + QByteArray(1 << 21, 'a') + "\xFF", 3 + (1 << 21)},
        // The check runs in two parts split at the start of a character near the middle.
        {bom + "ab\xE2\x82"
               "cd",
         5}, // cut short right before the split
        {bom + "a\xE2\x82\xAC\xE2\x82"
               "\xFF"
               "b",
         7},                              // invalid right after it
        {bom + QByteArray(8, '\x80'), 3}, // no character starts near the middle
        // Blocks of sixteen ASCII bytes are passed over at once: what lies between them is
        // checked up to the ASCII byte that follows.
        {bom + QByteArray(16, 'a') + "\xD0" + QByteArray(32, 'b'), 3 + 16},         // cut short
        {bom + QByteArray(32, 'a') + "\xD0\x9F\x80" + QByteArray(31, 'b'), 3 + 34}, // one too many
        {bom + QByteArray(13, 'a') + "\xD0\x9F" + QByteArray(33, 'b') + "\x9F" +
             QByteArray(40, 'c'),
         3 + 48}, // a lone continuation byte after a valid character and ASCII blocks
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.offset);
        WriteBytes(Temp("bad.conf"), c.bytes);
        TMapDocument map;
        map.SetText("kept\r\n");
        try {
            map.LoadFromFile(Temp("bad.conf"));
            ADD_FAILURE() << "no error";
        } catch (const EEncodingError &e) {
            EXPECT_EQ(e.Message(), QString("The file \"%1\" is not valid UTF-8: invalid byte "
                                           "sequence at offset %2.")
                                       .arg(Shown("bad.conf"))
                                       .arg(c.offset));
        }
        EXPECT_EQ(Lines(map), QStringList{"kept"});
        EXPECT_EQ(map.Encoding(), TMapEncoding::Ansi);
    }
}

// A document holds at most 4 GiB: a larger map is refused before a byte of it is read (the file
// here is sparse: it takes no room on the disk).
TEST_F(MapDocumentFiles, MapLargerThanADocumentHoldsIsRefusedUnread)
{
    QFile file(Temp("huge.conf"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    if (!file.resize(qint64(1) << 32))
        GTEST_SKIP() << "this file system cannot hold a 4 GiB file";
    file.close();
    TMapDocument map;
    map.SetText("kept\r\n");
    try {
        map.LoadFromFile(Temp("huge.conf"));
        ADD_FAILURE() << "no error";
    } catch (const EFOpenError &e) {
        EXPECT_EQ(e.Message(),
                  QString("Cannot open file \"%1\". File too large").arg(Shown("huge.conf")));
    }
    EXPECT_EQ(Lines(map), QStringList{"kept"});
}

TEST_F(MapDocumentFiles, SaveThatCannotCreateFails)
{
    TMapDocument map;
    map.SetText("a");
    const QString target = Shown("no/such/folder/map.conf");
    try {
        map.SaveToFile(target);
        FAIL() << "no error";
    } catch (const EFCreateError &e) {
        EXPECT_TRUE(e.Message().startsWith(QString("Cannot create file \"%1\". ").arg(target)))
            << e.Message().toStdString();
        EXPECT_GT(e.Message().size(), QString("Cannot create file \"%1\". ").arg(target).size());
    }
    EXPECT_THROW(map.SaveToFile(FDir.path()), EFCreateError);
    EXPECT_TRUE(QFileInfo(FDir.path()).isDir());
}

#ifndef _WIN32
// A write that fails half-way (here: the file size limit) leaves the old file as it was.
TEST_F(MapDocumentFiles, FailedSaveLeavesTheOldFile)
{
    const QString target = Temp("map.conf");
    WriteBytes(target, "old\r\n");
    TMapDocument map;
    map.SetText(QString(1 << 20, 'x'));
    {
        TFileSizeLimit limit(4096);
        EXPECT_THROW(map.SaveToFile(target), EFCreateError);
    }
    EXPECT_EQ(ReadBytes(target), "old\r\n");
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files), QStringList{"map.conf"});
}
#endif

TEST(MapDocumentText, LineBreaksTable)
{
    struct Case {
        QString text;
        QStringList lines;
        QString joined;
    } cases[] = {
        {"", {}, ""},
        {"a", {"a"}, "a\r\n"},
        {"a\r\nb\r\n", {"a", "b"}, "a\r\nb\r\n"},
        {"a\rb", {"a", "b"}, "a\r\nb\r\n"},
        {"a\nb\n", {"a", "b"}, "a\r\nb\r\n"},
        {"a\r\r\nb", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
        {"a\n\rb", {"a", "", "b"}, "a\r\n\r\nb\r\n"},
        {"\r\n", {""}, "\r\n"},
        {"\n\n", {"", ""}, "\r\n\r\n"},
        {"\r", {""}, "\r\n"},
        {QString::fromLatin1("a\0b", 3),
         {QString::fromLatin1("a\0b", 3)},
         QString::fromLatin1("a\0b\r\n", 5)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        TMapDocument map;
        map.SetText(c.text);
        EXPECT_EQ(map.Count(), c.lines.size());
        EXPECT_EQ(Lines(map), c.lines);
        EXPECT_EQ(map.Text(), c.joined);
    }
}

TEST(MapDocumentText, ReplaceAllMatchesReplaceEachOnTheWholeText)
{
    const QString base = "DA.[s1{x}].D1.V\r\nDA.[s1{x}].D10.V\r\n\r\naaa\r\nend a";
    struct Case {
        QString from, to;
        qsizetype count; // occurrences replaced
    } cases[] = {
        {"DA.[s1{x}].D1.", "DA.[s2{x}].D1.", 1},
        {"aa", "b", 1},
        {"a", "aa", 4},
        {"D", "DDDDDDDDDDDDDDDD", 4},
        {"D1", "", 2},
        {".", "_", 6},
        {"", "x", 0},
        {"x", "x", 2},
        {"missing", "y", 0},
        {"V\r\nDA", "V;DA", 1},
        {"\r\n", "|", 5}, // the last line ends in one too
        {".", "\n", 6},
        {"a", "\r", 4},
        {"missing", "\n", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE((c.from + " -> " + c.to).toStdString());
        TMapDocument inPlace;
        inPlace.SetText(base);
        TMapDocument whole;
        whole.SetText(ReplaceEach(inPlace.Text(), {c.from}, {c.to}));
        EXPECT_EQ(inPlace.ReplaceAll(c.from, c.to), c.count);
        EXPECT_EQ(Lines(inPlace), Lines(whole));
        EXPECT_EQ(inPlace.Text(), whole.Text());
    }
}

// Runs replaced in one pass, against the same runs spliced into the text one by one from the
// right: every mix of longer and shorter replacements (forward in place, backward in place, into
// a new buffer), empty ones, runs at a line's start and end, and the line starts after them.
TEST(MapDocumentText, ReplaceByteRunsMatchesSplicingEachRun)
{
    const QByteArray base =
        "DA.[s1{x}].D1.V\r\nab\r\n\r\nDA.[s2{y}].D10.V|DA.[s1{x}].Q.W\r\nend\r\n";
    const QByteArray longer = "0123456789", shorter = "", same = "ab";
    struct TRun {
        qsizetype at, size;
        const QByteArray *with;
    };
    const std::vector<std::vector<TRun>> cases = {
        {{0, 14, &shorter}, {17, 2, &shorter}},                // all shorter
        {{0, 4, &longer}, {40, 3, &longer}},                   // all longer
        {{0, 14, &shorter}, {23, 4, &longer}},                 // shorter then longer
        {{0, 14, &longer}, {23, 4, &longer}},                  // shorter, then longer by more
        {{0, 4, &longer}, {17, 2, &shorter}},                  // longer, then shorter by less
        {{0, 2, &longer}, {17, 2, &shorter}, {23, 15, &same}}, // longer then shorter
        {{17, 2, &same}, {56, 3, &longer}},                    // the same length; a last line
        {{0, 1, &longer}, {1, 1, &shorter}, {2, 1, &longer}, {3, 1, &shorter}},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE("case " + std::to_string(c));
        QByteArray expected = base;
        std::vector<TRunReplacement> runs;
        for (auto run = cases[c].rbegin(); run != cases[c].rend(); ++run)
            expected.replace(run->at, run->size, *run->with);
        for (const TRun &run : cases[c])
            runs.push_back({run.at, run.size, *run.with});
        TMapDocument map;
        map.SetText(QString::fromLatin1(base));
        ASSERT_TRUE(map.Bytes() == QByteArrayView(base));
        map.ReplaceByteRuns(runs);
        EXPECT_EQ(map.Bytes().toByteArray(), expected);
        TMapDocument whole;
        whole.SetText(QString::fromLatin1(expected));
        EXPECT_EQ(Lines(map), Lines(whole));
        for (int line = 0; line < whole.Count(); ++line)
            EXPECT_EQ(map.LineStart(line), whole.LineStart(line));
    }
}

} // namespace

namespace {

// A map whose lines end in CR LF is saved as it was read, byte for byte.
class MapRoundTrip : public MapDocumentFiles {
protected:
    void ExpectSavedAsRead(const QByteArray &bytes, const QByteArray &codePage = "windows-1251")
    {
        WriteBytes(Temp("in.conf"), bytes);
        TMapDocument map;
        map.SetEncoding(TMapEncoding::Ansi, codePage);
        map.LoadFromFile(Temp("in.conf"));
        map.SaveToFile(Temp("out.conf"));
        const QByteArray saved = ReadBytes(Temp("out.conf"));
        EXPECT_EQ(saved.size(), bytes.size());
        EXPECT_TRUE(saved == bytes)
            << "first difference at byte "
            << std::mismatch(saved.begin(), saved.end(), bytes.begin(), bytes.end()).first -
                   saved.begin();
    }

    static QByteArray Utf16(const std::u16string &units, bool bigEndian)
    {
        QByteArray bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        for (const char16_t u : units) {
            const char high = char(u >> 8), low = char(u & 0xFF);
            bytes.append(bigEndian ? high : low).append(bigEndian ? low : high);
        }
        return bytes;
    }
};

TEST_F(MapRoundTrip, TrickyCharactersInEveryEncoding)
{
    const QByteArray bom = "\xEF\xBB\xBF";
    const QByteArray feff = "\xEF\xBB\xBF";
    struct Case {
        const char *name;
        QByteArray bytes;
    };
    std::vector<Case> cases = {
        {"UTF-8: U+FEFF after the mark, inside and alone",
         bom + feff + "a\r\nb" + feff + "c\r\n" + feff + "\r\n"},
        {"UTF-8: NUL, surrogate pairs, empty lines",
         bom + QByteArray("a\0b\r\n\r\n\xF0\x9F\x98\x80\r\n\0\r\n", 16)},
        {"UTF-8 mark alone", bom},
        {"empty", {}},
    };
    for (const bool bigEndian : {false, true}) {
        const char *order = bigEndian ? "BE" : "LE";
        cases.push_back(
            {order, Utf16({0xFEFF, u'a', 0xFEFF, u'\r', u'\n', 0xD800, u'\r', u'\n', 0xDC00, 0xD800,
                           u'x', 0xDFFF, u'\r', u'\n', 0, 0xD83D, 0xDE00, u'\r', u'\n'},
                          bigEndian)});
        cases.push_back({order, Utf16({}, bigEndian)});
    }
    // Every byte but CR and LF in the ANSI code page.
    QByteArray everyByte;
    for (int b = 0; b < 256; ++b)
        if (b != '\r' && b != '\n')
            everyByte.append(char(b));
    cases.push_back({"windows-1251", everyByte + "\r\n" + everyByte + "\r\n"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSavedAsRead(c.bytes);
    }
    // Code pages that leave some bytes undefined, and double-byte ones: every byte alone, every
    // byte after every lead byte, a lead byte before the line break.
    QByteArray pairs;
    for (int lead = 0x81; lead < 256; ++lead) {
        for (int trail = 0; trail < 256; ++trail)
            if (trail != '\r' && trail != '\n')
                pairs.append(char(lead)).append(char(trail));
        pairs.append(char(lead)).append("\r\n");
    }
    for (const char *codePage : {"windows-1253", "windows-1255", "windows-1257", "KOI8-R",
                                 "Shift_JIS", "GBK", "windows-949", "Big5"}) {
        SCOPED_TRACE(codePage);
        ExpectSavedAsRead(everyByte + "\r\n", codePage);
        ExpectSavedAsRead(pairs, codePage);
    }
}

// Characters that fall on the boundaries of the reads (1 MiB after the byte-order mark).
TEST_F(MapRoundTrip, CharactersOnEveryReadBoundary)
{
    const qsizetype chunk = 1 << 20;
    for (int shift = -4; shift <= 4; ++shift) {
        SCOPED_TRACE(shift);
        for (const QByteArray &special :
             {QByteArray("\xEF\xBB\xBF"), QByteArray("\xF0\x9F\x98\x80"), QByteArray("\r\n"),
              QByteArray("\xEF\xBB\xBF\xEF\xBB\xBF")}) {
            ExpectSavedAsRead("\xEF\xBB\xBF" + QByteArray(chunk + shift, 'a') + special + "z\r\n" +
                              QByteArray(chunk, 'b') + special + "\r\n");
        }
        for (const bool bigEndian : {false, true}) {
            for (const std::u16string &special :
                 {std::u16string{0xFEFF}, std::u16string{0xD83D, 0xDE00},
                  std::u16string{0xDC00, 0xD800}, std::u16string{u'\r', u'\n'}}) {
                std::u16string units(size_t(chunk / 2 + shift), u'a');
                units += special;
                units += u"z\r\n";
                ExpectSavedAsRead(Utf16(units, bigEndian));
            }
        }
    }
}

TEST_F(MapRoundTrip, Utf16WithAnOddByteIsRefusedAndChangesNothing)
{
    for (const QByteArray &bytes :
         {QByteArray("\xFF\xFE"
                     "a\0b",
                     5),
          QByteArray("\xFE\xFF\0a\0\r\0\n\0", 9), QByteArray("\xFF\xFE\0", 3)}) {
        SCOPED_TRACE(bytes.size());
        WriteBytes(Temp("odd.conf"), bytes);
        TMapDocument map;
        map.SetText("kept\r\n");
        try {
            map.LoadFromFile(Temp("odd.conf"));
            ADD_FAILURE() << "no error";
        } catch (const EEncodingError &e) {
            EXPECT_EQ(e.Message(), QString("The file \"%1\" is not valid UTF-16: incomplete code "
                                           "unit at offset %2.")
                                       .arg(Shown("odd.conf"))
                                       .arg(bytes.size() - 1));
        }
        EXPECT_EQ(Lines(map), QStringList{"kept"});
        EXPECT_EQ(map.Encoding(), TMapEncoding::Ansi);
        EXPECT_EQ(ReadBytes(Temp("odd.conf")), bytes);
    }
}

} // namespace

namespace {

#ifndef _WIN32 // sets a file's times to the nanosecond with utimensat
// The stamp of the load tells the file as read from the same file changed by someone else: its
// content is compared too, read in other pieces than the load read it.
TEST_F(MapDocumentFiles, LoadedStampTellsTheFileChangedOrGone)
{
    const QString file = Temp("map.conf");
    QByteArray bytes = "\xEF\xBB\xBF" + QByteArray(3 * (1 << 20) + 12345, 'a') + "\r\n";
    WriteBytes(file, bytes);
    TMapDocument map;
    map.LoadFromFile(file);
    EXPECT_EQ(map.LoadedStamp().Compare(file), TFileStamp::TState::Unchanged);

    // The same size and modification time, one byte different.
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(file).constData(), &before), 0);
    bytes[1 << 20] = 'b';
    WriteBytes(file, bytes);
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(file).constData(), times, 0), 0);
    EXPECT_EQ(map.LoadedStamp().Compare(file), TFileStamp::TState::Changed);

    ASSERT_TRUE(QFile::remove(file));
    EXPECT_EQ(map.LoadedStamp().Compare(file), TFileStamp::TState::Vanished);
}
#endif

TEST_F(MapDocumentFiles, EditsGrowALargeMapIntoTheRoomLeftAfterTheLoad)
{
    // The load reserves room beyond a large map and hands its whole pages back to the system
    // until an edit grows into them: the first edit stays within that room, the second outgrows
    // it. Every byte must come back out as the same replacement on the file's bytes gives.
    QByteArray body;
    for (int i = 0; i < 40000; ++i)
        body += "<Tag>DA.[srv1{A}].Pult" + QByteArray::number(i % 97) + ".Line2.State</Tag>\r\n";
    for (int i = 0; i < 100; ++i)
        body += "|Tag|:|DA.[srv2{B}].Special.Line" + QByteArray::number(i) + ".State|\r\n";
    const QByteArray mark = "\xEF\xBB\xBF";
    WriteBytes(Temp("map.conf"), mark + body);
    TMapDocument map;
    map.LoadFromFile(Temp("map.conf"));
    ASSERT_EQ(map.Count(), 40100);
    EXPECT_EQ(map[40099], "|Tag|:|DA.[srv2{B}].Special.Line99.State|");

    struct Step {
        QByteArray from, to;
    } steps[] = {
        {"Special", "Special-with-a-much-longer-name-than-before-here"}, // 4,100 bytes more
        {"srv1{", "server-number-one{"},                                 // 520,000 more
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.to.toStdString());
        map.ReplaceAll(QString::fromUtf8(step.from), QString::fromUtf8(step.to));
        body.replace(step.from, step.to);
        map.SaveToFile(Temp("out.conf"));
        EXPECT_EQ(ReadBytes(Temp("out.conf")), mark + body);
        EXPECT_EQ(map[40099].toUtf8() + "\r\n", body.sliced(body.lastIndexOf("|Tag|")));
    }
}

} // namespace
