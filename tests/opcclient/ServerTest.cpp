/*
 * Checks a single server binding: its text and integer attributes, the authInfo child element, and
 * what reading or writing them does to the saved file. Each case wraps a short `<server>` fragment
 * with inList, loads it, calls the getter or setter, and compares the saved document with an
 * expected fragment in the same wrapper. Reading is not free of effects: a missing attribute or
 * authInfo element is added by the getter, so the order of reads shows in the file. Failures are
 * EXMLConversionError for bad integers and EXMLNodeError for content or text that cannot be used.
 */
#include "TestFiles.h"
#include "opcclient/XMLErrors.h"

#include <optional>

namespace {

// Used for input and expectation alike, so a comparison also proves that nothing around the server
// changed.
QByteArray inList(const QByteArray &servers)
{
    return "<opcclient><opc_da_server_list>" + servers + "</opc_da_server_list></opcclient>";
}

class OpcServerTest : public TempFolderTest {
protected:
    // The first server of a list holding servers.
    std::shared_ptr<IXMLServerType> server(const QByteArray &servers)
    {
        // The root stays in FRoot so that tests can also read, write and save the attributes of
        // the root element.
        FRoot = load(inList(servers));
        return FRoot->GetOpc_da_server_list()->GetServer(0);
    }

    std::shared_ptr<IXMLOpcclientType> FRoot;
};

TEST_F(OpcServerTest, ReadsTheAttributesAndAuthInfoAsWritten)
{
    auto root = LoadOpcclient(fixturePath(QStringLiteral("sample.conf")));
    auto main = root->GetOpc_da_server_list()->GetServer(0);
    EXPECT_EQ(main->GetHost(), QStringLiteral("srv-main"));
    EXPECT_EQ(main->GetCatid(), QStringLiteral("{63D5F432-CFE4-11D1-B2C8-0060083BA1FB}"));
    EXPECT_EQ(main->GetClsid(), QStringLiteral("{7BC0CC8E-482C-47CA-ABDC-0FE7F9C6E729}"));
    EXPECT_EQ(main->GetEnabled(), 1);
    EXPECT_EQ(main->GetAuthInfo(), QStringLiteral("operator"));
    auto reserve = root->GetOpc_da_server_list()->GetServer(1);
    EXPECT_EQ(reserve->GetEnabled(), 0);
    // The value is expected decoded, with a plain ampersand and angle brackets.
    EXPECT_EQ(reserve->GetAuthInfo(), QStringLiteral("user & <guest>"));
}

TEST_F(OpcServerTest, ReadingAnAbsentAttributeAddsItEmpty)
{
    auto entry = server("<server catid=\"c\"/>");
    // Each read adds its attribute at the end, host first and clsid second, behind the catid
    // already there.
    EXPECT_EQ(entry->GetHost(), QString());
    EXPECT_EQ(entry->GetClsid(), QString());
    EXPECT_EQ(saved(*entry), inList("<server catid=\"c\" host=\"\" clsid=\"\"/>"));
}

TEST_F(OpcServerTest, AttributeLookupTakesTheFirstMatchOfNameOrLocalName)
{
    // x:host matches by its local name and stands first, so it wins over the exact name behind it.
    // The setter has to pick the same attribute and leave host="plain" alone.
    auto entry = server("<server xmlns:x=\"urn:x\" x:host=\"prefixed\" host=\"plain\"/>");
    EXPECT_EQ(entry->GetHost(), QStringLiteral("prefixed"));
    entry->SetHost(QStringLiteral("set"));
    EXPECT_EQ(saved(*entry), inList("<server xmlns:x=\"urn:x\" x:host=\"set\" host=\"plain\"/>"));
}

TEST_F(OpcServerTest, IntegerReads)
{
    struct Case {
        QByteArray enabled; // the attribute as written; empty: absent
        std::optional<int> value;
    };
    // Accepted are an optional sign and decimal digits within the range of a 32-bit int; leading
    // zeros do not mean octal. One past the maximum fails instead of wrapping round. Spaces, hex,
    // fractions and digits outside ASCII are refused. The minimum is written as -2147483647 - 1
    // because 2147483648 does not fit an int literal.
    const Case cases[] = {
        {"enabled=\"7\"", 7},
        {"enabled=\"-1\"", -1},
        {"enabled=\"+5\"", 5},
        {"enabled=\"007\"", 7},
        {"enabled=\"2147483647\"", 2147483647},
        {"enabled=\"-2147483648\"", -2147483647 - 1},
        {"", std::nullopt},
        {"enabled=\"\"", std::nullopt},
        {"enabled=\"abc\"", std::nullopt},
        {"enabled=\"1.5\"", std::nullopt},
        {"enabled=\" 7\"", std::nullopt},
        {"enabled=\"0x10\"", std::nullopt},
        {"enabled=\"2147483648\"", std::nullopt},
        {"enabled=\"-\"", std::nullopt},
        {"enabled=\"\xD9\xA3\"", std::nullopt}, // ARABIC-INDIC DIGIT THREE
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.enabled.toStdString());
        auto entry = server("<server " + c.enabled + "/>");
        // An empty enabled leaves the attribute out, and that read must fail too; there is no
        // default such as 0.
        if (c.value)
            EXPECT_EQ(entry->GetEnabled(), *c.value);
        else
            EXPECT_THROW(entry->GetEnabled(), EXMLConversionError);
    }
}

