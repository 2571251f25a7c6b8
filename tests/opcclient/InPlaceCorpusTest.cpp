/*
 * Checks that edits change only their own spans of a file, whatever its encoding, byte order mark,
 * line break or quote style. A template with placeholders is filled and encoded for each row of a
 * table, loaded, edited and saved. The same edits are made to the template as text, and that text,
 * filled and encoded the same way, gives the expected bytes. The remaining tests cover how awkward
 * values are escaped and which encodings are refused at load.
 */
#include "TestFiles.h"
#include "opcclient/XMLErrors.h"

namespace {

// One opcclient.conf holding every construct a hand-edited file may have. {NL} is the file's line
// break, {DECL} its declaration.
const char16_t *const Corpus = u"{DECL}{NL}"
                               u"<!DOCTYPE opcclient [{NL}"
                               u"  <!ATTLIST server site CDATA \"Главный\">{NL}"
                               u"]>{NL}"
                               u"<!-- конфигурация -->{NL}"
                               u"<?editor keep?>{NL}"
                               u"<opcclient  OnlineTimeout='30000' >{NL}"
                               u"\t<opc_da_server_list>{NL}"
                               u"\t\t<server host='S1' catid=\"{C}\" clsid=\"{K}\" "
                               u"enabled=\"1\"><authInfo></authInfo></server>{NL}"
                               u"\t\t<server{NL}"
                               u"\t\t\thost=\"S2\"{NL}"
                               u"\t\t\tenabled = '0'>{NL}"
                               u"\t\t\t<authInfo><![CDATA[a < b & \"c\"]]></authInfo>{NL}"
                               u"\t\t</server>{NL}"
                               u"\t\t<!-- резерв -->{NL}"
                               u"\t\t<server host=\"S&#51;\" "
                               u"catid=\"site-&amp;\"><authInfo>&#x41;&lt;</authInfo></server>{NL}"
                               u"\t\t<server catid=\"\"/>{NL}"
                               u"\t\t<server host=\"S5\" enabled=\"1\">{NL}"
                               u"\t\t\t<extra/>{NL}"
                               u"\t\t</server>{NL}"
                               u"\t\t<server host=\"Ж6\"><authInfo>x</authInfo></server>{NL}"
                               u"\t\t<server host=\"S7\">{NL}"
                               u"\t\t\t<extra a='1'></extra>{NL}"
                               u"\t\t</server>{NL}"
                               u"\t</opc_da_server_list>{NL}"
                               u"\t<logging file=\"a.log\"></logging>{NL}"
                               u"</opcclient>{NL}"
                               u"<!-- end -->{NL}";

// The way the text is encoded and the way it is declared are separate fields, because they may
// disagree: one row holds UTF-16LE text that declares itself UTF-8.
struct TEncodedFile {
    const char *name;
    const char *codec;    // how the text is encoded
    QByteArray mark;      // bytes before the text
    const char *declared; // the declaration's encoding; none: no encoding declared
    const char *lineBreak;
    bool refersOutsideCodePage; // characters the encoding lacks are written as references
};

// Each row must load and save without loss. A new row needs an encoding that can hold the Cyrillic
// letters of the template, since these are encoded directly and not as references.
const TEncodedFile Files[] = {
    {"UTF-8", "UTF-8", {}, "UTF-8", "\n", false},
    {"UTF-8 with mark, CR LF", "UTF-8", "\xEF\xBB\xBF", nullptr, "\r\n", false},
    {"UTF-16LE with mark", "UTF-16LE", "\xFF\xFE", "UTF-16", "\r\n", false},
    {"UTF-16BE with mark", "UTF-16BE", "\xFE\xFF", "UTF-16", "\n", false},
    {"UTF-16LE without mark", "UTF-16LE", {}, "UTF-16", "\n", false},
    {"UTF-16BE without mark", "UTF-16BE", {}, nullptr, "\r\n", false},
    {"UTF-16LE with mark declared UTF-8", "UTF-16LE", "\xFF\xFE", "UTF-8", "\r\n", false},
    {"UTF-16BE without mark declared UTF-8", "UTF-16BE", {}, "UTF-8", "\n", false},
    {"windows-1251", "windows-1251", {}, "windows-1251", "\r\n", true},
    // Two bytes to a character, trail bytes that look like ASCII.
    {"GBK", "GBK", {}, "GBK", "\r\n", false},
    // libxml2 reads such a file by its declaration; so it is written.
    {"UTF-8 mark declared windows-1251", "windows-1251", "\xEF\xBB\xBF", "windows-1251", "\n",
     true},
};

// Fills {DECL} and {NL} only. The {C} and {K} in the template are not placeholders here and stay
// in the file as ordinary attribute values.
QString fill(QString text, const TEncodedFile &file)
{
    const QString declaration = file.declared
                                    ? QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>")
                                          .arg(QString::fromLatin1(file.declared))
                                    : QStringLiteral("<?xml version=\"1.0\"?>");
    return text.replace(QStringLiteral("{DECL}"), declaration)
        .replace(QStringLiteral("{NL}"), QString::fromLatin1(file.lineBreak));
}

// The mark is put in front by hand and not derived from the codec, which allows a UTF-8 mark
// before windows-1251 text.
QByteArray encode(const QString &text, const TEncodedFile &file)
{
    return file.mark + encodeAs(file.codec, text);
}

class OpcclientInPlaceCorpusTest : public TempFolderTest {};

// A rename, a merge, a delete and lookups that create: the saved bytes are the original bytes
// with exactly those spans changed, and the file reads back as edited.
TEST_F(OpcclientInPlaceCorpusTest, EditsChangeOnlyTheirSpansInEveryEncoding)
{
    for (const TEncodedFile &file : Files) {
        SCOPED_TRACE(file.name);
        const QString original = fill(QString::fromUtf16(Corpus), file);
        const QString target = writeFile(QStringLiteral("opcclient.conf"), encode(original, file));
        auto root = LoadOpcclient(target);
        auto servers = root->GetOpc_da_server_list();
        // The comments and the text between the servers do not count, so the indexes below run
        // from 0 to 6.
        ASSERT_EQ(servers->Count(), 7);
        const QStringList hosts = {"S1", "S2", "S3", "", "S5", "Ж6", "S7"};
        // These reads also edit: the fourth server has no host, and asking for it adds an empty
        // one, which the expected text below must include.
        for (int i = 0; i < servers->Count(); ++i)
            EXPECT_EQ(servers->GetServer(i)->GetHost(), hosts[i]) << i; // adds host to the 4th
        EXPECT_EQ(servers->GetServer(1)->GetAuthInfo(), QStringLiteral("a < b & \"c\""));

        // The value holds the quote that encloses it in the file and an ampersand, so both need
        // escaping.
        servers->GetServer(0)->SetHost(QStringLiteral("Новый 'один'&")); // rename
        servers->GetServer(5)->SetHost(QStringLiteral("日本"));          // rename
        // Setting the value already there must leave the bytes as they are, so no replacement for
        // it appears below.
        servers->GetServer(1)->SetHost(QStringLiteral("S2"));            // the same value
        // The higher index goes first. Deleting index 2 first would move S5 to index 3, and index
        // 4 would then be the sixth server.
        servers->Delete(4);                                              // S5 merged into another
        servers->Delete(2);                                              // S3 deleted
        // After the deletions the order is S1, S2, the server without a host, the renamed sixth
        // and S7, so 2 and 4 mean the former fourth and seventh.
        EXPECT_EQ(servers->GetServer(2)->GetAuthInfo(), QString());      // creates authInfo
        EXPECT_EQ(servers->GetServer(4)->GetAuthInfo(), QString());      // creates authInfo
        EXPECT_EQ(servers->GetServer(1)->GetCatid(), QString());         // creates catid
        root->OwnerDocument()->SaveToFile(target);

        QString edited = QString::fromUtf16(Corpus);
        // The count guards the test itself: a search text that is missing or found twice would
        // make the expected file wrong without notice. The replacements are made while {NL} is
        // still in place, so one set serves both line breaks.
        const auto replace = [&](const QString &from, const QString &to) {
            ASSERT_EQ(edited.count(from), 1) << from.toStdString();
            edited.replace(from, to);
        };
        // The attribute keeps its single quotes, so the apostrophes in the value become &apos; and
        // the ampersand &amp;.
        replace(QStringLiteral("host='S1'"), QStringLiteral("host='Новый &apos;один&apos;&amp;'"));
        // windows-1251 has no such characters and needs references. GBK and the Unicode encodings
        // write them directly.
        replace(QStringLiteral("host=\"Ж6\""), file.refersOutsideCodePage
                                                   ? QStringLiteral("host=\"&#26085;&#26412;\"")
                                                   : QStringLiteral("host=\"日本\""));
        // A deleted server that has its lines to itself takes its indentation and last line break
        // along, so no blank line is left.
        replace(QStringLiteral("\t\t<server host=\"S5\" enabled=\"1\">{NL}\t\t\t<extra/>{NL}"
                               "\t\t</server>{NL}"),
                {});
        replace(QStringLiteral("\t\t<server host=\"S&#51;\" catid=\"site-&amp;\"><authInfo>&#x41;"
                               "&lt;</authInfo></server>{NL}"),
                {});
        // This server has its attributes on separate lines, so the new one gets its own line with
        // the same indentation and the single quotes of its neighbour.
        replace(QStringLiteral("\t\t\tenabled = '0'>"),
                QStringLiteral("\t\t\tenabled = '0'{NL}\t\t\tcatid=''>"));
        // The self-closing tag has to be opened to hold the created element. There was no line
        // break inside it, so none is added.
        replace(QStringLiteral("<server catid=\"\"/>"),
                QStringLiteral("<server catid=\"\" host=\"\"><authInfo></authInfo></server>"));
        // Here the existing child is on its own line, and the created element follows on a new
        // line with the same indentation.
        replace(QStringLiteral("<extra a='1'></extra>"),
                QStringLiteral("<extra a='1'></extra>{NL}\t\t\t<authInfo></authInfo>"));
        EXPECT_EQ(ReadBytes(target), encode(fill(edited, file), file));

        auto reloaded = LoadOpcclient(target)->GetOpc_da_server_list();
        QStringList reloadedHosts;
        for (int i = 0; i < reloaded->Count(); ++i)
            reloadedHosts.append(reloaded->GetServer(i)->GetHost());
        // The edited file must also read back: two servers are gone, both renames are decoded
        // again, and the host added by the lookup is empty.
        EXPECT_EQ(reloadedHosts, QStringList({"Новый 'один'&", "S2", "", "日本", "S7"}));
    }
}

// An attribute escapes only the quote that encloses it, and writes CR, LF and tab as references,
// because a parser would otherwise turn them into spaces. Element text leaves quotes, LF and tab
// alone but writes CR as a reference, since line break handling would drop it, and the ">" of
// "]]>", which may not stand in text.
TEST_F(OpcclientInPlaceCorpusTest, ValuesAreEscapedForTheirQuoteAndPlace)
{
    auto root = load("<opcclient><opc_da_server_list>"
                     "<server host=\"a\"><authInfo>t</authInfo></server>"
                     "<server host='b'><authInfo><![CDATA[c]]></authInfo></server>"
                     "</opc_da_server_list></opcclient>");
    auto servers = root->GetOpc_da_server_list();
    // A CDATA section that cannot hold the value gives way to escaped text.
    const QString awkward = QStringLiteral("<\"'&]]>\r\n\t");
    for (int i = 0; i < 2; ++i) {
        servers->GetServer(i)->SetHost(awkward);
        servers->GetServer(i)->SetAuthInfo(awkward);
    }
    EXPECT_EQ(saved(*root), "<opcclient><opc_da_server_list>"
                            "<server host=\"&lt;&quot;'&amp;]]>&#13;&#10;&#9;\">"
                            "<authInfo>&lt;\"'&amp;]]&gt;&#13;\n\t</authInfo></server>"
                            "<server host='&lt;\"&apos;&amp;]]>&#13;&#10;&#9;'>"
                            "<authInfo>&lt;\"'&amp;]]&gt;&#13;\n\t</authInfo></server>"
                            "</opc_da_server_list></opcclient>");
    // Reads the file that the save above left in the folder. The exact bytes were compared there;
    // here each value must come back unchanged, including its CR, LF and tab.
    auto reloaded = LoadOpcclient(path(QStringLiteral("saved.conf")))->GetOpc_da_server_list();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(reloaded->GetServer(i)->GetHost(), awkward);
        EXPECT_EQ(reloaded->GetServer(i)->GetAuthInfo(), awkward);
    }
}

