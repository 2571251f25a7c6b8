// Undo and redo of every kind of edit, the counts in the status line, and the tree that always
// matches the map.
#include "PlantFixture.h"
#include "cli/TreeText.h"
#include "model/DevicePaths.h"
#include "workflows/References.h"

#include <QRandomGenerator>
#include <functional>

namespace {

// Everything an undo must restore, as comparable text.
struct TSnapshot {
    // Compared as whole text, so a change anywhere in the map shows, not only in the lines an edit
    // was meant to touch.
    QString Map;
    QByteArray Config;
    QString Tree; // every node in order, indented by level
    // The flags belong to the state too: undoing back to the loaded files has to clear them again,
    // or a close would still offer to save.
    bool MapChanged = false;
    bool ConfigChanged = false;
    bool operator==(const TSnapshot &) const = default;
};

// googletest finds this by the argument's type, so it has to stay in the namespace of TSnapshot.
// Without it a failed comparison would print raw bytes of the struct.
void PrintTo(const TSnapshot &snapshot, std::ostream *os)
{
    *os << "map:\n"
        << snapshot.Map.toStdString() << "config:\n"
        << snapshot.Config.toStdString() << "tree:\n"
        << snapshot.Tree.toStdString() << "flags: " << snapshot.MapChanged << ' '
        << snapshot.ConfigChanged;
}

// The using declarations have to be public. TEST_F derives a class from this one, and a lambda
// there that receives an UndoTest & may not reach protected members through a reference to the
// base.
class UndoTest : public PlantTest {
public:
    // For the table of edits below.
    using WorkflowTest::Node;
    using WorkflowTest::State;
    using WorkflowTest::Window;

protected:
    TSnapshot Snap() const
    {
        // The values follow the declaration order of TSnapshot. A configuration must be loaded
        // already, since its pointer is followed here.
        return {State.Map.Text(), State.Configuration->OwnerDocument()->SaveToBytes(),
                TreeAsText(State.Tree), State.MapChanged, State.ConfigChanged};
    }

