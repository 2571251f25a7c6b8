/*
 * Exercises LoadOpcclient from a file on disk to the bindings it gives back. Good documents are
 * read through the chain from root to list to server. Bad ones must throw either EXMLParseError or
 * EXMLRootError, whose Message() is compared with the expected text. The last tests drop the
 * shared pointers one by one and watch the document through a weak_ptr, which shows who keeps it
 * alive. They rely on sample.conf holding three servers, the first two being "srv-main" and
 * "srv-reserve".
 */
#include "TestFiles.h"
#include "opcclient/XMLErrors.h"
#include "opcclient/opcclient.h"

namespace {

class OpcclientLoadTest : public TempFolderTest {};

TEST_F(OpcclientLoadTest, BindsRootAndServerList)
{
    auto root = LoadOpcclient(fixturePath(QStringLiteral("sample.conf")));
    // ASSERT stops the test here, because the lines below dereference root.
    ASSERT_TRUE(root);
    EXPECT_EQ(root->NodeName(), QStringLiteral("opcclient"));
    EXPECT_EQ(root->GetOnlineTimeout(), 30000);
    auto list = root->GetOpc_da_server_list();
    EXPECT_EQ(list->NodeName(), QStringLiteral("opc_da_server_list"));
    EXPECT_EQ(list->Count(), 3);
    EXPECT_EQ(list->GetServer(1)->GetHost(), QStringLiteral("srv-reserve"));
}

TEST_F(OpcclientLoadTest, ParseErrorGivesReasonLineAndSourceText)
{
    const QString file = writeFile(QStringLiteral("bad.conf"), "<?xml version=\"1.0\"?>\n"
                                                               "<opcclient>\n"
                                                               "  <opc_da_server_list>\n"
                                                               "  </opc>\n"
                                                               "</opcclient>\n");
    try {
        LoadOpcclient(file);
        FAIL() << "no error";
    } catch (const EXMLParseError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("The configuration file \"") + file +
                                       QStringLiteral("\": not well-formed XML: Opening and "
                                                      "ending tag mismatch: "
                                                      "opc_da_server_list line 3 and opc\r\n"
                                                      "Line: 4\r\n"
                                                      "  </opc>"));
    }
}

TEST_F(OpcclientLoadTest, ParseErrorQuotesFortyCharactersOfTheLineInTheFileEncoding)
{
    // encoding says how the bytes are made, declared what the XML declaration claims. Both UTF-16
    // rows declare the same name and differ only in byte order.
    struct Case {
        const char *encoding;
        const char *declared;
    };
    const Case cases[] = {{"windows-1251", "windows-1251"},
                          {"UTF-8", "UTF-8"},
                          {"UTF-16LE", "UTF-16"},
                          {"UTF-16BE", "UTF-16"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.encoding);
        const QByteArray bytes = encodeAs(
            c.encoding,
            QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\r\n"
                           "<opcclient><server host=\"Сервер\" 1bad=\"ДВИЛ-пульт-0123456789\"/>"
                           "</opcclient>\r\n")
                .arg(QString::fromLatin1(c.declared)),
            true);
        const QString file = writeFile(QStringLiteral("encoded.conf"), bytes);
        try {
            LoadOpcclient(file);
            ADD_FAILURE() << "no error";
        } catch (const EXMLParseError &error) {
            // The parts are reason, line number and quoted source. The file's second line itself
            // ends in CR LF, so a quote that took in the line end would give a fourth part.
            const QStringList parts = error.Message().split(QStringLiteral("\r\n"));
            ASSERT_EQ(parts.size(), 3);
            EXPECT_EQ(parts[1], QStringLiteral("Line: 2"));
            // Exactly 40 characters: 32 up to the quote after "Сервер", then a space, 1bad=, a
            // quote and "Д". In UTF-8 these are 47 bytes and in UTF-16 80, so a cut counted in
            // bytes would end elsewhere.
            EXPECT_EQ(parts[2], QStringLiteral("<opcclient><server host=\"Сервер\" 1bad=\"Д"));
        }
    }
}

TEST_F(OpcclientLoadTest, MissingOrUnreadableFileIsAParseErrorNamingTheFile)
{
    // Nothing was parsed, so the line number is 0 and the quoted source after the last CR LF is
    // empty.
    const QString file = path(QStringLiteral("absent.conf"));
    try {
        LoadOpcclient(file);
        FAIL() << "no error";
    } catch (const EXMLParseError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Cannot open file \"%1\". %2\r\nLine: 0\r\n")
                                       .arg(file, MissingFileReason(file)));
    }
    const QString folder = path(QString());
    try {
        LoadOpcclient(folder);
        FAIL() << "no error";
    } catch (const EXMLParseError &error) {
        // Only the start and end are compared; the reason between them is left open for a folder.
        EXPECT_TRUE(
            error.Message().startsWith(QStringLiteral("Cannot open file \"%1\". ").arg(folder)));
        EXPECT_TRUE(error.Message().endsWith(QStringLiteral("\r\nLine: 0\r\n")));
    }
}

