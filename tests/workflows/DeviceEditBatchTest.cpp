#include "WorkflowFixture.h"

#include "workflows/DeviceEditBatch.h"

#include <QRandomGenerator>
#include <cctype>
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
        EXPECT_EQ(together[e]->LogEntries(), alone[e]->LogEntries());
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

// Two sessions on one map: in State the renames and moves are made together through the batch
// (and alone where the batch does not take them, as maptags-cli does), in Alone one after another
// by RunRename and RunMove. Both must end the same in every respect.
class DeviceEditBatchTest : public WorkflowTest {
protected:
    void LoadBoth(const QStringList &lines)
    {
        WriteMap(lines);
        // The servers the map names, so that the load asks nothing.
        QStringList hosts;
        for (const QString &host :
             {QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")}) {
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
        if (!AloneStopped) {
            TDeviceNode *alone = NodeAt(Alone.Tree, texts);
            ASSERT_NE(alone, nullptr);
            AloneWindow.Inputs = {answer};
            AloneWindow.Answers = {TMsgResult::OK};
            KeepAlone(RunRename(Alone, AloneWindow, alone));
            AloneWindow.Answers.clear();
        }
        if (TogetherStopped)
            return;
        TDeviceNode *together = NodeAt(State.Tree, texts);
        ASSERT_NE(together, nullptr);
        QString name = answer;
        name.replace(u'.', u'_');
        if (TakenOrStopped(
                [&] { return answer != together->Text() && Batch.AddRename(together, name); }))
            return;
        Window.Inputs = {answer};
        Window.Answers = {TMsgResult::OK};
        KeepTogether(RunRename(State, Window, together));
        Window.Answers.clear();
    }

    // Offers an edit to the batch as a script does: one the batch will not take is offered again
    // once the batch is applied. True when the batch took it, or when applying the batch failed
    // (the session stops there); false when the edit is to be made alone.
    bool TakenOrStopped(const std::function<bool()> &take)
    {
        bool applied = true;
        if (take() || ((applied = ApplyBatch()) && TakeAfterApply && take())) {
            ++Taken;
            return true;
        }
        return !applied;
    }

    // The move of the device at texts onto the server with the text `server`, in both sessions;
    // a merge is agreed to.
    void Move(const QStringList &texts, const QString &server)
    {
        if (!AloneStopped) {
            TDeviceNode *alone = NodeAt(Alone.Tree, texts);
            ASSERT_NE(alone, nullptr);
            AloneWindow.Answers = {TMsgResult::Yes, TMsgResult::OK};
            KeepAlone(RunMove(Alone, AloneWindow, alone, NodeAt(Alone.Tree, {server})));
            AloneWindow.Answers.clear();
        }
        if (TogetherStopped)
            return;
        TDeviceNode *together = NodeAt(State.Tree, texts);
        ASSERT_NE(together, nullptr);
        TDeviceNode *target = NodeAt(State.Tree, {server});
        if (TakenOrStopped([&] { return Batch.AddMove(together, target); }))
            return;
        Window.Answers = {TMsgResult::Yes, TMsgResult::OK};
        KeepTogether(RunMove(State, Window, together, target));
        Window.Answers.clear();
    }

    void KeepAlone(std::unique_ptr<TEdit> edit)
    {
        if (edit)
            AloneEdits.push_back(std::move(edit));
        else
            AloneStopped = StopAtFailure;
    }
    void KeepTogether(std::unique_ptr<TEdit> edit)
    {
        if (edit)
            Edits.push_back(std::move(edit));
        else
            TogetherStopped = StopAtFailure;
    }

    // The batch's questions are agreed to, and a rename that fails has its box answered.
    bool ApplyBatch()
    {
        if (Batch.IsEmpty())
            return true;
        Window.Answers.assign(size_t(Taken) + 1, TMsgResult::Yes);
        TDeviceEditBatch::TResult result = Batch.Apply();
        Window.Answers.clear();
        for (auto &edit : result.Edits)
            Edits.push_back(std::move(edit));
        TogetherStopped = StopAtFailure && result.Failed >= 0;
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
    TDeviceEditBatch Batch{State, Window};
    std::vector<std::unique_ptr<TEdit>> Edits, AloneEdits;
    QByteArray Original;
    int Taken = 0; // edits the batch took
    // As maptags-cli runs a script: what the batch could not take may start the next batch once
    // it is applied, and no edit follows the first that fails (a move that changed nothing in the
    // map is no failure here, as RunMove makes such an edit).
    bool TakeAfterApply = false, StopAtFailure = false;
    bool AloneStopped = false, TogetherStopped = false;
};

QString Tag(const QString &server, const QString &id, const QString &path)
{
    return QStringLiteral("|Tag|:|DA.[%1%2].%3|").arg(server, id, path);
}

TEST_F(DeviceEditBatchTest, RenamesTakenTogetherWriteTheBytesAndLogOfRenamesOneByOne)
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
TEST_F(DeviceEditBatchTest, RenamesTheBatchCannotTakeAreMadeAloneInTurn)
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
TEST_F(DeviceEditBatchTest, ARenameWithNoReferenceFailsAndLeavesTheRestUnmade)
{
    LoadBoth({Tag("S1", Id, "D1.State"), Tag("S1", Id, "D2.State"), Tag("S1", Id, "D3.State")});
    const QString gone = QStringLiteral("DA.[S1") + Id + QStringLiteral("].D2.");
    State.Map.ReplaceAll(gone, QStringLiteral("gone."));
    Alone.Map.ReplaceAll(gone, QStringLiteral("gone."));
    Original = State.Map.Bytes().toByteArray();
    const QString s1 = QStringLiteral("[S1{...}]");
    ASSERT_TRUE(Batch.AddRename(NodeAt(State.Tree, {s1, "D1"}), QStringLiteral("X")));
    ASSERT_TRUE(Batch.AddRename(NodeAt(State.Tree, {s1, "D2"}), QStringLiteral("Y")));
    ASSERT_TRUE(Batch.AddRename(NodeAt(State.Tree, {s1, "D3"}), QStringLiteral("Z")));
    Window.Answers = {TMsgResult::OK};
    TDeviceEditBatch::TResult result = Batch.Apply();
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

// A script's line in the table below: a rename of the node to a name, or a move of the device
// onto a server.
struct TScriptLine {
    bool Move;
    QStringList Node;
    QString To;
};

struct TScriptCase {
    const char *Name;
    QStringList ExtraLines; // beside the map every case shares
    QStringList Lost;       // references the map lost behind the tree's back
    std::vector<TScriptLine> Lines;
    int Taken; // lines the batch took: the cases hold it to its path, not to RunRename's
};

void PrintTo(const TScriptCase &script, std::ostream *os)
{
    *os << script.Name;
}

QString S(int n)
{
    return QStringLiteral("[S%1{...}]").arg(n);
}
TScriptLine R(const QStringList &node, const QString &name)
{
    return {false, node, name};
}
TScriptLine M(const QStringList &node, int server)
{
    return {true, node, S(server)};
}

const TScriptCase ScriptCases[] = {
    {"renames of a reference inside another's class identifier",
     {Tag("S2", Id, "D1.State"), "x DA.[S1{DA.[S2" + Id + "].D1.y"},
     {},
     {R({S(1), "D1"}, "X"), R({S(2), "D1"}, "Y")},
     2},
    {"interleaved renames and moves",
     {},
     {},
     {M({S(1), "D1"}, 2), R({S(1), "D10"}, "D1"), M({S(2), "D3"}, 1), R({S(2), "D4"}, "Насос"),
      M({S(1), "Пульт 1"}, 3), R({S(1), "D2"}, "Q"), M({S(1), "D1"}, 3)},
     7},
    {"moves back and forth",
     {},
     {},
     {M({S(1), "D1"}, 2), M({S(2), "D1"}, 1), M({S(1), "D2"}, 2), M({S(2), "D2"}, 3),
      M({S(3), "D2"}, 1), M({S(1), "D1"}, 2)},
     6},
    {"a device renamed, then moved, then renamed again",
     {},
     {},
     {R({S(1), "D1"}, "X"), M({S(1), "X"}, 2), R({S(2), "X"}, "Y"), M({S(1), "D2"}, 2),
      R({S(2), "D2"}, "D2b"), M({S(2), "D2b"}, 1)},
     6},
    {"a sub-device renamed, then its device moved",
     {},
     {},
     {R({S(1), "D1", "Sub"}, "Sub2"), M({S(1), "D1"}, 3), R({S(3), "D1", "Sub2"}, "Sub3"),
      M({S(1), "D10"}, 3)},
     4},
    {"moves that empty a server or merge are made alone",
     {},
     {},
     {M({S(1), "D1"}, 2), M({S(3), "D5"}, 1), M({S(2), "D3"}, 1), R({S(2), "D4"}, "D10"),
      M({S(1), "D10"}, 2), M({S(1), "D2"}, 2)},
     4},
    {"a rename that finds no reference stops the script",
     {},
     {"DA.[S1" + Id + "].D2.", "DA.[S1" + OtherId + "].D2."},
     {M({S(1), "D1"}, 2), R({S(1), "D10"}, "X"), R({S(1), "D2"}, "Z"), M({S(1), "X"}, 2),
      M({S(2), "D3"}, 1)},
     3},
    {"a move that finds no reference changes nothing, and the next ones go on",
     {},
     {"DA.[S1" + Id + "].D2.", "DA.[S1" + OtherId + "].D2."},
     {M({S(1), "D1"}, 2), M({S(1), "D2"}, 2), M({S(1), "D10"}, 2)},
     3},
    {"a class identifier holding the start of another reference",
     {"x DA.[S1{DA.[S2" + Id + "].D3.y DA.[S2{DA.[S1" + Id + "].D1.z"},
     {},
     {M({S(2), "D3"}, 1), R({S(1), "D1"}, "X"), M({S(1), "D3"}, 2), M({S(1), "X"}, 2),
      R({S(1), "D10"}, "D3")},
     5},
};

class DeviceEditBatchScriptTest : public DeviceEditBatchTest,
                                  public ::testing::WithParamInterface<TScriptCase> {};

TEST_P(DeviceEditBatchScriptTest, MatchesTheWorkflowsOneAfterAnother)
{
    const TScriptCase &script = GetParam();
    QStringList lines = {Tag("S1", Id, "D1.State"),
                         Tag("S1", OtherId, "D1.Alarm"),
                         Tag("S1", Id, "D1.Sub.Value"),
                         Tag("S1", Id, "D10.State"),
                         Tag("S1", Id, "D2.State") + u' ' + Tag("S1", OtherId, "D2.State"),
                         Tag("S1", Id, "Пульт 1.State"),
                         Tag("S2", Id, "D3.State") + u' ' + Tag("S2", Id, "D4.State"),
                         Tag("S2", Id, "D4.Alarm"),
                         Tag("S3", Id, "D5.State"),
                         QStringLiteral("note xDA.[S1") + Id + QStringLiteral("].D1.y DA.[S2") +
                             Id + QStringLiteral("].D3")};
    LoadBoth(lines + script.ExtraLines);
    for (const QString &lost : script.Lost) {
        State.Map.ReplaceAll(lost, QStringLiteral("gone."));
        Alone.Map.ReplaceAll(lost, QStringLiteral("gone."));
    }
    Original = State.Map.Bytes().toByteArray();
    TakeAfterApply = StopAtFailure = true;
    for (const TScriptLine &line : script.Lines) {
        if (line.Move)
            Move(line.Node, line.To);
        else
            Rename(line.Node, line.To);
    }
    ExpectSameSessions();
    EXPECT_EQ(AloneStopped, TogetherStopped);
    EXPECT_EQ(Taken, script.Taken);
}

INSTANTIATE_TEST_SUITE_P(Scripts, DeviceEditBatchScriptTest, ::testing::ValuesIn(ScriptCases),
                         [](const ::testing::TestParamInfo<TScriptCase> &info) {
                             std::string name;
                             for (const char *c = info.param.Name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });

const QStringList RandomNames = {"D1",     "D10", "D", "A",      "Пульт", "Sub",
                                 "ВводDA", "a.b", "Q", "System", "D1_"};

QString Pick(QRandomGenerator &random, const QStringList &from)
{
    return from[int(random.bounded(quint32(from.size())))];
}

// Lines of tags of the servers under two class identifiers, several on a line, inside other text,
// with names that are prefixes of one another.
QStringList RandomMapLines(QRandomGenerator &random, const QStringList &servers)
{
    const QStringList ids = {Id, OtherId};
    QStringList lines;
    for (int i = 0; i < 30; ++i) {
        QString path = Pick(random, RandomNames).replace(u'.', u'_');
        for (int depth = int(random.bounded(3u)); depth > 0; --depth)
            path += u'.' + Pick(random, RandomNames).replace(u'.', u'_');
        QString line =
            Tag(Pick(random, servers), Pick(random, ids), path + QStringLiteral(".Value"));
        const quint32 variant = random.bounded(6u);
        if (variant == 0) // inside other text
            line = QStringLiteral("x") + line.mid(7) + u' ' + line;
        else if (variant == 1) // running on from a device named "ВводDA"
            line = QStringLiteral("DA.[%1%2].Ввод").arg(Pick(random, servers), Pick(random, ids)) +
                   line.mid(7);
        lines.append(line);
    }
    return lines;
}

// Random maps and renames, against RunRename one after another.
class DeviceEditBatchRandomTest : public DeviceEditBatchTest,
                                  public ::testing::WithParamInterface<quint32> {
protected:
    // A device or sub-device of the session run one edit at a time; none when the map has none.
    const TDeviceNode *RandomDevice(QRandomGenerator &random)
    {
        std::vector<TDeviceNode *> devices;
        CollectDevices(Alone.Tree.TopLevel(0), devices);
        return devices.empty() ? nullptr : devices[random.bounded(quint32(devices.size()))];
    }
};

TEST_P(DeviceEditBatchRandomTest, RenamesMatchRenamesOneByOne)
{
    QRandomGenerator random(GetParam());
    LoadBoth(RandomMapLines(random, {QStringLiteral("S1"), QStringLiteral("S2")}));
    for (int step = 0; step < 40; ++step) {
        const TDeviceNode *node = RandomDevice(random);
        if (!node)
            break;
        Rename(TextsTo(node), Pick(random, RandomNames));
    }
    ExpectSameSessions();
    EXPECT_GT(Taken, 3); // the batch took some of them
}

// Random maps, renames and moves over three servers, as maptags-cli runs a script, against
// RunRename and RunMove one after another: moves back and forth, onto namesakes (merges), of
// devices renamed before and of a server's last device.
TEST_P(DeviceEditBatchRandomTest, RenamesAndMovesMatchTheWorkflowsOneByOne)
{
    QRandomGenerator random(GetParam());
    LoadBoth(
        RandomMapLines(random, {QStringLiteral("S1"), QStringLiteral("S2"), QStringLiteral("S3")}));
    TakeAfterApply = true;
    for (int step = 0; step < 40; ++step) {
        const TDeviceNode *node = RandomDevice(random);
        if (!node)
            break;
        if (node->Level() == 2 && random.bounded(2u) == 0) {
            const TDeviceNode *servers = Alone.Tree.TopLevel(0);
            const TDeviceNode *server =
                servers->Child(int(random.bounded(quint32(servers->ChildCount()))));
            if (server != node->Parent())
                Move(TextsTo(node), server->Text());
        } else {
            Rename(TextsTo(node), Pick(random, RandomNames));
        }
    }
    ExpectSameSessions();
    EXPECT_GT(Taken, 3);
}

INSTANTIATE_TEST_SUITE_P(Seeds, DeviceEditBatchRandomTest, ::testing::Range(1u, 13u));

} // namespace
