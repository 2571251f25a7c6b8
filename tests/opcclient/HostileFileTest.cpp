#include "TestFiles.h"
#include "opcclient/XMLErrors.h"

namespace {

// opcclient.conf is outside input: it must not make the program read other files, reach the
// network or expand entities without bound.
class OpcclientHostileFileTest : public TempFolderTest {};

TEST_F(OpcclientHostileFileTest, BillionLaughsFailsAsAParseError)
{
    try {
        LoadOpcclient(fixturePath(QStringLiteral("billion-laughs.conf")));
        FAIL() << "loaded";
    } catch (const EXMLParseError &error) {
        EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Detected an entity reference loop")))
            << error.what();
    }
}

TEST_F(OpcclientHostileFileTest, ExternalEntityIsNeitherLoadedNorWritten)
{
    const QString file = copyFixture(QStringLiteral("external-entity.conf"));
    copyFixture(QStringLiteral("secret.txt"));
    auto root = LoadOpcclient(file);
    auto server = root->GetOpc_da_server_list()->GetServer(0);
    // The reference stays a reference: authInfo holds no text node to read.
    EXPECT_THROW(server->GetAuthInfo(), EXMLNodeError);
    server->SetHost(QStringLiteral("b"));
    const QByteArray written = saved(*root);
    EXPECT_FALSE(written.contains("TOP-SECRET"));
    EXPECT_TRUE(written.contains("<authInfo>&secret;</authInfo>"));
}

TEST_F(OpcclientHostileFileTest, ExternalDtdsAndParameterEntitiesAreNotLoaded)
{
    copyFixture(QStringLiteral("evil.dtd"));
    for (const char *name : {"external-dtd.conf", "parameter-entity.conf"}) {
        SCOPED_TRACE(name);
        const QString file = copyFixture(QString::fromLatin1(name));
        // The entity the DTD would declare stays undeclared, which makes the file unreadable.
        try {
            LoadOpcclient(file);
            ADD_FAILURE() << "loaded";
        } catch (const EXMLParseError &error) {
            EXPECT_TRUE(error.Message().startsWith(QStringLiteral("Entity 'leak' not defined")))
                << error.what();
            EXPECT_FALSE(error.Message().contains(QStringLiteral("LEAKED")));
        }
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

} // namespace