TEST_F(OpcServerTest, ConversionErrorsSayWhatWasWrong)
{
    auto entry = server("<server enabled=\"on\"/>");
    try {
        entry->GetEnabled();
        FAIL();
    } catch (const EXMLConversionError &error) {
        EXPECT_STREQ(error.what(), "'on' is not a valid integer value (attribute \"enabled\" of "
                                   "element \"server\")");
    }
    // The root was loaded without OnlineTimeout. The message speaks of a missing value, not of a
    // bad one as for 'on' above.
    try {
        FRoot->GetOnlineTimeout();
        FAIL();
    } catch (const EXMLConversionError &error) {
        EXPECT_STREQ(error.what(), "The attribute \"OnlineTimeout\" of element \"opcclient\" has "
                                   "no value; an integer was expected");
    }
    // The failed read still added the attribute.
    EXPECT_TRUE(saved(*FRoot).startsWith("<opcclient OnlineTimeout=\"\">"));
}

TEST_F(OpcServerTest, AttributeWritesReplaceInPlaceOrAppend)
{
    auto entry = server("<server host=\"old\" other=\"x\"/>");
    // host exists and keeps its place before other. The remaining attributes are appended in the
    // order of the calls: enabled, catid, clsid. A null QString writes catid="" and does not leave
    // the attribute out.
    entry->SetHost(QStringLiteral("new"));
    entry->SetEnabled(-1);
    entry->SetCatid(QString());
    entry->SetClsid(QStringLiteral("{C}"));
    FRoot->SetOnlineTimeout(-2147483647 - 1);
    EXPECT_EQ(entry->GetEnabled(), -1);
    EXPECT_EQ(saved(*entry),
              "<opcclient OnlineTimeout=\"-2147483648\"><opc_da_server_list>"
              "<server host=\"new\" other=\"x\" enabled=\"-1\" catid=\"\" clsid=\"{C}\"/>"
              "</opc_da_server_list></opcclient>");
}

TEST_F(OpcServerTest, EmptyHostStaysPresent)
{
    auto entry = server("<server host=\"a\"/>");
    // Setting a null string empties the attribute but does not remove it.
    entry->SetHost(QString());
    EXPECT_EQ(entry->GetHost(), QString());
    EXPECT_EQ(saved(*entry), inList("<server host=\"\"/>"));
}

TEST_F(OpcServerTest, TextsAreStoredUnchangedAndEscapedOnlyInTheFile)
{
    // The literal &amp; would expose escaping done twice or not at all. A tab or line break
    // written raw in an attribute would come back as a space, so the writer has to use character
    // references. The emoji lies outside the 16-bit range and needs a surrogate pair.
    const QString awkward = QStringLiteral("a&b <c> \"d\" 'e' &amp; \t\n Ж 😀");
    auto entry = server("<server/>");
    entry->SetHost(awkward);
    entry->SetAuthInfo(awkward);
    EXPECT_EQ(entry->GetHost(), awkward);
    // Called for its effect: it writes saved.conf, which the next line loads.
    saved(*entry);
    auto reloaded = LoadOpcclient(path(QStringLiteral("saved.conf")));
    auto again = reloaded->GetOpc_da_server_list()->GetServer(0);
    EXPECT_EQ(again->GetHost(), awkward);
    EXPECT_EQ(again->GetAuthInfo(), awkward);
}