    // Undo, redo and undo again, each time with the state exactly as it was.
    void ExpectUndoable(TEdit &edit, const TSnapshot &before)
    {
        // Taken while the edit is still applied. The check after it stops an edit that changed
        // nothing, for which every later comparison would hold trivially.
        const TSnapshot after = Snap();
        ASSERT_FALSE(after == before);
        RunUndo(State, Window, edit);
        EXPECT_EQ(Snap(), before);
        RunRedo(State, Window, edit);
        EXPECT_EQ(Snap(), after);
        // The second undo shows that a redo leaves the edit undoable, and it also puts the state
        // back to `before`, which the next edit in the caller's table starts from.
        RunUndo(State, Window, edit);
        EXPECT_EQ(Snap(), before);
    }
};

TEST_F(UndoTest, EveryKindOfEditIsUndoneAndRedoneExactly)
{
    // Each edit is a function, not a ready object, so its nodes are looked up in the tree as it
    // stands when its turn comes.
    const struct {
        const char *Name;
        std::function<std::unique_ptr<TEdit>(UndoTest &)> Edit;
    } edits[] = {
        {"device rename",
         [](UndoTest &t) {
             t.Window.Inputs = {QStringLiteral("Пульт 1")};
             return RunRename(t.State, t.Window, t.Node({"[S1{...}]", "D1"}));
         }},
        {"sub-device rename",
         [](UndoTest &t) {
             t.Window.Inputs = {QStringLiteral("Линия 2")};
             return RunRename(t.State, t.Window, t.Node({"[S1{...}]", "D1", "Line2"}));
         }},
        {"server rename",
         [](UndoTest &t) {
             t.Window.Inputs = {QStringLiteral("S9")};
             return RunRename(t.State, t.Window, t.Node({"[S1{...}]"}));
         }},
        {"server merge",
         [](UndoTest &t) {
             // S2 is already in the tree, so this rename joins two servers and needs an answer,
             // unlike the rename to S9 above.
             t.Window.Inputs = {QStringLiteral("S2")};
             t.Window.Answers = {TMsgResult::OK};
             return RunRename(t.State, t.Window, t.Node({"[S1{...}]"}));
         }},
        {"move",
         [](UndoTest &t) {
             t.Window.Answers = {TMsgResult::Yes};
             return RunMove(t.State, t.Window, t.Node({"[S1{...}]", "D10"}), t.Node({"[S2{...}]"}));
         }},
        {"device merge",
         [](UndoTest &t) {
             // Yes confirms the move, as in the entry above; OK then accepts the merge with the D1
             // already under S10. The answers are used in this order.
             t.Window.Answers = {TMsgResult::Yes, TMsgResult::OK};
             return RunMove(t.State, t.Window, t.Node({"[S1{...}]", "D1"}), t.Node({"[S10{...}]"}));
         }},
    };
    for (const auto &e : edits) {
        SCOPED_TRACE(e.Name);
        const TSnapshot before = Snap();
        const std::unique_ptr<TEdit> edit = e.Edit(*this);
        ASSERT_NE(edit, nullptr);
        // Catches an edit that skipped one of its questions, such as a merge carried out without
        // asking, even if its undo is exact.
        Window.ExpectScriptUsed();
        ExpectUndoable(*edit, before);
    }
}

TEST_F(UndoTest, TheLogNumbersTheUndoneAndTheRedoneLines)
{
    Window.Inputs = {QStringLiteral("D2")};
    const auto edit = RunRename(State, Window, Node({"[S1{...}]", "D10"}));
    ASSERT_NE(edit, nullptr);
    RunUndo(State, Window, *edit);
    RunRedo(State, Window, *edit);
    RunUndo(State, Window, *edit);
    EXPECT_EQ(Window.Log, (QStringList{
                              "1. DA.[S1{...}].D10. --> DA.[S1{...}].D2.",
                              "2. Отменено: 1. DA.[S1{...}].D10. --> DA.[S1{...}].D2.",
                              "3. DA.[S1{...}].D10. --> DA.[S1{...}].D2.",
                              "4. Отменено: 3. DA.[S1{...}].D10. --> DA.[S1{...}].D2.",
                          }));
}

// A redo logs the entry the line it logged last was made of, whatever the width of its number.
TEST_F(UndoTest, ARedoLogsTheSameEntryUnderItsNewNumber)
{
    // Starts at 9 so that the number grows from one digit to two between the edit (9) and its redo
    // (11). Cutting a fixed number of characters off the logged line would then give a wrong
    // entry.
    State.ChangeCounter = 9;
    Window.Inputs = {QStringLiteral("S9")};
    const auto edit = RunRename(State, Window, Node({"[S1{...}]"}));
    ASSERT_NE(edit, nullptr);
    RunUndo(State, Window, *edit);
    RunRedo(State, Window, *edit);
    EXPECT_EQ(Window.Log, (QStringList{
                              "9. [S1{...}] --> [S9{...}]",
                              "10. Отменено: 9. [S1{...}] --> [S9{...}]",
                              "11. [S1{...}] --> [S9{...}]",
                          }));
    // An entry keeps the text after the number, starting with the full stop, so the logged line is
    // the number followed by the entry: "11" and ". [S1{...}] --> [S9{...}]".
    EXPECT_EQ(edit->LogEntries(), QStringList{". [S1{...}] --> [S9{...}]"});
}

TEST_F(UndoTest, EverythingUndoneMeansNothingToSave)
{
    Window.Inputs = {QStringLiteral("S9")};
    const auto rename = RunRename(State, Window, Node({"[S1{...}]"}));
    Window.Answers = {TMsgResult::Yes};
    // The device is looked up under S9, so the rename has to come first. The undos below run in
    // the opposite order, because the move was made on the renamed map.
    const auto move = RunMove(State, Window, Node({"[S9{...}]", "D10"}), Node({"[S2{...}]"}));
    ASSERT_TRUE(rename && move);
    RunUndo(State, Window, *move);
    RunUndo(State, Window, *rename);
    EXPECT_FALSE(State.MapChanged);
    EXPECT_FALSE(State.ConfigChanged);
    // Drops the boxes the edits showed, so that the check after the close sees only what the close
    // itself asks.
    Window.Boxes.clear();
    EXPECT_TRUE(RunClose(State, Window));
    EXPECT_TRUE(Window.Boxes.empty());
    EXPECT_EQ(ReadBytes(MapFile()), Cp1251(PlantMap()));
}

TEST_F(UndoTest, TheRemovalOfUnusedServersAtTheLoadIsUndone)
{
    // The unused entry stands between used ones. An undo that put it back at the end of the list
    // would fail the byte comparison below.
    WriteBytes(ConfigFile(),
               ConfigWith({QStringLiteral("host=\"S1\""), QStringLiteral("host=\"Old\""),
                           QStringLiteral("host=\"S2\""), QStringLiteral("host=\"S10\"")}));
    Window.Answers = {TMsgResult::OK};
    const std::unique_ptr<TEdit> removal = RunLoad(State, Window);
    ASSERT_NE(removal, nullptr);
    EXPECT_EQ(Window.Log, QStringList{"1. Удален OPC-сервер: Old"});
    EXPECT_EQ(Window.Status, QStringLiteral("Изменено записей opcclient.conf: 1"));
    const QByteArray removed = State.Configuration->OwnerDocument()->SaveToBytes();
    RunUndo(State, Window, *removal);
    // The load removed the entry in memory only, so the file still holds the original bytes to
    // compare with.
    EXPECT_EQ(State.Configuration->OwnerDocument()->SaveToBytes(), ReadBytes(ConfigFile()));
    EXPECT_FALSE(State.ConfigChanged);
    RunRedo(State, Window, *removal);
    EXPECT_EQ(State.Configuration->OwnerDocument()->SaveToBytes(), removed);
    EXPECT_TRUE(State.ConfigChanged);
}

TEST_F(UndoTest, TheStatusLineCountsTheChangedLines)
{
    // Many lines: four name S1 with the class identifier the program writes.
    Window.Inputs = {QStringLiteral("S9")};
    RunRename(State, Window, Node({"[S1{...}]"}));
    EXPECT_EQ(Window.Status, QStringLiteral("Изменено строк карты: 5, записей opcclient.conf: 1"));
    EXPECT_FALSE(Window.StatusWarning);

    // One line.
    Window.Inputs = {QStringLiteral("D11")};
    // The device is now found under S9, the name given by the rename above. No configuration entry
    // changes this time, and the status leaves that part out.
    RunRename(State, Window, Node({"[S9{...}]", "D10"}));
    EXPECT_EQ(Window.Status, QStringLiteral("Изменено строк карты: 1"));

    // Two lines under two class identifiers, one of them holding both.
    WriteMap({QStringLiteral("|Tag|:|DA.[S1") + OtherId + QStringLiteral("].D7.State|"),
              QStringLiteral("|Tag|:|DA.[S1") + Id + QStringLiteral("].D7.A| DA.[S1") + OtherId +
                  QStringLiteral("].D7.B"),
              QStringLiteral("|Tag|:|DA.[S2") + Id + QStringLiteral("].D3.State|"),
              QStringLiteral("|Tag|:|XA.[S5") + Id + QStringLiteral("].D4.State|")});
    Load({TMsgResult::Yes}); // the unsaved renames are dropped
    Window.Answers = {TMsgResult::Yes};
    const auto move = RunMove(State, Window, Node({"[S1{...}]", "D7"}), Node({"[S2{...}]"}));
    ASSERT_NE(move, nullptr);
    // Lines are counted, not references: the first line holds one and the second holds two, under
    // different identifiers, which makes three references in two lines. Both identifiers are
    // reached through the one node of S1.
    EXPECT_EQ(Window.Status, QStringLiteral("Изменено строк карты: 2"));
    EXPECT_FALSE(Window.StatusWarning);

    // None: a move names the protocol DA, so a device of another protocol changes no line.
    Window.Answers = {TMsgResult::Yes};
    TDeviceNode *xa = State.Tree.TopLevel(1);
    ASSERT_EQ(xa->Text(), QStringLiteral("XA"));
    // The path is XA, then S5, then D4. The move still returns an edit although no line changed;
    // only the status turns into a warning.
    const auto other = RunMove(State, Window, xa->Child(0)->Child(0), Node({"[S2{...}]"}));
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(Window.Status, QStringLiteral("Внимание: ни одна строка карты не изменена"));
    EXPECT_TRUE(Window.StatusWarning);
}

// Whether two device paths of the map differ in letter case only. A load shows such paths as one
// (the first met), which no edit of the tree can foresee, so the property below leaves them out.
bool HoldsCaseVariants(const TMapDocument &map)
{
    // Paths that differ only in case, such as DA.[S1{...}].D1. and DA.[s1{...}].D1., count as two
    // with this collator and as one with the default. Equal sizes therefore mean there is no such
    // pair.
    QCollator exact = DevicePathCollator();
    exact.setCaseSensitivity(Qt::CaseSensitive);
    return CollectDevicePaths(map, exact).size() != CollectDevicePaths(map).size();
}

// Random renames, moves and merges on generated maps whose servers are named under several class
// identifiers, beside hosts that begin with another host's name or differ from it in letter case:
// after every step, and after an undo and a redo, the tree is the tree a fresh load of the map
// builds, and nothing refers to a renamed or moved node's old path; undoing everything gives the
// map back.
TEST(TreeMatchesMapProperty, RandomEditSequences)
{
    // The third identifier is the first in lower case, so identifiers vary in letter case as well
    // as in value.
    const QStringList ids = {"{6C1F4A97-3E05-4D9B-B2C3-91A7F0D5E26B}",
                             "{0D2E5B71-1C44-4F0A-9E3B-7A6C2D1F8E90}",
                             "{6c1f4a97-3e05-4d9b-b2c3-91a7f0d5e26b}"};
    const QStringList hosts = {"S1", "S10", "s1", "S2", "S3"};
    const QStringList devices = {"D1", "D10", "D2", "Пульт"};
    const QStringList subs = {"L1", "L2", "L3"};
    for (quint32 seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE(seed);
        // The same seed gives the same sequence, so the seed in the trace is enough to repeat a
        // failure. It is set outside the retry loop below: seeding again for each attempt would
        // produce the same rejected map forever.
        QRandomGenerator random(seed);
        const auto pick = [&](const QStringList &from) {
            return from[int(random.bounded(quint32(from.size())))];
        };
        TEditingState state;
        do {
            QStringList lines;
            for (int i = 0; i < 40; ++i) {
                QString tag = QStringLiteral("DA.[") + pick(hosts) + pick(ids) +
                              QStringLiteral("].") + pick(devices) + u'.';
                if (random.bounded(2u) == 0)
                    tag += pick(subs) + u'.';
                lines.append(QStringLiteral("<Tag>") + tag + QStringLiteral("State</Tag>"));
            }
            state.Map.SetText(lines.join(QStringLiteral("\r\n")));
        } while (HoldsCaseVariants(state.Map));
        BuildDeviceTree(state.Tree, CollectDevicePaths(state.Map));
        const QString original = state.Map.Text();
        TFakeWindow window;
        // The edits now in force, oldest first. Only the last one may be undone at any point.
        std::vector<std::unique_ptr<TEdit>> done;

        for (int step = 0; step < 30; ++step) {
            // Collected anew at each step, because the edit before may have changed which nodes
            // the tree holds. Every generated tag starts with DA, so the first node has all the
            // servers below it.
            std::vector<TDeviceNode *> servers, devicesShown, named;
            for (TDeviceNode *server = state.Tree.FirstNode()->FirstChild(); server;
                 server = server->NextSibling()) {
                servers.push_back(server);
                named.push_back(server);
                for (TDeviceNode *device = server->FirstChild(); device;
                     device = device->NextSibling()) {
                    devicesShown.push_back(device);
                    named.push_back(device);
                    for (TDeviceNode *sub = device->FirstChild(); sub; sub = sub->NextSibling())
                        named.push_back(sub);
                }
            }
            const auto any = [&](const std::vector<TDeviceNode *> &nodes) {
                return nodes[random.bounded(quint32(nodes.size()))];
            };
            window.Boxes.clear();
            std::unique_ptr<TEdit> edit;
            TReferencePatterns oldReferences;
            // 0 and 1 rename, 2 moves, 3 undoes and redoes. A move with a single server left, or
            // an undo with nothing done yet, becomes a rename.
            const quint32 kind = random.bounded(4u);
            if (kind == 3 && !done.empty()) {
                // An undo and a redo of the last edit: nothing may drift.
                RunUndo(state, window, *done.back());
                ASSERT_EQ(TreePaths(state.Tree), FreshTreePaths(state.Map)) << "step " << step;
                RunRedo(state, window, *done.back());
            } else if (kind == 2 && servers.size() > 1) {
                window.Answers = {TMsgResult::Yes, TMsgResult::OK};
                TDeviceNode *device = any(devicesShown);
                // Taken before the edit, while the node still has its old path. The target drawn
                // next may be the device's own server.
                oldReferences = NodePatterns(state.Map, *device);
                edit = RunMove(state, window, device, any(servers));
            } else {
                TDeviceNode *node = any(named);
                const QStringList &pool = node->Level() == 1   ? hosts
                                          : node->Level() == 2 ? devices
                                                               : subs;
                // One time in three the name gets an "x", as in "S1x", which is outside the pool.
                // Otherwise it may be that of a sibling and lead to a merge, for which OK is
                // ready.
                const QString suffix = random.bounded(3u) == 0 ? QStringLiteral("x") : QString();
                window.Inputs = {pick(pool) + suffix};
                window.Answers = {TMsgResult::OK};
                oldReferences = NodePatterns(state.Map, *node);
                edit = RunRename(state, window, node);
            }
            // A rename without a merge leaves its OK unused, and it must not answer a question of
            // a later step.
            window.Inputs.clear();
            window.Answers.clear();
            if (edit) {
                EXPECT_TRUE(ReferenceLines(state.Map, oldReferences).empty()) << "step " << step;
                // Such an edit is taken back and not kept, so `done` still describes the map
                // exactly and the comparison below stays valid.
                if (HoldsCaseVariants(state.Map))
                    RunUndo(state, window, *edit);
                else
                    done.push_back(std::move(edit));
            }
            // Also runs when the step gave no edit, which must leave the tree as it was. A
            // mismatch ends the test, since further steps would start from a wrong tree.
            ASSERT_EQ(TreePaths(state.Tree), FreshTreePaths(state.Map)) << "step " << step;
        }
        // Newest first, as each edit was made on the result of those before it.
        for (auto edit = done.rbegin(); edit != done.rend(); ++edit)
            RunUndo(state, window, **edit);
        EXPECT_EQ(state.Map.Text(), original);
        EXPECT_EQ(TreePaths(state.Tree), FreshTreePaths(state.Map));
    }
}

} // namespace