TEST_F(OpcclientLoadTest, FilesThatAreNoOpcclientDocumentFail)
{
    // parseError selects both the exception type expected and the prefix put before messageStart.
    struct Case {
        const char *name;
        QByteArray bytes;
        bool parseError; // else: wrong root
        const char *messageStart;
    };
    const Case cases[] = {
        {"empty file", "", true, "Document is empty"},
        {"only whitespace", "  \n", true, "Start tag expected"},
        {"unclosed root", "<opcclient>", true, "Premature end of data"},
        {"two roots", "<opcclient/><opcclient/>", true, "Extra content at the end"},
        {"undeclared prefix", "<opcclient><x:server/></opcclient>", true, "Namespace prefix x"},
        {"root differs in letter case", "<Opcclient/>", false,
         "The root element of \"%1\" is \"Opcclient\"; \"opcclient\" was expected"},
        {"other root", "<config><opcclient/></config>", false, "The root element of \"%1\" is"},
        {"prefixed root", "<p:opcclient xmlns:p=\"urn:p\"/>", false,
         "The root element of \"%1\" is \"p:opcclient\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = writeFile(QStringLiteral("case.conf"), c.bytes);
        // The %1 stands in the prefix for parse errors but in messageStart for wrong roots, so the
        // file name is filled in only after the two are joined.
        QString expectedStart =
            (c.parseError ? QStringLiteral("The configuration file \"%1\": not well-formed XML: ")
                          : QString()) +
            QString::fromUtf8(c.messageStart);
        expectedStart.replace(QStringLiteral("%1"), file);
        try {
            LoadOpcclient(file);
            ADD_FAILURE() << "loaded";
        } catch (const EXMLParseError &error) {
            // Both handlers check the flag, so a row that fails with the other exception type is
            // reported under its own name.
            EXPECT_TRUE(c.parseError);
            EXPECT_TRUE(error.Message().startsWith(expectedStart)) << error.what();
            EXPECT_TRUE(error.Message().contains(QStringLiteral("\r\nLine: "))) << error.what();
        } catch (const EXMLRootError &error) {
            EXPECT_FALSE(c.parseError);
            EXPECT_TRUE(error.Message().startsWith(expectedStart)) << error.what();
        }
    }
}

TEST_F(OpcclientLoadTest, RootInADefaultNamespaceIsBoundByItsName)
{
    // The root has a namespace but no prefix, so its name is still "opcclient". With a prefix it
    // would be "p:opcclient", which the test above expects to be refused.
    const QString file =
        writeFile(QStringLiteral("ns.conf"), "<opcclient xmlns=\"urn:opc\" OnlineTimeout=\"4\"/>");
    EXPECT_EQ(LoadOpcclient(file)->GetOnlineTimeout(), 4);
}

TEST_F(OpcclientLoadTest, TwoLoadsOfOneFileAreIndependent)
{
    const QString file = copyFixture(QStringLiteral("sample.conf"));
    auto first = LoadOpcclient(file);
    auto second = LoadOpcclient(file);
    EXPECT_NE(first->OwnerDocument(), second->OwnerDocument());
    // One edit and one deletion in the first document; the second must still show the old host and
    // all three servers.
    first->GetOpc_da_server_list()->GetServer(0)->SetHost(QStringLiteral("changed"));
    first->GetOpc_da_server_list()->Delete(1);
    EXPECT_EQ(second->GetOpc_da_server_list()->GetServer(0)->GetHost(), QStringLiteral("srv-main"));
    EXPECT_EQ(second->GetOpc_da_server_list()->Count(), 3);
}

TEST_F(OpcclientLoadTest, DocumentLivesWhileAnyBindingOrItselfIsHeld)
{
    auto root = LoadOpcclient(fixturePath(QStringLiteral("sample.conf")));
    // A weak_ptr watches the document without keeping it alive.
    std::weak_ptr<IXMLDocument> document = root->OwnerDocument();
    auto list = root->GetOpc_da_server_list();
    auto server = list->GetServer(0);
    // With root and list gone, the server binding alone has to hold the document. Later the
    // pointer from OwnerDocument does so alone, and releasing it must free the document.
    root.reset();
    list.reset();
    ASSERT_FALSE(document.expired());
    EXPECT_EQ(server->GetHost(), QStringLiteral("srv-main"));
    auto heldDocument = server->OwnerDocument();
    server.reset();
    EXPECT_FALSE(document.expired());
    heldDocument.reset();
    EXPECT_TRUE(document.expired());
}

TEST_F(OpcclientLoadTest, ReleasingTheRootFreesTheDocument)
{
    auto root = LoadOpcclient(fixturePath(QStringLiteral("sample.conf")));
    std::weak_ptr<IXMLDocument> document = root->OwnerDocument();
    // The list and server bindings are temporaries that end with this statement. The unsaved edit
    // must not keep the document alive once root is released.
    root->GetOpc_da_server_list()->GetServer(2)->SetHost(QStringLiteral("unsaved"));
    root.reset();
    EXPECT_TRUE(document.expired());
}

} // namespace
