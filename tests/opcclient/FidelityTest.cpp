/*
 * Checks that loading and saving an opcclient.conf keeps its bytes, apart from the values that
 * were edited. A test loads a fixture or literal bytes, edits through the object tree or leaves it
 * alone, saves through the owner document and compares the result with expected bytes, which are
 * mostly made by replacing text in the original. Looking up a missing element creates it, so the
 * tests of untouched files save without any lookup. The later tests make a save fail and check the
 * error and what is left on disk.
 */
#include "TestFiles.h"
#include "opcclient/XMLErrors.h"

#include <QDir>

#ifndef _WIN32 // Linux mechanisms: folder permissions, the file size limit
#include "FileSizeLimit.h"
#include <unistd.h>
#endif

namespace {

// The fixtures of the four encodings hold the same Cyrillic servers.
struct EncodedFixture {
    const char *file;
    const char *encoding;
};
// The encoding is the one used to build the expected bytes, so it must name what the fixture is
// really stored in.
const EncodedFixture EncodedFixtures[] = {
    {"utf8-bom.conf", "UTF-8"},
    {"utf16le-bom.conf", "UTF-16LE"},
    {"utf16be-bom.conf", "UTF-16BE"},
    {"cp1251.conf", "windows-1251"},
};

class OpcclientFidelityTest : public TempFolderTest {};

// The comparison is with the fixture's raw bytes, so a lost byte order mark or a changed line
// break fails it too.
TEST_F(OpcclientFidelityTest, UntouchedSaveWritesTheSameBytes)
{
    const char *files[] = {"sample.conf",      "sample-crlf.conf", "utf8-bom.conf",
                           "utf16le-bom.conf", "utf16be-bom.conf", "cp1251.conf"};
    for (const char *file : files) {
        SCOPED_TRACE(file);
        const QString name = QString::fromLatin1(file);
        auto root = LoadOpcclient(fixturePath(name));
        EXPECT_EQ(saved(*root), ReadBytes(fixturePath(name)));
    }
}

// A save that returns the same bytes does not prove that they were understood. Here the decoded
// values are compared, so an encoding mistaken for another shows.
TEST_F(OpcclientFidelityTest, EveryEncodingIsReadAsTheRightCharacters)
{
    for (const EncodedFixture &fixture : EncodedFixtures) {
        SCOPED_TRACE(fixture.file);
        // The root is not kept in a variable, so the list has to stay usable on its own.
        auto servers =
            LoadOpcclient(fixturePath(QString::fromLatin1(fixture.file)))->GetOpc_da_server_list();
        ASSERT_EQ(servers->Count(), 2);
        EXPECT_EQ(servers->GetServer(0)->GetHost(), QStringLiteral("Сервер-Главный"));
        EXPECT_EQ(servers->GetServer(0)->GetAuthInfo(), QStringLiteral("Оператор смены"));
        EXPECT_EQ(servers->GetServer(1)->GetHost(), QStringLiteral("резерв"));
        EXPECT_EQ(servers->GetServer(1)->GetAuthInfo(), QStringLiteral("ДВИЛ"));
    }
}

// The expected bytes come from the untouched fixture, with the one attribute replaced in the
// file's own encoding. Anything else the save altered would differ.
TEST_F(OpcclientFidelityTest, OneSetHostChangesOnlyThatValueInTheFileEncoding)
{
    for (const EncodedFixture &fixture : EncodedFixtures) {
        SCOPED_TRACE(fixture.file);
        const QString name = QString::fromLatin1(fixture.file);
        const QString file = copyFixture(name);
        auto root = LoadOpcclient(file);
        root->GetOpc_da_server_list()->GetServer(0)->SetHost(QStringLiteral("Новый-хост"));
        root->OwnerDocument()->SaveToFile(file);

        QByteArray expected = ReadBytes(fixturePath(name));
        // Both texts are encoded before the search, since the UTF-16 and windows-1251 fixtures do
        // not hold these letters as UTF-8.
        expected.replace(encodeAs(fixture.encoding, QStringLiteral("host=\"Сервер-Главный\"")),
                         encodeAs(fixture.encoding, QStringLiteral("host=\"Новый-хост\"")));
        EXPECT_EQ(ReadBytes(file), expected);
    }
}

// What windows-1251 lacks becomes a decimal reference: U+65E5 is written as &#26085;. The euro
// sign has a place in that code page and stays a plain character.
TEST_F(OpcclientFidelityTest, CharactersOutsideTheCodePageAreWrittenAsReferences)
{
    const QString file = copyFixture(QStringLiteral("cp1251.conf"));
    auto root = LoadOpcclient(file);
    auto server = root->GetOpc_da_server_list()->GetServer(1);
    server->SetHost(QStringLiteral("узел-日本"));
    server->SetAuthInfo(QStringLiteral("€ 😀"));
    root->OwnerDocument()->SaveToFile(file);

    const auto toCp1251 = [](const QString &text) { return encodeAs("windows-1251", text); };
    QByteArray expected = ReadBytes(fixturePath(QStringLiteral("cp1251.conf")));
    expected.replace(toCp1251(QStringLiteral("host=\"резерв\"")),
                     toCp1251(QStringLiteral("host=\"узел-&#26085;&#26412;\"")));
    // The emoji takes two UTF-16 units in a QString but must give one reference, &#128512;, not
    // one for each surrogate.
    expected.replace(toCp1251(QStringLiteral("<authInfo>ДВИЛ<")),
                     toCp1251(QStringLiteral("<authInfo>€ &#128512;<")));
    EXPECT_EQ(ReadBytes(file), expected);
    // Loading again shows that the references turn back into the characters that were set.
    auto reloaded = LoadOpcclient(file)->GetOpc_da_server_list()->GetServer(1);
    EXPECT_EQ(reloaded->GetHost(), QStringLiteral("узел-日本"));
    EXPECT_EQ(reloaded->GetAuthInfo(), QStringLiteral("€ 😀"));
}

TEST_F(OpcclientFidelityTest, EditsOfTheEditorKeepEverythingElse)
{
    const QString file = copyFixture(QStringLiteral("sample-crlf.conf"));
    auto root = LoadOpcclient(file);
    auto servers = root->GetOpc_da_server_list();
    servers->GetServer(1)->SetHost(QStringLiteral("srv-renamed"));
    // The rename comes first and touches index 1, so the deletion at index 2 still meets the
    // server it means.
    servers->Delete(2);
    root->OwnerDocument()->SaveToFile(file);

    QByteArray expected = ReadBytes(fixturePath(QStringLiteral("sample-crlf.conf")));
    expected.replace("host=\"srv-reserve\"", "host=\"srv-renamed\"");
    // The deleted server had its line to itself: the line goes with it.
    expected.replace("\t\t<server host=\"srv-3\" catid=\"\" clsid=\"\" enabled=\"1\"><authInfo/>"
                     "</server>\r\n",
                     "");
    EXPECT_EQ(ReadBytes(file), expected);
}

// A file loaded and saved untouched is written as read, whatever libxml2 keeps of it.
TEST_F(OpcclientFidelityTest, UntouchedSaveWritesEveryConstructAsRead)
{
    // Among these are spellings that a parser does not tell apart or resolves: quote style, spaces
    // inside tags, "<x></x>" against "<x/>", character references and mixed line breaks. Writing
    // the parsed tree out anew would lose them. One DOCTYPE holds "]>" in a comment and in a
    // quoted value, where it does not end the subset.
    const QByteArray files[] = {
        "<opcclient>\n  <opc_da_server_list/>\n</opcclient>\n",
        "<?xml version=\"1.0\"?>\n<opcclient/>",
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"yes\"?>\n<opcclient/>\n",
        "<!--a-->\n<?pi x?>\n<opcclient><!--b--><?pi y?><x><![CDATA[<&>]]></x></opcclient>\n"
        "<!--c-->\n",
        "<opcclient a=\"&amp;&lt;&quot;\">&amp;&lt;</opcclient>\n",
        "<!DOCTYPE opcclient [\n<!ELEMENT opcclient ANY>\n]>\n<opcclient>e</opcclient>\n",
        "<opcclient host=\"\xD0\x96\">\xD0\x96</opcclient>\n",
        "<opcclient z=\"1\" a=\"2\"><unknown q=\"\"/></opcclient>\n",
        "<?xml version='1.0'  encoding='UTF-8' ?>\n\n<!--c-->  <?pi x?>\n"
        "<!DOCTYPE opcclient [\n  <!-- ] > -->\n  <!ATTLIST opcclient e CDATA \"]>\">\n]>\n\n"
        "<opcclient>e</opcclient>\n\n<!-- end -->\t<?pi y?>\n\n",
        "<opcclient a='x'/>\n",
        "<opcclient><x></x></opcclient>\n",
        "<opcclient  a = \"x\" ><x /></opcclient >\n",
        "<opcclient a=\"&#65;\">&#x42;&#1046;</opcclient>\n",
        "<opcclient a=\"&apos;\">a>b</opcclient>\n",
        "<opcclient a=\"x\ny\tz\" b=\"&#10;\"/>\n",
        "<?xml version='1.0'?>\n<opcclient/>\n<?pi a<?b?>\n",
        "<opcclient>\r\n<x/>\r\n<y/>\n</opcclient>\r",
        "<opcclient><![CDATA[a]]><![CDATA[b]]>&#13;</opcclient>",
    };
    for (const QByteArray &file : files) {
        SCOPED_TRACE(file.toStdString());
        auto root = load(file);
        EXPECT_EQ(saved(*root), file);
    }
}

// Where there is no mark and the declaration says just "UTF-16", the byte order can be told only
// from the bytes themselves, and the save must keep it without adding a mark.
TEST_F(OpcclientFidelityTest, Utf16IsWrittenBackInItsByteOrderWithOrWithoutMark)
{
    struct Case {
        const char *encoding;
        bool byteOrderMark;
        const char *declaration;
    };
    const Case cases[] = {
        {"UTF-16LE", true, "<?xml version=\"1.0\"?>"},
        {"UTF-16BE", true, "<?xml version=\"1.0\"?>"},
        {"UTF-16LE", false, "<?xml version=\"1.0\" encoding=\"UTF-16\"?>"},
        {"UTF-16BE", false, "<?xml version=\"1.0\" encoding=\"UTF-16\"?>"},
        {"UTF-16LE", false, "<?xml version=\"1.0\" encoding=\"UTF-16LE\"?>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.encoding) + (c.byteOrderMark ? " with mark " : " ") +
                     c.declaration);
        const auto encode = [&](const QString &text) {
            return encodeAs(c.encoding, QString::fromLatin1(c.declaration) + text, c.byteOrderMark);
        };
        auto root = load(encode(QStringLiteral("\r\n<opcclient host=\"Ж\"/>\r\n")));
        // The lookup has a side effect: the list is missing, so an empty one is created, and the
        // save below must contain it.
        EXPECT_EQ(root->GetOpc_da_server_list()->Count(), 0);
        // The self-closing root is opened to take the new element. The line breaks around it and
        // the attribute stay as they were.
        EXPECT_EQ(saved(*root),
                  encode(QStringLiteral(
                      "\r\n<opcclient host=\"Ж\"><opc_da_server_list/></opcclient>\r\n")));
    }
}

// The document stays usable after a save: a second edit and save work on the same tree. The first
// file must still hold "one" at the end, so the second save may touch only the file it names.
TEST_F(OpcclientFidelityTest, SavingCanBeRepeatedAndGoesToTheNamedFile)
{
    auto root = load(ReadBytes(fixturePath(QStringLiteral("sample.conf"))));
    root->GetOpc_da_server_list()->GetServer(0)->SetHost(QStringLiteral("one"));
    root->OwnerDocument()->SaveToFile(path(QStringLiteral("first.conf")));
    root->GetOpc_da_server_list()->GetServer(0)->SetHost(QStringLiteral("two"));
    root->OwnerDocument()->SaveToFile(path(QStringLiteral("second.conf")));
    EXPECT_TRUE(ReadBytes(path(QStringLiteral("first.conf"))).contains("host=\"one\""));
    EXPECT_TRUE(ReadBytes(path(QStringLiteral("second.conf"))).contains("host=\"two\""));
}

TEST_F(OpcclientFidelityTest, FailedSaveNamesTheFileAndLeavesNoPartialFile)
{
    auto root = load("<opcclient/>");
    const QString intoMissingFolder = path(QStringLiteral("missing/opcclient.conf"));
    try {
        root->OwnerDocument()->SaveToFile(intoMissingFolder);
        FAIL();
    } catch (const EXMLSaveError &error) {
        // Only the start of the message is compared, because the reason that follows depends on
        // the system.
        EXPECT_TRUE(error.Message().startsWith(
            QStringLiteral("Cannot create file \"%1\". ").arg(intoMissingFolder)))
            << error.what();
    }
    // The target here is an existing folder, which cannot be replaced by a file.
    const QString aFolder = path(QString());
    EXPECT_THROW(root->OwnerDocument()->SaveToFile(aFolder), EXMLSaveError);
}

#ifndef _WIN32 // a read-only folder by its mode bits; a write cut short by RLIMIT_FSIZE
TEST_F(OpcclientFidelityTest, FailedSaveLeavesTheOldFileIntact)
{
    // Mode bits do not stop the superuser, so the save would succeed and the test would fail for
    // no reason.
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders";
    const QString folder = path(QStringLiteral("locked"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString target = folder + QStringLiteral("/opcclient.conf");
    WriteBytes(target, "<opcclient/>");
    auto root = LoadOpcclient(target);
    // The edit makes the new content differ from the old, so the last comparison can tell which of
    // them is on disk.
    root->SetOnlineTimeout(1);
    // Without write permission no file can be created or replaced in the folder, though those in
    // it can still be read.
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_THROW(root->OwnerDocument()->SaveToFile(target), EXMLSaveError);
    // The permission is given back before the last check, so that the folder can be emptied when
    // the test ends. The expectation above does not leave the test on failure, so this line is
    // still reached.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(ReadBytes(target), "<opcclient/>");
}

TEST_F(OpcclientFidelityTest, WriteFailingPartWayLeavesTheOldFileAndNoTemporaryFile)
{
    const QString folder = path(QStringLiteral("target"));
    ASSERT_TRUE(QDir().mkdir(folder));
    const QString target = folder + QStringLiteral("/opcclient.conf");
    WriteBytes(target, "<opcclient/>");
    auto root = LoadOpcclient(target);
    // 65536 characters against a limit of 4096 bytes: the save can begin writing but cannot
    // finish.
    root->GetOpc_da_server_list()->Add()->SetAuthInfo(QString(64 * 1024, QLatin1Char('x')));
    {
        // The limit is held to this block, so that the checks after it and later tests run without
        // it.
        TFileSizeLimit limit(4096);
        try {
            root->OwnerDocument()->SaveToFile(target);
            // Unlike FAIL, this does not return, so the state of the folder is checked as well.
            ADD_FAILURE() << "saved";
        } catch (const EXMLSaveError &error) {
            EXPECT_TRUE(error.Message().startsWith(
                QStringLiteral("Cannot create file \"%1\". ").arg(target)))
                << error.what();
        }
    }
    EXPECT_EQ(ReadBytes(target), "<opcclient/>");
    // The old file must be the only one listed: a half-written temporary file would appear beside
    // it.
    EXPECT_EQ(QDir(folder).entryList(QDir::Files), QStringList({"opcclient.conf"}));
}
#endif

} // namespace

namespace {

// Found by the fuzzer: text beside the servers joins the whitespace of a deleted server's place;
// the save must still see its own output as the edited tree.
TEST_F(OpcclientFidelityTest, ADeleteBesideTextInTheListSaves)
{
    // The second server shares its line with " note", so only the element itself goes. The spaces
    // before it and the line break after it stay, unlike when a server has its line to itself.
    const QByteArray file = "<opcclient><opc_da_server_list>\r\n"
                            "    <server host=\"a\"/>\r\n"
                            " note   <server host=\"b\"/>\r\n"
                            "  </opc_da_server_list></opcclient>\r\n";
    // The local name hides the fixture's method, hence the explicit this.
    const QString path = this->path(QStringLiteral("opcclient.conf"));
    WriteBytes(path, file);
    auto root = LoadOpcclient(path);
    root->GetOpc_da_server_list()->Delete(1);
    root->OwnerDocument()->SaveToFile(path);
    EXPECT_EQ(ReadBytes(path), "<opcclient><opc_da_server_list>\r\n"
                               "    <server host=\"a\"/>\r\n"
                               " note   \r\n"
                               "  </opc_da_server_list></opcclient>\r\n");
    EXPECT_EQ(LoadOpcclient(path)->GetOpc_da_server_list()->Count(), 1);
}

} // namespace
