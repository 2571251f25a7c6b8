#include "model/DeviceTree.h"
#include "model/DevicePaths.h"
#include "model/MapDocument.h"

#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// The tree as text: each node, its children in braces.
QString Dump(const TDeviceNode *first)
{
    QStringList parts;
    for (const TDeviceNode *node = first; node; node = node->NextSibling()) {
        QString part = node->Text().isEmpty() ? QStringLiteral("''") : node->Text();
        if (node->FirstChild())
            part += "{" + Dump(node->FirstChild()) + "}";
        parts.append(part);
    }
    return parts.join(',');
}

QString Dump(const TDeviceTree &tree)
{
    return Dump(tree.FirstNode());
}

QString Name(const TDeviceNode *node)
{
    return node ? node->Text() : QStringLiteral("none");
}

class TRecordingObserver : public IDeviceTreeObserver {
public:
    QStringList Calls;
    void BeforeInsert(TDeviceNode *parent, int row) override
    {
        Calls << QString("BeforeInsert %1 %2").arg(Name(parent)).arg(row);
    }
    void AfterInsert() override { Calls << "AfterInsert"; }
    void BeforeRemove(TDeviceNode *parent, int row) override
    {
        Calls << QString("BeforeRemove %1 %2").arg(Name(parent)).arg(row);
    }
    void AfterRemove() override { Calls << "AfterRemove"; }
    void BeforeMove(TDeviceNode *sourceParent, int sourceRow, TDeviceNode *destParent,
                    int destRow) override
    {
        Calls << QString("BeforeMove %1 %2 %3 %4")
                     .arg(Name(sourceParent))
                     .arg(sourceRow)
                     .arg(Name(destParent))
                     .arg(destRow);
    }
    void AfterMove() override { Calls << "AfterMove"; }
    void TextChanged(TDeviceNode *node) override { Calls << "TextChanged " + node->Text(); }
    void BeforeReset() override { Calls << "BeforeReset"; }
    void AfterReset() override { Calls << "AfterReset"; }
};

TEST(BuildDeviceTree, OneLevelPerElementSharingLeadingNodes)
{
    struct Case {
        QStringList paths;
        QString tree;
    } cases[] = {
        {{"DA~[srv1{...}]~Pult1~Line2", "DA~[srv1{...}]~Pult1~Line3"},
         "DA{[srv1{...}]{Pult1{Line2,Line3}}}"},
        {{"DA~[s{...}]~A~B"}, "DA{[s{...}]{A{B}}}"},
        {{"DA~[s{...}]~Dev~Sub1", "DA~[s{...}]~DEV~Sub2"}, "DA{[s{...}]{Dev{Sub1},DEV{Sub2}}}"},
        {{"A~~B"}, "A{''{B}}"},
        {{"A~"}, "A"},
        {{"~A"}, "''{A}"},
        {{""}, ""},
        {{"DA~[s]", "OPC~[t]~D", "DA~[s]~D"}, "DA{[s]{D}},OPC{[t]{D}}"},
        {{}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.paths.join(" | ").toStdString());
        TDeviceTree tree;
        BuildDeviceTree(tree, c.paths);
        EXPECT_EQ(Dump(tree), c.tree);
    }
}

