#include "WorkflowFixture.h"

#include "workflows/DeviceRenameBatch.h"

#include <QRandomGenerator>
#include <functional>

namespace {

// Every node's texts from the root, in the tree's own order.
QStringList OrderedTree(const TDeviceTree &tree)
{
    QStringList lines;
    std::function<void(const TDeviceNode *, const QString &)> walk = [&](const TDeviceNode *node,
                                                                         const QString &path) {
        const QString here = path + u'/' + node->Text();
        lines.append(here);
        for (int row = 0; row < node->ChildCount(); ++row)
            walk(node->Child(row), here);
    };
    for (int i = 0; i < tree.TopLevelCount(); ++i)
        walk(tree.TopLevel(i), {});
    return lines;
}

// The texts from the first top-level node down to the node, as NodeAt takes them.
QStringList TextsTo(const TDeviceNode *node)
{
    QStringList texts;
    for (; node->Parent(); node = node->Parent())
        texts.prepend(node->Text());
    return texts;
}

void CollectDevices(TDeviceNode *node, std::vector<TDeviceNode *> &devices)
{
    if (node->Level() >= 2)
        devices.push_back(node);
    for (int row = 0; row < node->ChildCount(); ++row)
        CollectDevices(node->Child(row), devices);
}

void ExpectSameEdits(const std::vector<std::unique_ptr<TEdit>> &together,
                     const std::vector<std::unique_ptr<TEdit>> &alone)
{
    ASSERT_EQ(together.size(), alone.size());
    for (size_t e = 0; e < alone.size(); ++e) {
        SCOPED_TRACE("edit " + std::to_string(e));
        EXPECT_EQ(together[e]->LogEntries, alone[e]->LogEntries);
        EXPECT_EQ(together[e]->LoggedLines, alone[e]->LoggedLines);
        EXPECT_EQ(together[e]->ChangedMapLines(), alone[e]->ChangedMapLines());
        const std::vector<TMapReplacement> &a = together[e]->MapChanges();
        const std::vector<TMapReplacement> &b = alone[e]->MapChanges();
        ASSERT_EQ(a.size(), b.size());
        for (size_t r = 0; r < a.size(); ++r) {
            EXPECT_EQ(a[r].OldPattern, b[r].OldPattern);
            EXPECT_EQ(a[r].NewPattern, b[r].NewPattern);
            EXPECT_EQ(a[r].Positions, b[r].Positions);
            EXPECT_EQ(a[r].ChangedLines, b[r].ChangedLines);
        }
    }
}

// Two sessions on one map: in State the renames are made together through the batch (and alone
// where the batch does not take them, as maptags-cli does), in Alone one after another by
// RunRename. Both must end the same in every respect.
class DeviceRenameBatchTest : public WorkflowTest {
protected:
    void LoadBoth(const QStringList &lines)
    {
        WriteMap(lines);
        // The servers the map names, so that the load asks nothing.
        QStringList hosts;
        for (const QString &host : {QStringLiteral("S1"), QStringLiteral("S2")}) {
            if (lines.join(u' ').contains(QStringLiteral("DA.[") + host + u'{'))
                hosts.append(QStringLiteral("host=\"%1\"").arg(host));
        }
        WriteConfig(hosts);
        Load();
        AloneWindow.BoxText = Window.BoxText;
        RunLoad(Alone, AloneWindow);
        Original = State.Map.Bytes().toByteArray();
    }

    // The rename of the node at texts to answer (what the user types), in both sessions.
    void Rename(const QStringList &texts, const QString &answer)
    {
        TDeviceNode *alone = NodeAt(Alone.Tree, texts);
        TDeviceNode *together = NodeAt(State.Tree, texts);
        ASSERT_NE(alone, nullptr);
        ASSERT_NE(together, nullptr);
        AloneWindow.Inputs = {answer};
        AloneWindow.Answers = {TMsgResult::OK};
        if (auto edit = RunRename(Alone, AloneWindow, alone))
            AloneEdits.push_back(std::move(edit));
        AloneWindow.Answers.clear();

        QString name = answer;
        name.replace(u'.', u'_');
        if (answer != together->Text() && Batch.Add(together, name)) {
            ++Taken;
            return;
        }
        if (!ApplyBatch())
            return;
        Window.Inputs = {answer};
        Window.Answers = {TMsgResult::OK};
        if (auto edit = RunRename(State, Window, together))
            Edits.push_back(std::move(edit));
        Window.Answers.clear();
    }