// In these encodings bytes that look like ASCII may stand for other characters, so markup cannot
// be found by its bytes and edits in place would not be reliable. The refusal comes at load,
// before anything can be edited.
TEST_F(OpcclientInPlaceCorpusTest, EncodingsWhoseMarkupIsNotPlainAsciiAreRefusedAtLoad)
{
    for (const char *declared : {"UTF-7", "ISO-2022-JP"}) {
        SCOPED_TRACE(declared);
        try {
            load("<?xml version=\"1.0\" encoding=\"" + QByteArray(declared) +
                 "\"?>\n<opcclient/>\n");
            // Does not leave the test, so the second encoding is tried even when the first one
            // loads.
            ADD_FAILURE() << "loaded";
        } catch (const EXMLParseError &error) {
#ifdef Q_OS_WIN
            // The system offers no converter for these to libxml2: the parser refuses them.
            const QString refusal = QStringLiteral(": Unsupported encoding %1\r\n");
#else
            const QString refusal = QStringLiteral("\": The encoding \"%1\" of the file ");
#endif
            // The message must name the declared encoding, so that the user can see what to change
            // in the file.
            EXPECT_TRUE(error.Message().contains(refusal.arg(QString::fromLatin1(declared))))
                << error.what();
        }
    }
}

} // namespace