TEST(BuildDeviceTree, FromAMapTheTreeOfItsPathsInOneReset)
{
    struct Case {
        QStringList lines;
        QString tree;
        QStringList calls;
    } cases[] = {
        {{"<Tag>DA.[s{x}].B.Sub.V</Tag>", "|Tag|:|DA.[s{y}].A.V|", "<Tag>DA.[t{x}].A.V</Tag>",
          "<Tag>DA.[s{x}].b.Sub2.V</Tag>", "<Tag>DA.[s{x}].B.Sub.W</Tag>", "no tag"},
         "DA{[s{...}]{A,B{Sub},b{Sub2}},[t{...}]{A}}",
         {"BeforeReset", "AfterReset"}},
        {{"no tag", "", "<Tag>DA.</Tag>"}, "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.tree.toStdString());
        TMapDocument map;
        map.SetText(c.lines.join("\r\n"));
        TDeviceTree tree;
        TRecordingObserver observer;
        tree.SetObserver(&observer);
        BuildDeviceTree(tree, map);
        EXPECT_EQ(Dump(tree), c.tree);
        EXPECT_EQ(observer.Calls, c.calls);
        // The same tree as from the list of the map's paths.
        TDeviceTree fromList;
        BuildDeviceTree(fromList, CollectDevicePaths(map));
        EXPECT_EQ(Dump(fromList), c.tree);
    }
}

TEST(BuildDeviceTree, DeepPathsShareTheirNodesBelowTheLevelsRemembered)
{
    // The build takes a shared leading element from the path before without a lookup, down to a
    // fixed depth; below it, elements are looked up. Either way the tree is the one that adding
    // each path on its own gives.
    const QString deep = QStringLiteral("a~").repeated(40);
    const QStringList paths = {deep + "x", deep + "y", deep + "x~z", "a~b", deep + "y"};
    TDeviceTree built, reference;
    BuildDeviceTree(built, paths);
    for (const QString &path : paths)
        AddDevicePath(reference, nullptr, path);
    EXPECT_EQ(Dump(built), Dump(reference));
    EXPECT_EQ(built.Count(), 40 + 2 + 1 + 1);
}

TEST(BuildDeviceTree, ExtendsNodesAlreadyInTheTree)
{
    TDeviceTree tree;
    TDeviceNode *da = tree.AddChild(nullptr, u"DA");
    tree.AddChild(da, u"[s{...}]");
    BuildDeviceTree(tree, {"DA~[s{...}]~Dev", "DA~[t{...}]~Dev"});
    EXPECT_EQ(Dump(tree), "DA{[s{...}]{Dev},[t{...}]{Dev}}");
    EXPECT_EQ(tree.Count(), 5);
    EXPECT_EQ(tree.FirstNode()->Child(1)->Child(0)->Level(), 2);
}

TEST(FindChildNode, CacheGivesTheNodeTheWalkGives)
{
    TDeviceTree tree;
    TDeviceNode *da = tree.AddChild(nullptr, u"DA");
    TDeviceNode *first = tree.AddChild(da, u"X");
    tree.AddChild(da, u"X"); // a second node with the same text is never found
    TChildLookupCache cache;
    EXPECT_EQ(FindChildNode(tree, da, "X", &cache), first);
    EXPECT_EQ(FindChildNode(tree, da, "X", &cache), first);
    EXPECT_EQ(FindChildNode(tree, da, "x", &cache), nullptr);
    EXPECT_EQ(FindChildNode(tree, nullptr, "DA", &cache), da);
    // A node added after a failed lookup is found by a later walk.
    TDeviceNode *added = tree.AddChild(da, u"Y");
    EXPECT_EQ(FindChildNode(tree, da, "Y", &cache), added);
    EXPECT_EQ(FindChildNode(tree, da, "Y"), added);
}

TEST(TDeviceTree, AnnouncesEachChangeWithItsRows)
{
    TDeviceTree tree;
    TRecordingObserver observer;
    tree.SetObserver(&observer);
    TDeviceNode *da = tree.AddChild(nullptr, u"DA");
    TDeviceNode *s1 = tree.AddChild(da, u"S1");
    TDeviceNode *s2 = tree.AddChild(da, u"S2");
    TDeviceNode *d1 = tree.AddChild(s1, u"D1");
    tree.AddChild(s1, u"D2");
    tree.MoveTo(d1, s2);
    tree.SetText(d1, "D1x");
    tree.Delete(s1);
    tree.MoveTo(s2, s2->FirstChild()); // into its own subtree: refused silently
    tree.Clear();
    EXPECT_EQ(observer.Calls,
              QStringList({"BeforeInsert none 0", "AfterInsert", "BeforeInsert DA 0", "AfterInsert",
                           "BeforeInsert DA 1", "AfterInsert", "BeforeInsert S1 0", "AfterInsert",
                           "BeforeInsert S1 1", "AfterInsert", "BeforeMove S1 0 S2 0", "AfterMove",
                           "TextChanged D1x", "BeforeRemove DA 0", "AfterRemove", "BeforeReset",
                           "AfterReset"}));
    EXPECT_EQ(tree.Count(), 0);
    EXPECT_EQ(tree.FirstNode(), nullptr);
}

TEST(TDeviceTree, MoveWithinTheSameParentAndCounts)
{
    TDeviceTree tree;
    TDeviceNode *da = tree.AddChild(nullptr, u"DA");
    TDeviceNode *a = tree.AddChild(da, u"A");
    tree.AddChild(a, u"A1");
    tree.AddChild(da, u"B");
    TRecordingObserver observer;
    tree.SetObserver(&observer);
    tree.MoveTo(a, da);
    tree.MoveTo(a, da); // already last: nothing to announce
    EXPECT_EQ(observer.Calls, QStringList({"BeforeMove DA 0 DA 2", "AfterMove"}));
    EXPECT_EQ(Dump(tree), "DA{B,A{A1}}");
    EXPECT_EQ(a->Row(), 1);
    EXPECT_EQ(a->Parent(), da);
    EXPECT_EQ(da->Parent(), nullptr);
    tree.Delete(a);
    EXPECT_EQ(tree.Count(), 2);
}

TEST(TDeviceTree, BatchesAreOneResetAndNest)
{
    TDeviceTree tree;
    TRecordingObserver observer;
    tree.SetObserver(&observer);
    BuildDeviceTree(tree, {"DA~[s]~A", "DA~[s]~B"});
    EXPECT_EQ(observer.Calls, QStringList({"BeforeReset", "AfterReset"}));
    observer.Calls.clear();
    tree.BeginUpdate();
    tree.Clear();
    tree.AddChild(nullptr, u"X");
    tree.EndUpdate();
    EXPECT_EQ(observer.Calls, QStringList({"BeforeReset", "AfterReset"}));
    EXPECT_EQ(Dump(tree), "X");
}

TEST(FindChildNode, IndexOfManyChildrenFollowsEveryChange)
{
    // Enough children for the index; each text twice, so the first of two namesakes must win.
    TDeviceTree tree;
    TDeviceNode *server = tree.AddChild(tree.AddChild(nullptr, u"DA"), u"S");
    TDeviceNode *other = tree.AddChild(tree.FirstNode(), u"T");
    std::vector<TDeviceNode *> first;
    for (int i = 0; i < 50; ++i)
        first.push_back(tree.AddChild(server, QString::number(i)));
    for (int i = 0; i < 50; ++i)
        tree.AddChild(server, QString::number(i));
    EXPECT_EQ(FindChildNode(tree, server, "7"), first[7]);
    EXPECT_EQ(FindChildNode(tree, server, "x"), nullptr);

    TDeviceNode *added = tree.AddChild(server, u"x"); // after the index was built
    EXPECT_EQ(FindChildNode(tree, server, "x"), added);
    EXPECT_EQ(added->Row(), 100);

    tree.Delete(first[7]); // the namesake further down takes its place
    EXPECT_EQ(FindChildNode(tree, server, "7")->Row(), 56);
    EXPECT_EQ(first[8]->Row(), 7);

    tree.SetText(first[3], "y");
    EXPECT_EQ(FindChildNode(tree, server, "y"), first[3]);
    EXPECT_EQ(FindChildNode(tree, server, "3")->Row(), 52);

    tree.MoveTo(first[4], other);
    EXPECT_EQ(FindChildNode(tree, other, "4"), first[4]);
    EXPECT_EQ(FindChildNode(tree, server, "4")->Row(), 52);
    EXPECT_EQ(first[4]->Parent(), other);
    EXPECT_EQ(first[4]->Row(), 0);
    for (int row = 0; row < server->ChildCount(); ++row)
        ASSERT_EQ(server->Child(row)->Row(), row);
}

// A script renames thousands of one server's devices: the index follows each rename rather than
// being rebuilt, so a lookup after any of them finds every text where a search of the children
// would, old texts no longer, and swaps through a spare name.
TEST(FindChildNode, IndexFollowsRenamesOfChildrenWithTextsOfTheirOwn)
{
    TDeviceTree tree;
    TDeviceNode *server = tree.AddChild(tree.AddChild(nullptr, u"DA"), u"S");
    std::vector<TDeviceNode *> children;
    for (int i = 0; i < 300; ++i)
        children.push_back(tree.AddChild(server, QString::number(i)));
    const auto bySearch = [&](const QString &text) -> TDeviceNode * {
        for (TDeviceNode *child : children)
            if (child->Text() == text)
                return child;
        return nullptr;
    };
    QRandomGenerator random(7);
    for (int step = 0; step < 3000; ++step) {
        TDeviceNode *node = children[random.bounded(300u)];
        const QString old = node->Text();
        const QString text = QString::number(random.bounded(600u));
        if (bySearch(text))
            continue; // renames never give two children one text
        tree.SetText(node, text);
        ASSERT_EQ(FindChildNode(tree, server, text), node) << step;
        ASSERT_EQ(FindChildNode(tree, server, old), nullptr) << step;
    }
    for (int i = 0; i < 600; ++i)
        ASSERT_EQ(FindChildNode(tree, server, QString::number(i)), bySearch(QString::number(i)));
}

// A script moves thousands of devices between servers: each server's index follows every child
// taken away and every child appended, so that a lookup finds every text where a search of the
// children would, at the row the child now has.
TEST(FindChildNode, IndexFollowsChildrenMovedAway)
{
    TDeviceTree tree;
    TDeviceNode *protocol = tree.AddChild(nullptr, u"DA");
    const std::vector<TDeviceNode *> servers = {tree.AddChild(protocol, u"S1"),
                                                tree.AddChild(protocol, u"S2"),
                                                tree.AddChild(protocol, u"S3")};
    for (int i = 0; i < 300; ++i)
        tree.AddChild(servers[size_t(i % 3)], QString::number(i));
    QRandomGenerator random(11);
    for (int step = 0; step < 2000; ++step) {
        TDeviceNode *from = servers[random.bounded(3u)];
        TDeviceNode *to = servers[random.bounded(3u)];
        if (from == to || from->ChildCount() == 0)
            continue;
        TDeviceNode *node = from->Child(int(random.bounded(quint32(from->ChildCount()))));
        tree.MoveTo(node, to);
        ASSERT_EQ(FindChildNode(tree, to, node->Text()), node) << step;
        ASSERT_EQ(FindChildNode(tree, from, node->Text()), nullptr) << step;
        if (from->ChildCount() > 0) {
            TDeviceNode *stayed = from->Child(int(random.bounded(quint32(from->ChildCount()))));
            ASSERT_EQ(FindChildNode(tree, from, stayed->Text()), stayed) << step;
        }
    }
    for (TDeviceNode *server : servers) {
        for (int row = 0; row < server->ChildCount(); ++row) {
            ASSERT_EQ(server->Child(row)->Row(), row);
            ASSERT_EQ(FindChildNode(tree, server, server->Child(row)->Text()), server->Child(row));
        }
    }
}

// Rows are worked out from the numbers children carry, which a removal leaves as they are: every
// kind of change, in any order, leaves each child at the row a plain list of the children gives
// it, and a lookup finds the child a search of that list finds.
TEST(TDeviceTree, RowsAndLookupsFollowEveryKindOfChange)
{
    TDeviceTree tree;
    TDeviceNode *protocol = tree.AddChild(nullptr, u"DA");
    const std::vector<TDeviceNode *> servers = {tree.AddChild(protocol, u"S1"),
                                                tree.AddChild(protocol, u"S2")};
    std::vector<std::vector<TDeviceNode *>> lists(2);
    int named = 0;
    const auto add = [&](std::size_t server) {
        lists[server].push_back(tree.AddChild(servers[server], QString::number(named++)));
    };
    for (int i = 0; i < 400; ++i)
        add(std::size_t(i % 2));
    QRandomGenerator random(5);
    for (int step = 0; step < 4000; ++step) {
        const std::size_t from = random.bounded(2u);
        const std::size_t to = random.bounded(2u);
        std::vector<TDeviceNode *> &source = lists[from];
        if (source.size() < 2) {
            add(from);
            continue;
        }
        const int row = int(random.bounded(quint32(source.size())));
        TDeviceNode *node = source[std::size_t(row)];
        // Spells without a child put among others, where the taken numbers pile up, and spells
        // with them, where the children are numbered afresh again and again.
        switch (random.bounded(step % 1000 < 600 ? 4u : 6u)) {
        case 0: // moved to the end of a server
            if (from == to && std::size_t(row) + 1 == source.size())
                break;
            source.erase(source.begin() + row);
            tree.MoveTo(node, servers[to]);
            lists[to].push_back(node);
            break;
        case 1:
            source.erase(source.begin() + row);
            tree.Delete(node);
            break;
        case 2:
            tree.SetText(node, QString::number(named++));
            break;
        case 3:
            add(to);
            break;
        case 4: { // moved to a row
            source.erase(source.begin() + row);
            const int at = int(random.bounded(quint32(lists[to].size() + 1)));
            tree.MoveTo(node, servers[to], at);
            lists[to].insert(lists[to].begin() + at, node);
            break;
        }
        default: { // taken and put back elsewhere, as an undo does
            source.erase(source.begin() + row);
            std::unique_ptr<TDeviceNode> taken = tree.Take(node);
            const int at = int(random.bounded(quint32(lists[to].size() + 1)));
            tree.Insert(servers[to], at, std::move(taken));
            lists[to].insert(lists[to].begin() + at, node);
            break;
        }
        }
        for (std::size_t server = 0; server < 2; ++server) {
            ASSERT_EQ(servers[server]->ChildCount(), int(lists[server].size())) << step;
            for (std::size_t i = 0; i < lists[server].size(); ++i) {
                ASSERT_EQ(servers[server]->Child(int(i)), lists[server][i]) << step;
                ASSERT_EQ(lists[server][i]->Row(), int(i)) << step;
            }
            const TDeviceNode *sought =
                lists[server][random.bounded(quint32(lists[server].size()))];
            ASSERT_EQ(FindChildNode(tree, servers[server], sought->Text()), sought) << step;
            ASSERT_EQ(FindChildNode(tree, servers[server], QString::number(named)), nullptr);
        }
    }
}

TEST(BuildDeviceTree, TagLineOfTenMillionElementsIsBuiltWalkedAndFreed)
{
    // One element per level: any recursion over the tree would run out of stack long before
    // the bottom.
    constexpr qsizetype Elements = 10'000'000;
    QString line = QStringLiteral("<Tag>DA.[s{6C1F4A97-3E05-4D9B-B2C3-91A7F0D5E26B}].");
    line.reserve(line.size() + 2 * Elements + 16);
    for (qsizetype i = 0; i < Elements; ++i)
        line.append(u"a.");
    line.append(u"V</Tag>");
    auto tree = std::make_unique<TDeviceTree>();
    {
        TMapDocument map;
        map.SetText(line);
        line.clear();
        line.squeeze();
        BuildDeviceTree(*tree, CollectDevicePaths(map));
    }
    EXPECT_EQ(tree->Count(), Elements + 2);
    qsizetype depth = 0;
    const TDeviceNode *deepest = tree->FirstNode();
    for (; deepest->FirstChild(); deepest = deepest->FirstChild())
        ++depth;
    EXPECT_EQ(depth, Elements + 1);
    EXPECT_EQ(deepest->Text(), "a");
    // A subtree deleted from the middle, then the rest with the tree.
    TDeviceNode *middle = tree->FirstNode();
    for (qsizetype i = 0; i < Elements / 2; ++i)
        middle = middle->FirstChild();
    tree->Delete(middle);
    EXPECT_EQ(tree->Count(), Elements / 2);
    tree.reset();
}

} // namespace
