/*
 * Checks the server list binding: which child nodes count as items, how indices behave, and what
 * additions, insertions, deletions and restores leave in the saved file. Each test loads a small
 * document through the fixture's list(), works on the binding, then compares the hosts read back
 * and often the exact bytes from saved(). Two ways of counting matter throughout: most calls count
 * only `server` items, while Insert counts every child node. The last test runs longer sequences
 * of deletions against a plain QStringList as the model.
 */
#include "Cp1251.h"
#include "TestFiles.h"
#include "opcclient/XMLErrors.h"

#include <algorithm>
#include <functional>
#include <vector>

namespace {

// Items are only the `server` children; the comment, the "Server" element and the whitespace are
// child nodes of the list but no items.
const QByteArray MixedList = "<opcclient>"
                             "<opc_da_server_list>\n"
                             "<server host=\"a\"/><!-- b follows --><Server host=\"X\"/>"
                             "<server host=\"b\"/>\n"
                             "<server host=\"c\"/>"
                             "</opc_da_server_list>"
                             "</opcclient>";

// Loads a document and keeps its root in FRoot for the length of the test. Calling list() again
// replaces FRoot, so tests that loop over cases start each one from a fresh document.
class OpcServerListTest : public TempFolderTest {
protected:
    std::shared_ptr<IXMLOpc_da_server_listType> list(const QByteArray &bytes = MixedList)
    {
        FRoot = load(bytes);
        return FRoot->GetOpc_da_server_list();
    }

    // Reads every host by index. GetHost adds an empty host attribute to a server that has none,
    // so calling this can change what is saved afterwards.
    static QStringList hosts(IXMLOpc_da_server_listType &list)
    {
        QStringList result;
        for (int i = 0; i < list.Count(); ++i)
            result << list.GetServer(i)->GetHost();
        return result;
    }

