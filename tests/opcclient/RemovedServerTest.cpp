// A deleted server stays among the document's records, marked, until the document goes: what may
// and may not reach it.

#include "TestFiles.h"
#include "opcclient/XMLErrors.h"

namespace {

const QByteArray TwoServers = "<opcclient><opc_da_server_list><server host=\"a\"/>"
                              "<server host=\"b\"/></opc_da_server_list></opcclient>";

class OpcRemovedServerTest : public TempFolderTest {};

TEST_F(OpcRemovedServerTest, AServerOfAnotherDocumentIsNoItemOfThisList)
{
    // Two loads of one file number their nodes alike: the numbers alone must not match.
    auto first = load(TwoServers)->GetOpc_da_server_list();
    auto second = load(TwoServers)->GetOpc_da_server_list();
    EXPECT_EQ(first->Remove(second->GetServer(1)), -1);
    const auto removed = second->DeleteRestorable(0);
    EXPECT_THROW(first->Restore(removed), EXMLNodeError);
    EXPECT_EQ(first->Count(), 2);
    EXPECT_EQ(saved(*first), TwoServers);
}

TEST_F(OpcRemovedServerTest, EditsOfADeletedServerReachTheFileOnlyWithItsRestore)
{
    auto servers = load(TwoServers)->GetOpc_da_server_list();
    auto a = servers->GetServer(0);
    const auto removed = servers->DeleteRestorable(0);
    a->SetHost(QStringLiteral("a2"));
    EXPECT_EQ(a->GetHost(), QStringLiteral("a2"));
    EXPECT_EQ(saved(*servers), "<opcclient><opc_da_server_list><server host=\"b\"/>"
                               "</opc_da_server_list></opcclient>");
    servers->Restore(removed);
    EXPECT_EQ(saved(*servers), "<opcclient><opc_da_server_list><server host=\"a2\"/>"
                               "<server host=\"b\"/></opc_da_server_list></opcclient>");
}

TEST_F(OpcRemovedServerTest, InsertCountsOnlyTheChildrenStillThere)
{
    auto servers = load(TwoServers)->GetOpc_da_server_list();
    servers->Delete(0);
    servers->Insert(1)->SetHost(QStringLiteral("c")); // after "b", the only child left
    servers->Insert(0)->SetHost(QStringLiteral("d"));
    EXPECT_THROW(servers->Insert(4), EXMLIndexError);
    EXPECT_EQ(saved(*servers), "<opcclient><opc_da_server_list><server host=\"d\"/>"
                               "<server host=\"b\"/><server host=\"c\"/>"
                               "</opc_da_server_list></opcclient>");
}

} // namespace