TEST_F(OpcServerTest, TextsXmlCannotHoldAreRefused)
{
    auto entry = server("<server host=\"a\"><authInfo>b</authInfo></server>");
    // A control character, half of a surrogate pair and U+FFFF: none of them is allowed in XML
    // 1.0, not even as a character reference.
    for (const QString &bad :
         {QStringLiteral("x\x01y"), QString(QChar(0xD800)), QString(QChar(0xFFFF))}) {
        EXPECT_THROW(entry->SetHost(bad), EXMLNodeError);
        EXPECT_THROW(entry->SetAuthInfo(bad), EXMLNodeError);
    }
    // The setters must refuse before changing anything, so both old values are still there.
    EXPECT_EQ(saved(*entry), inList("<server host=\"a\"><authInfo>b</authInfo></server>"));
}

TEST_F(OpcServerTest, AuthInfoReads)
{
    // An empty afterRead means that the read leaves the document as it was.
    struct Case {
        const char *name;
        QByteArray server;
        std::optional<QString> value; // none: the read fails
        QByteArray afterRead;
    };
    // The read succeeds when authInfo is empty or holds exactly one text or CDATA node. A comment
    // beside the text already makes it fail. Only a missing element changes the file; it is added
    // with separate start and end tags, while an existing `<authInfo/>` keeps its short form.
    const Case cases[] = {
        {"absent", "<server/>", QString(), "<server><authInfo></authInfo></server>"},
        {"empty", "<server><authInfo/></server>", QString(), {}},
        {"empty with end tag", "<server><authInfo></authInfo></server>", QString(), {}},
        {"text", "<server><authInfo>op</authInfo></server>", QStringLiteral("op"), {}},
        {"CDATA",
         "<server><authInfo><![CDATA[<op>]]></authInfo></server>",
         QStringLiteral("<op>"),
         {}},
        {"whitespace only", "<server><authInfo> </authInfo></server>", QStringLiteral(" "), {}},
        {"element", "<server><authInfo><user/></authInfo></server>", std::nullopt, {}},
        {"comment", "<server><authInfo><!--x--></authInfo></server>", std::nullopt, {}},
        {"text and comment", "<server><authInfo>a<!--x-->b</authInfo></server>", std::nullopt, {}},
        {"second authInfo ignored",
         "<server><authInfo>1</authInfo><authInfo>2</authInfo></server>",
         QStringLiteral("1"),
         {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto entry = server(c.server);
        if (c.value)
            EXPECT_EQ(entry->GetAuthInfo(), *c.value);
        else
            EXPECT_THROW(entry->GetAuthInfo(), EXMLNodeError);
        EXPECT_EQ(saved(*entry), inList(c.afterRead.isEmpty() ? c.server : c.afterRead));
    }
}

TEST_F(OpcServerTest, AuthInfoWrites)
{
    struct Case {
        const char *name;
        QByteArray server;
        QByteArray afterWrite; // empty: the write fails and nothing changes
    };
    // The kind of node is kept: text in CDATA is replaced inside the CDATA section. Child elements
    // or several nodes are not overwritten, so existing structure is never lost to a write.
    const Case cases[] = {
        {"absent", "<server/>", "<server><authInfo>new</authInfo></server>"},
        {"empty", "<server><authInfo/></server>", "<server><authInfo>new</authInfo></server>"},
        {"text", "<server><authInfo>old</authInfo></server>",
         "<server><authInfo>new</authInfo></server>"},
        {"CDATA stays CDATA", "<server><authInfo><![CDATA[old]]></authInfo></server>",
         "<server><authInfo><![CDATA[new]]></authInfo></server>"},
        {"element", "<server><authInfo><user/></authInfo></server>", {}},
        {"two nodes", "<server><authInfo>a<!--x--></authInfo></server>", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto entry = server(c.server);
        if (c.afterWrite.isEmpty()) {
            EXPECT_THROW(entry->SetAuthInfo(QStringLiteral("new")), EXMLNodeError);
            // After the refused write the saved server must equal the input.
            EXPECT_EQ(saved(*entry), inList(c.server));
        } else {
            entry->SetAuthInfo(QStringLiteral("new"));
            EXPECT_EQ(entry->GetAuthInfo(), QStringLiteral("new"));
            EXPECT_EQ(saved(*entry), inList(c.afterWrite));
        }
    }
    try {
        // Two child elements; the message names the element and the rule it breaks, not what was
        // found there.
        server("<server><authInfo><a/><b/></authInfo></server>")->GetAuthInfo();
        FAIL();
    } catch (const EXMLNodeError &error) {
        EXPECT_STREQ(error.what(), "Element \"authInfo\" does not hold a single text node");
    }
}

} // namespace