    std::shared_ptr<IXMLOpcclientType> FRoot;
};

TEST_F(OpcServerListTest, ItemsAreOnlyServerElementsInDocumentOrder)
{
    auto servers = list();
    EXPECT_EQ(servers->Count(), 3);
    EXPECT_EQ(hosts(*servers), QStringList({"a", "b", "c"}));
    // GetItem returns the general node type; the cast shows that the object behind it is a full
    // server binding.
    auto item = servers->GetItem(1);
    EXPECT_EQ(item->NodeName(), QStringLiteral("server"));
    auto asServer = std::dynamic_pointer_cast<IXMLServerType>(item);
    ASSERT_TRUE(asServer);
    EXPECT_EQ(asServer->GetHost(), QStringLiteral("b"));
}

TEST_F(OpcServerListTest, IndexOutsideTheListFails)
{
    auto servers = list();
    struct Case {
        const char *name;
        std::function<void()> call;
    };
    // The seven child nodes of MixedList are text, server a, comment, Server X, server b, text and
    // server c. The item calls stop at the 3 servers among them, so their first bad index is 3.
    const Case cases[] = {
        {"GetServer(-1)", [&] { servers->GetServer(-1); }},
        {"GetServer(Count)", [&] { servers->GetServer(3); }},
        {"GetItem(Count)", [&] { servers->GetItem(3); }},
        {"Delete(-1)", [&] { servers->Delete(-1); }},
        {"Delete(Count)", [&] { servers->Delete(3); }},
        // Insert counts the 7 child nodes, so 7 is valid and 8 is not.
        {"Insert(-1)", [&] { servers->Insert(-1); }},
        {"Insert(child nodes + 1)", [&] { servers->Insert(8); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(c.call(), EXMLIndexError);
    }
    // The failed calls must not have removed or added anything.
    EXPECT_EQ(servers->Count(), 3);
    try {
        servers->GetServer(5);
    } catch (const EXMLIndexError &error) {
        EXPECT_STREQ(error.what(), "List index out of bounds (5); the list has 3 entries");
    }
}

TEST_F(OpcServerListTest, DeleteRemovesOneItemAndKeepsTheOtherNodes)
{
    auto servers = list();
    // Only the element goes. The line break before it and the comment after it now stand side by
    // side in the saved text.
    servers->Delete(0);
    EXPECT_EQ(hosts(*servers), QStringList({"b", "c"}));
    EXPECT_EQ(saved(*servers), "<opcclient><opc_da_server_list>\n"
                               "<!-- b follows --><Server host=\"X\"/><server host=\"b\"/>\n"
                               "<server host=\"c\"/></opc_da_server_list></opcclient>");
}

TEST_F(OpcServerListTest, RemoveGivesTheIndexTheItemHad)
{
    auto servers = list();
    auto b = servers->GetServer(1);
    // The result is the index before the removal: b was item 1, and c has moved to that place by
    // the time the call returns.
    EXPECT_EQ(servers->Remove(b), 1);
    EXPECT_EQ(hosts(*servers), QStringList({"a", "c"}));
    // Not (or no longer) an item of this list: nothing is removed.
    EXPECT_EQ(servers->Remove(b), -1);
    // A binding that is no server, and a null pointer, give -1 as well instead of an exception.
    EXPECT_EQ(servers->Remove(FRoot), -1);
    EXPECT_EQ(servers->Remove(nullptr), -1);
    EXPECT_EQ(servers->Count(), 2);
}

TEST_F(OpcServerListTest, ClearRemovesEveryItemOnly)
{
    auto servers = list();
    // Three of the seven child nodes go; both line breaks, the comment and the "Server" element
    // stay in their order.
    servers->Clear();
    EXPECT_EQ(servers->Count(), 0);
    EXPECT_EQ(saved(*servers), "<opcclient><opc_da_server_list>\n"
                               "<!-- b follows --><Server host=\"X\"/>\n"
                               "</opc_da_server_list></opcclient>");
}

TEST_F(OpcServerListTest, AddAppendsAnEmptyServerAsLastChild)
{
    auto servers = list("<opcclient><opc_da_server_list><server host=\"a\"/>\n"
                        "</opc_da_server_list></opcclient>");
    // The new element goes behind the trailing line break, since that text is the last child. It
    // therefore stands directly before the closing tag.
    auto added = servers->Add();
    added->SetHost(QStringLiteral("new"));
    EXPECT_EQ(servers->Count(), 2);
    EXPECT_EQ(servers->GetServer(1)->GetHost(), QStringLiteral("new"));
    EXPECT_EQ(saved(*servers), "<opcclient><opc_da_server_list><server host=\"a\"/>\n"
                               "<server host=\"new\"/></opc_da_server_list></opcclient>");
}

// The servers' hosts as GetHost reads them: what IndexesOfHost must find without reading them so.
std::vector<int> IndexesByGetHost(IXMLOpc_da_server_listType &servers, const QString &host)
{
    std::vector<int> found;
    for (int i = 0; i < servers.Count(); ++i)
        if (servers.GetServer(i)->GetHost() == host)
            found.push_back(i);
    return found;
}

TEST_F(OpcServerListTest, IndexesOfHostFindWhatGetHostReads)
{
    // References, a line break in a value, a server without a host, twins, a non-item, and the
    // same in a code page whose bytes are not UTF-8.
    const QString entries =
        QStringLiteral("<opc_da_server_list>\n"
                       "<server host=\"a\"/><Server host=\"a\"/><server host=\"a&amp;b\"/>"
                       "<server host=\"a\r\nb\"/><server clsid=\"x\"/><server host=\"сервер\"/>"
                       "<server host=\"&#1089;ервер\"/><server host='a'/>\n"
                       "</opc_da_server_list>");
    const QByteArray documents[] = {
        "<opcclient>" + entries.toUtf8() + "</opcclient>",
        "<?xml version=\"1.0\" encoding=\"windows-1251\"?><opcclient>" + ToCp1251(entries) +
            "</opcclient>",
    };
    // A CR LF in an attribute value is read as one space, so "a b" matches and "a  b" must not.
    // The empty string must find the server without a host. A lone surrogate cannot occur in XML,
    // and the search has to answer with no match.
    const QString candidates[] = {QStringLiteral("a"),
                                  QStringLiteral("a&b"),
                                  QStringLiteral("a b"),
                                  QStringLiteral("a  b"),
                                  QString(),
                                  QStringLiteral("сервер"),
                                  QStringLiteral("b"),
                                  QString(QChar(0xD800))};
    for (const QByteArray &document : documents) {
        SCOPED_TRACE(document.left(60).toStdString());
        auto servers = list(document);
        // Edited, added and deleted entries count as they now stand.
        servers->GetServer(1)->SetHost(QStringLiteral("b"));
        servers->Add()->SetHost(QStringLiteral("сервер"));
        servers->Delete(0);
        // All searches run before the first GetHost. GetHost would add host="" to the server
        // without one, and the search would no longer be tested on a missing attribute.
        std::vector<std::vector<int>> found;
        for (const QString &host : candidates)
            found.push_back(servers->IndexesOfHost(host));
        for (size_t i = 0; i < std::size(candidates); ++i)
            EXPECT_EQ(found[i], IndexesByGetHost(*servers, candidates[i]))
                << candidates[i].toStdString();
        // All at once, one of them twice.
        QStringList all(std::begin(candidates), std::end(candidates));
        // One result is expected for each host asked, in the order asked, so the repeated "a" gets
        // its own copy of the answer.
        all.append(candidates[0]);
        std::vector<std::vector<int>> allFound = found;
        allFound.push_back(found[0]);
        EXPECT_EQ(servers->IndexesOfHosts(all), allFound);
    }
}

TEST_F(OpcServerListTest, InsertCountsEveryChildNode)
{
    // Child nodes: 0 text, 1 server a, 2 comment, 3 server b.
    const QByteArray bytes = "<opcclient><opc_da_server_list>\n<server host=\"a\"/><!--c-->"
                             "<server host=\"b\"/></opc_da_server_list></opcclient>";
    // hosts is the order of the items after the insertion, list the exact content between the
    // list's tags.
    struct Case {
        int index;
        QStringList hosts;
        QByteArray list;
    };
    // Indices 0 and 1 give the same hosts but place the new server before or after the line break.
    // Index 3 puts it between the comment and b, and 4, the number of child nodes, appends it.
    const Case cases[] = {
        {0,
         {"n", "a", "b"},
         "<server host=\"n\"/>\n<server host=\"a\"/><!--c--><server host=\"b\"/>"},
        {1,
         {"n", "a", "b"},
         "\n<server host=\"n\"/><server host=\"a\"/><!--c--><server host=\"b\"/>"},
        {3,
         {"a", "n", "b"},
         "\n<server host=\"a\"/><!--c--><server host=\"n\"/><server host=\"b\"/>"},
        {4,
         {"a", "b", "n"},
         "\n<server host=\"a\"/><!--c--><server host=\"b\"/><server host=\"n\"/>"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.index);
        auto servers = list(bytes);
        servers->Insert(c.index)->SetHost(QStringLiteral("n"));
        EXPECT_EQ(hosts(*servers), c.hosts);
        EXPECT_EQ(saved(*servers),
                  "<opcclient><opc_da_server_list>" + c.list + "</opc_da_server_list></opcclient>");
    }
}

TEST_F(OpcServerListTest, MissingListIsAddedAsLastChildOfTheRoot)
{
    // Asking for the list is enough to create it: nothing is written to it before the save, yet
    // the element is in the file.
    auto servers = list("<opcclient OnlineTimeout=\"5\">\n  <other/>\n</opcclient>\n");
    EXPECT_EQ(servers->Count(), 0);
    // Inserted after its neighbour, on a line of its own with the same indentation.
    EXPECT_EQ(saved(*servers), "<opcclient OnlineTimeout=\"5\">\n  <other/>\n"
                               "  <opc_da_server_list/>\n</opcclient>\n");
}

TEST_F(OpcServerListTest, FirstListInDocumentOrderIsTheOneBound)
{
    // The second list is neither merged in nor used instead; its server does not appear among the
    // items.
    auto servers = list("<opcclient><opc_da_server_list><server host=\"first\"/>"
                        "</opc_da_server_list><opc_da_server_list><server host=\"second\"/>"
                        "</opc_da_server_list></opcclient>");
    EXPECT_EQ(hosts(*servers), QStringList({"first"}));
}

TEST_F(OpcServerListTest, BindingOfADeletedServerStaysUsableButOutOfTheFile)
{
    auto servers = list();
    // The binding is taken before the deletion, since afterwards index 0 names another server.
    auto a = servers->GetServer(0);
    servers->Delete(0);
    a->SetHost(QStringLiteral("detached"));
    EXPECT_EQ(a->GetHost(), QStringLiteral("detached"));
    EXPECT_FALSE(saved(*servers).contains("detached"));
}

TEST_F(OpcServerListTest, DeletionsInAnyOrderKeepEveryIndexAndUndoInReverse)
{
    // The deleted places gather in one gap that moves from deletion to deletion: each order must
    // leave the same items as a plain list would, every index naming the right one, and the
    // restorable deletions put back in reverse must give the file as it was.
    QByteArray file = "<opcclient><opc_da_server_list>";
    // Twelve servers, each followed by a comment with its number, so a server restored to the
    // wrong side of a comment shows up in the saved text.
    QStringList all;
    for (int i = 0; i < 12; ++i) {
        all << QString::number(i);
        file += "<server host=\"" + QByteArray::number(i) + "\"/><!-- " + QByteArray::number(i) +
                " -->";
    }
    file += "</opc_da_server_list></opcclient>";
    // Indices as each deletion sees the list; -1 - i removes the binding of item i by Remove.
    const struct {
        const char *Name;
        // Shifting by one keeps item 0 apart from a plain index 0. For example -1 - 3 is -4, which
        // is turned back into -1 - (-4) = 3.
        std::vector<int> Steps;
    } orders[] = {
        {"from the last down", {11, 9, 7, 5, 3, 1}},
        {"from the first up", {0, 0, 2, 3, 4}},
        {"back and forth", {5, 1, 8, 0, 6, 2, 2}},
        {"removed by binding between", {10, -1 - 3, 2, -1 - 7, 0}},
        {"everything", {3, 3, 3, 0, 7, 0, 5, 0, 0, 1, 1, 0}},
    };
    for (const auto &order : orders) {
        SCOPED_TRACE(order.Name);
        auto servers = list(file);
        // The plain list goes through the same removals. In "back and forth" the steps take out
        // items 5, 1, 10, 0, 9, 4 and 6 and leave 2, 3, 7, 8 and 11.
        QStringList expected = all;
        std::vector<std::shared_ptr<IXMLRemovedItem>> removed;
        for (const int step : order.Steps) {
            if (step >= 0) {
                removed.push_back(servers->DeleteRestorable(step));
                expected.removeAt(step);
            } else {
                const int index = -1 - step;
                EXPECT_EQ(servers->Remove(servers->GetServer(index)), index);
                expected.removeAt(index);
            }
            // Compared after every step, and stopped at the first difference, because later
            // indices would then name other items.
            ASSERT_EQ(hosts(*servers), expected);
        }
        // Such an order is recognised by the step -4 alone, so another order with removals by
        // binding has to contain that step to be skipped here.
        if (std::find(order.Steps.begin(), order.Steps.end(), -1 - 3) != order.Steps.end())
            continue; // a removal by binding has no undo
        // In reverse, each restore meets the list as its own deletion left it, so the recorded
        // place fits again.
        for (auto it = removed.rbegin(); it != removed.rend(); ++it)
            servers->Restore(*it);
        EXPECT_EQ(hosts(*servers), all);
        EXPECT_EQ(saved(*servers), file);
    }
}

} // namespace