    bool ApplyBatch()
    {
        if (Batch.IsEmpty())
            return true;
        TDeviceRenameBatch::TResult result = Batch.Apply();
        for (auto &edit : result.Edits)
            Edits.push_back(std::move(edit));
        return result.Failed < 0;
    }

    void ExpectSameSessions()
    {
        ApplyBatch();
        EXPECT_TRUE(State.Map.Bytes() == Alone.Map.Bytes())
            << State.Map.Text().toStdString() << "\n----\n"
            << Alone.Map.Text().toStdString();
        EXPECT_EQ(OrderedTree(State.Tree), OrderedTree(Alone.Tree));
        EXPECT_EQ(Window.Log, AloneWindow.Log);
        EXPECT_EQ(Window.Statuses, AloneWindow.Statuses);
        EXPECT_EQ(Window.Boxes, AloneWindow.Boxes);
        EXPECT_EQ(State.UnsavedLogLines, Alone.UnsavedLogLines);
        EXPECT_EQ(State.MapChanged, Alone.MapChanged);
        EXPECT_EQ(State.ConfigChanged, Alone.ConfigChanged);
        ExpectSameEdits(Edits, AloneEdits);

        // What each edit recorded takes the map back and forward again.
        for (auto edit = Edits.rbegin(); edit != Edits.rend(); ++edit)
            RunUndo(State, Window, **edit);
        EXPECT_TRUE(State.Map.Bytes() == QByteArrayView(Original));
        EXPECT_FALSE(State.MapChanged);
        for (auto &edit : Edits)
            RunRedo(State, Window, *edit);
        EXPECT_TRUE(State.Map.Bytes() == Alone.Map.Bytes());
        EXPECT_EQ(OrderedTree(State.Tree), OrderedTree(Alone.Tree));
    }

