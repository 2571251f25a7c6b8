#include "TestFiles.h"
#include "opcclient/XMLErrors.h"

namespace {

// opcclient.conf is outside input: it must not make the program read other files, reach the
// network, expand entities or read a file of any size.
class OpcclientHostileFileTest : public TempFolderTest {};

TEST_F(OpcclientHostileFileTest, EntityDeclarationsAreRefusedWhereTheyStand)
{
    const QString reason =
        QStringLiteral("it declares an entity; a configuration file must not declare entities");
    struct Case {
        const char *file;
        QString message;
    };
    const Case cases[] = {
        {"billion-laughs.conf", reason + "\r\nLine: 3\r\n <!ENTITY lol \"lol\">"},
        {"external-entity.conf", reason + "\r\nLine: 3\r\n<!ENTITY secret SYSTEM \"secret.txt\">"},
        {"parameter-entity.conf", reason + "\r\nLine: 3\r\n<!ENTITY % ext SYSTEM \"evil.dtd\">"},
    };
    copyFixture(QStringLiteral("secret.txt"));
    copyFixture(QStringLiteral("evil.dtd"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        const QString file = copyFixture(QString::fromLatin1(c.file));
        try {
            LoadOpcclient(file);
            ADD_FAILURE() << "loaded";
        } catch (const EXMLParseError &error) {
            EXPECT_EQ(error.Message(),
                      QStringLiteral("The configuration file \"%1\": ").arg(file) + c.message);
        }
    }
}

TEST_F(OpcclientHostileFileTest, ExternalDtdIsNotLoaded)
{
    copyFixture(QStringLiteral("evil.dtd"));
    const QString file = copyFixture(QStringLiteral("external-dtd.conf"));
    // The entity the DTD would declare stays undeclared, which makes the file unreadable.
    try {
        LoadOpcclient(file);
        FAIL() << "loaded";
    } catch (const EXMLParseError &error) {
        EXPECT_TRUE(error.Message().startsWith(
            QStringLiteral("The configuration file \"%1\": not well-formed XML: Entity 'leak' not "
                           "defined")
                .arg(file)))
            << error.what();
        EXPECT_FALSE(error.Message().contains(QStringLiteral("LEAKED")));
    }
}

TEST_F(OpcclientHostileFileTest, FileAboveSixtyFourMebibytesIsRefusedUnread)
{
    const QString file = path(QStringLiteral("opcclient.conf"));
    const auto fileOfSize = [&file](qint64 size) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_TRUE(f.resize(size)); // sparse: zeros that take no room
    };
    fileOfSize((qint64(64) << 20) + 1);
    try {
        LoadOpcclient(file);
        FAIL() << "loaded";
    } catch (const EXMLParseError &error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("The file \"%1\" is larger than 64 MiB and cannot be a "
                                 "configuration\r\nLine: 0\r\n")
                      .arg(file));
    }
    // At the limit the file is read and parsed; its line is quoted without decoding the rest.
    fileOfSize(qint64(64) << 20);
    try {
        LoadOpcclient(file);
        FAIL() << "loaded";
    } catch (const EXMLParseError &error) {
        EXPECT_TRUE(
            error.Message().contains(QStringLiteral("not well-formed XML: Document is empty")))
            << error.what();
    }
}

TEST_F(OpcclientHostileFileTest, DoctypeNamingAnExternalDtdLoadsWithoutIt)
{
    copyFixture(QStringLiteral("evil.dtd"));
    const QByteArray bytes = "<!DOCTYPE opcclient SYSTEM \"evil.dtd\">\n"
                             "<opcclient><opc_da_server_list><server host=\"a\"/>"
                             "</opc_da_server_list></opcclient>\n";
    auto root = load(bytes);
    auto server = root->GetOpc_da_server_list()->GetServer(0);
    // The DTD's attribute default would give "enabled" a value; unread, it stays absent.
    try {
        server->GetEnabled();
        FAIL();
    } catch (const EXMLConversionError &error) {
        EXPECT_FALSE(error.Message().contains(QStringLiteral("LEAKED"))) << error.what();
    }
    server->SetEnabled(1);
    EXPECT_EQ(saved(*root), "<!DOCTYPE opcclient SYSTEM \"evil.dtd\">\n"
                            "<opcclient><opc_da_server_list><server host=\"a\" enabled=\"1\"/>"
                            "</opc_da_server_list></opcclient>\n");
}

TEST_F(OpcclientHostileFileTest, NetworkDtdIsNotFetched)
{
    // A DTD on an unroutable address: fetching it would hang or fail the load.
    auto root = load("<!DOCTYPE opcclient SYSTEM \"http://192.0.2.1/opcclient.dtd\">\n"
                     "<opcclient OnlineTimeout=\"3\"/>\n");
    EXPECT_EQ(root->GetOnlineTimeout(), 3);
}

// A name that leads to a file of another kind (a planted link to a secret) shows nothing of it:
// a line is quoted only from a file that begins as XML. libxml2's advice to its programmer
// ("use XML_PARSE_HUGE option") is left out.
TEST_F(OpcclientHostileFileTest, ErrorsNameTheFileQuoteOnlyXmlAndGiveNoParserAdvice)
{
    const QString secret =
        writeFile(QStringLiteral("shadow"), "root:$6$secret:19000:0:99999:7:::\n");
    try {
        LoadOpcclient(secret);
        ADD_FAILURE() << "loaded";
    } catch (const EXMLParseError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("The configuration file \"%1\": not well-formed "
                                                  "XML: Start tag expected, '<' not found\r\nLine: "
                                                  "1\r\n")
                                       .arg(secret));
    }

    const QString deep =
        writeFile(QStringLiteral("deep.conf"), QByteArray("<opcclient>") +
                                                   QByteArray(300 * 3, 'x').replace("xxx", "<a>") +
                                                   "</opcclient>");
    try {
        LoadOpcclient(deep);
        ADD_FAILURE() << "loaded";
    } catch (const EXMLParseError &error) {
        EXPECT_TRUE(error.Message().startsWith(
            QStringLiteral("The configuration file \"%1\": not well-formed XML: ").arg(deep)))
            << error.what();
        EXPECT_FALSE(error.Message().contains(QStringLiteral("XML_PARSE"))) << error.what();
    }
}

} // namespace