    TEditingState Alone;
    TFakeWindow AloneWindow;
    TDeviceRenameBatch Batch{State, Window};
    std::vector<std::unique_ptr<TEdit>> Edits, AloneEdits;
    QByteArray Original;
    int Taken = 0; // renames the batch took
};

QString Tag(const QString &server, const QString &id, const QString &path)
{
    return QStringLiteral("|Tag|:|DA.[%1%2].%3|").arg(server, id, path);
}

TEST_F(DeviceRenameBatchTest, RenamesTakenTogetherWriteTheBytesAndLogOfRenamesOneByOne)
{
    LoadBoth({Tag("S1", Id, "D1.State"), Tag("S1", OtherId, "D1.Alarm"), Tag("S1", Id, "D10.State"),
              Tag("S1", Id, "D1.Sub.Value"),
              Tag("S1", Id, QStringLiteral("Пульт.State")) + u' ' + Tag("S2", Id, "D1.State"),
              QStringLiteral("note xDA.[S1") + Id + QStringLiteral("].D1.y and DA.[S1") + Id +
                  QStringLiteral("].D1"),
              Tag("S2", Id, "D2.State")});
    const QString s1 = QStringLiteral("[S1{...}]"), s2 = QStringLiteral("[S2{...}]");
    Rename({s1, "D1"}, QStringLiteral("Насос1")); // two class identifiers, a sub-device
    Rename({s1, "D10"}, QStringLiteral("D1"));    // the name D1 just left
    Rename({s2, "D1"}, QStringLiteral("Line.2")); // a dot becomes "_"
    Rename({s2, "D2"}, QStringLiteral("D3"));     // shorter, longer and equal lengths
    Rename({s1, QStringLiteral("Пульт")}, QStringLiteral("П"));
    EXPECT_EQ(Taken, 5);
    ASSERT_TRUE(ApplyBatch());

    EXPECT_EQ(Window.Log,
              QStringList({QStringLiteral("1. DA.[S1{...}].D1. --> DA.[S1{...}].Насос1."),
                           QStringLiteral("2. DA.[S1{...}].D10. --> DA.[S1{...}].D1."),
                           QStringLiteral("3. DA.[S2{...}].D1. --> DA.[S2{...}].Line_2."),
                           QStringLiteral("4. DA.[S2{...}].D2. --> DA.[S2{...}].D3."),
                           QStringLiteral("5. DA.[S1{...}].Пульт. --> DA.[S1{...}].П.")}));
    EXPECT_EQ(Window.Statuses, QStringList({QStringLiteral("Изменено строк карты: 4"),
                                            QStringLiteral("Изменено строк карты: 1"),
                                            QStringLiteral("Изменено строк карты: 1"),
                                            QStringLiteral("Изменено строк карты: 1"),
                                            QStringLiteral("Изменено строк карты: 1")}));
    EXPECT_EQ(State.Map.Text(),
              QStringList(
                  {Tag("S1", Id, QStringLiteral("Насос1.State")),
                   Tag("S1", OtherId, QStringLiteral("Насос1.Alarm")), Tag("S1", Id, "D1.State"),
                   Tag("S1", Id, QStringLiteral("Насос1.Sub.Value")),
                   Tag("S1", Id, QStringLiteral("П.State")) + u' ' + Tag("S2", Id, "Line_2.State"),
                   QStringLiteral("note xDA.[S1") + Id + QStringLiteral("].Насос1.y and DA.[S1") +
                       Id + QStringLiteral("].D1"),
                   Tag("S2", Id, "D3.State")})
                      .join(QStringLiteral("\r\n")) +
                  QStringLiteral("\r\n"));
    ExpectSameSessions();
}

// What the batch must leave to RunRename: the same node twice, a node below or above one it
// holds, a name ending in "DA", a refused name. The renames around them still come out the same.
TEST_F(DeviceRenameBatchTest, RenamesTheBatchCannotTakeAreMadeAloneInTurn)
{
    LoadBoth({Tag("S1", Id, "D1.Sub.Value"), Tag("S1", Id, "D2.Sub.Value"),
              Tag("S1", Id, "D3.State"), Tag("S1", Id, "D4.State")});
    const QString s1 = QStringLiteral("[S1{...}]");
    Rename({s1, "D1"}, QStringLiteral("A"));
    Rename({s1, "A"}, QStringLiteral("B")); // the same node again
    Rename({s1, "D2"}, QStringLiteral("C"));
    Rename({s1, "C", "Sub"}, QStringLiteral("Sub2")); // below a node the batch holds
    Rename({s1, "B", "Sub"}, QStringLiteral("S3"));
    Rename({s1, "B"}, QStringLiteral("E"));        // above one
    Rename({s1, "D3"}, QStringLiteral("КотелDA")); // would end in the start of a reference
    Rename({s1, "D4"}, QStringLiteral("КотелDA")); // a sibling's name: refused
    Rename({s1, "D4"}, QStringLiteral("D4"));      // no change
    Rename({s1, "D4"}, QStringLiteral("F"));
    EXPECT_EQ(Taken, 4);
    ExpectSameSessions();
    EXPECT_EQ(Window.Boxes.size(), 1u);
}

// A node whose references the map lost behind the tree's back: the rename fails as RunRename's
// does, with those before it made and those after it taken back.
TEST_F(DeviceRenameBatchTest, ARenameWithNoReferenceFailsAndLeavesTheRestUnmade)
{
    LoadBoth({Tag("S1", Id, "D1.State"), Tag("S1", Id, "D2.State"), Tag("S1", Id, "D3.State")});
    const QString gone = QStringLiteral("DA.[S1") + Id + QStringLiteral("].D2.");
    State.Map.ReplaceAll(gone, QStringLiteral("gone."));
    Alone.Map.ReplaceAll(gone, QStringLiteral("gone."));
    Original = State.Map.Bytes().toByteArray();
    const QString s1 = QStringLiteral("[S1{...}]");
    ASSERT_TRUE(Batch.Add(NodeAt(State.Tree, {s1, "D1"}), QStringLiteral("X")));
    ASSERT_TRUE(Batch.Add(NodeAt(State.Tree, {s1, "D2"}), QStringLiteral("Y")));
    ASSERT_TRUE(Batch.Add(NodeAt(State.Tree, {s1, "D3"}), QStringLiteral("Z")));
    Window.Answers = {TMsgResult::OK};
    TDeviceRenameBatch::TResult result = Batch.Apply();
    EXPECT_EQ(result.Failed, 1);
    for (auto &edit : result.Edits)
        Edits.push_back(std::move(edit));

    AloneWindow.Inputs = {QStringLiteral("X"), QStringLiteral("Y")};
    AloneWindow.Answers = {TMsgResult::OK};
    AloneEdits.push_back(RunRename(Alone, AloneWindow, NodeAt(Alone.Tree, {s1, "D1"})));
    EXPECT_EQ(RunRename(Alone, AloneWindow, NodeAt(Alone.Tree, {s1, "D2"})), nullptr);
    AloneWindow.ExpectScriptUsed();

    ASSERT_EQ(Window.Boxes.size(), 1u);
    EXPECT_EQ(Window.Boxes[0].Text,
              QStringLiteral("На карте нет ссылок на DA.[S1{...}].D2. Имя не изменено"));
    EXPECT_EQ(ChildTexts(NodeAt(State.Tree, {s1})), QStringList({"X", "D2", "D3"}));
    ExpectSameSessions();
}

// Random maps and renames, against RunRename one after another: references under two class
// identifiers and two servers, several on a line, inside other text, and names that are
// prefixes of one another.
class DeviceRenameBatchRandomTest : public DeviceRenameBatchTest,
                                    public ::testing::WithParamInterface<quint32> {};

TEST_P(DeviceRenameBatchRandomTest, RenamesMatchRenamesOneByOne)
{
    const QStringList servers = {QStringLiteral("S1"), QStringLiteral("S2")};
    const QStringList ids = {Id, OtherId};
    const QStringList names = {"D1",     "D10", "D", "A",      "Пульт", "Sub",
                               "ВводDA", "a.b", "Q", "System", "D1_"};
    {
        QRandomGenerator random(GetParam());
        const auto pick = [&](const QStringList &from) {
            return from[int(random.bounded(quint32(from.size())))];
        };
        QStringList lines;
        for (int i = 0; i < 30; ++i) {
            QString path = pick(names).replace(u'.', u'_');
            for (int depth = int(random.bounded(3u)); depth > 0; --depth)
                path += u'.' + pick(names).replace(u'.', u'_');
            QString line = Tag(pick(servers), pick(ids), path + QStringLiteral(".Value"));
            const quint32 variant = random.bounded(6u);
            if (variant == 0) // inside other text
                line = QStringLiteral("x") + line.mid(7) + u' ' + line;
            else if (variant == 1) // running on from a device named "ВводDA"
                line = QStringLiteral("DA.[%1%2].Ввод").arg(pick(servers), pick(ids)) + line.mid(7);
            lines.append(line);
        }
        LoadBoth(lines);
        for (int step = 0; step < 40; ++step) {
            std::vector<TDeviceNode *> devices;
            CollectDevices(Alone.Tree.TopLevel(0), devices);
            if (devices.empty())
                break;
            const TDeviceNode *node = devices[random.bounded(quint32(devices.size()))];
            Rename(TextsTo(node), pick(names));
        }
        ExpectSameSessions();
        EXPECT_GT(Taken, 3); // the batch took some of them
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, DeviceRenameBatchRandomTest, ::testing::Range(1u, 13u));

} // namespace
