// The references of a node under every class identifier the map gives its server: what renames
// and moves rewrite, in every encoding, and what the references panel and the preview count.
#include "workflows/References.h"
#include "WorkflowFixture.h"
#include "model/DevicePaths.h"
#include "workflows/RenamePreview.h"

#include <QStringEncoder>
#include <functional>
#include <map>

namespace {

// Expected lines keep this spelling, so a rewrite that replaced the identifier with the fixed form
// would show up.
const QString LowerId = QStringLiteral("{6c1f4a97-3e05-4d9b-b2c3-91a7f0d5e26b}");

// One device, ДВИЛ-7, named under three class identifiers of srv-yug (the fixed one, another
// one and the fixed one in lower case), beside a host that begins with srv-yug, the host in
// capitals and a device whose name begins with ДВИЛ-7.
QStringList YugMap()
{
    // Indexes 0, 1, 2 and 6 name the device under test; 3, 4 and 5 are the lookalikes its edits
    // must leave alone. Index 6 names it twice, under two identifiers, so its five references lie
    // on four lines.
    return {
        QStringLiteral("<Tag>DA.[srv-yug") + Id + QStringLiteral("].ДВИЛ-7.Канал1.State</Tag>"),
        QStringLiteral("<Tag>DA.[srv-yug") + OtherId +
            QStringLiteral("].ДВИЛ-7.Канал2.State</Tag>"),
        QStringLiteral("|Tag|:|DA.[srv-yug") + LowerId + QStringLiteral("].ДВИЛ-7.Alarm|"),
        QStringLiteral("<Tag>DA.[srv-yug2") + OtherId + QStringLiteral("].ДВИЛ-7.State</Tag>"),
        QStringLiteral("<Tag>DA.[SRV-YUG") + OtherId +
            QStringLiteral("].ДВИЛ-7.Канал3.State</Tag>"),
        QStringLiteral("<Tag>DA.[srv-yug") + OtherId + QStringLiteral("].ДВИЛ-70.State</Tag>"),
        QStringLiteral("x DA.[srv-yug") + OtherId +
            QStringLiteral("].ДВИЛ-7.Канал2 y DA.[srv-yug") + Id +
            QStringLiteral("].ДВИЛ-7.Канал2"),
    };
}

struct TEncodingCase {
    const char *Name;
    QByteArray Mark;   // byte-order mark
    const char *Codec; // a Unicode form; none: windows-1251
};

// Gives the bytes of a whole map file: the mark, then each line ended with CR LF, the last one
// too.
QByteArray Encoded(const TEncodingCase &encoding, const QStringList &lines)
{
    if (!encoding.Codec)
        return Cp1251(lines);
    // QStringEncoder writes no byte-order mark by default, so the mark is put in front by hand.
    QStringEncoder encoder(encoding.Codec);
    QByteArray bytes = encoding.Mark;
    for (const QString &line : lines)
        bytes += QByteArray(encoder.encode(line + QStringLiteral("\r\n")));
    return bytes;
}

// Runs each test once per encoding, on a map written in that encoding. The using-declarations make
// the members public because the lambdas in the table reach them through a ReferencesTest
// reference, which protected access would not allow.
class ReferencesTest : public WorkflowTest, public ::testing::WithParamInterface<TEncodingCase> {
public:
    // For the table of edits below.
    using WorkflowTest::Node;
    using WorkflowTest::State;
    using WorkflowTest::Window;

protected:
    void SetUp() override
    {
        WriteBytes(MapFile(), Encoded(GetParam(), YugMap()));
        // Three separate entries: srv-yug and SRV-YUG differ in case alone and still count as two
        // servers.
        WriteConfig({QStringLiteral("host=\"srv-yug\" clsid=\"") + Id + u'"',
                     QStringLiteral("host=\"srv-yug2\" clsid=\"") + Id + u'"',
                     QStringLiteral("host=\"SRV-YUG\" clsid=\"") + Id + u'"'});
        Load();
        ASSERT_NE(Node({QStringLiteral("[srv-yug{...}]"), QStringLiteral("ДВИЛ-7")}), nullptr);
    }
};

// The cases run one after another on the same loaded map, so each relies on the undo at the end of
// the one before. An edit is checked from several sides: bytes, log, status, the lines listed
// beforehand, and the tree.
TEST_P(ReferencesTest, RenamesAndMovesRewriteEveryClassIdentifierAndUndoRestoresTheBytes)
{
    const QString yug = QStringLiteral("[srv-yug{...}]");
    const QString dvil = QStringLiteral("ДВИЛ-7");
    const struct {
        const char *Name;
        QStringList NodePath;
        // Scripts the window, runs the edit and hands it back; the test keeps it for the undo.
        std::function<std::unique_ptr<TEdit>(ReferencesTest &, TDeviceNode *)> Edit;
        // Lists just the lines that change; the others are expected to stay as YugMap gives them.
        std::map<int, QString> ChangedLines; // line index -> the line afterwards
        QString Log;
        QString Status;
    } cases[] = {
        {"device rename",
         {yug, dvil},
         [](ReferencesTest &t, TDeviceNode *node) {
             t.Window.Inputs = {QStringLiteral("ДВИЛ-8")};
             return RunRename(t.State, t.Window, node);
         },
         {{0,
           QStringLiteral("<Tag>DA.[srv-yug") + Id + QStringLiteral("].ДВИЛ-8.Канал1.State</Tag>")},
          {1, QStringLiteral("<Tag>DA.[srv-yug") + OtherId +
                  QStringLiteral("].ДВИЛ-8.Канал2.State</Tag>")},
          {2, QStringLiteral("|Tag|:|DA.[srv-yug") + LowerId + QStringLiteral("].ДВИЛ-8.Alarm|")},
          {6, QStringLiteral("x DA.[srv-yug") + OtherId +
                  QStringLiteral("].ДВИЛ-8.Канал2 y DA.[srv-yug") + Id +
                  QStringLiteral("].ДВИЛ-8.Канал2")}},
         QStringLiteral(". DA.[srv-yug{...}].ДВИЛ-7. --> DA.[srv-yug{...}].ДВИЛ-8."),
         QStringLiteral("Изменено строк карты: 4")},
        {"sub-device rename",
         {yug, dvil, QStringLiteral("Канал2")},
         [](ReferencesTest &t, TDeviceNode *node) {
             // Index 6 stays as it is although it names Канал2 twice: there the name is followed
             // by a space or the end of the line, not by a dot.
             t.Window.Inputs = {QStringLiteral("Канал5")};
             return RunRename(t.State, t.Window, node);
         },
         {{1, QStringLiteral("<Tag>DA.[srv-yug") + OtherId +
                  QStringLiteral("].ДВИЛ-7.Канал5.State</Tag>")}},
         QStringLiteral(". DA.[srv-yug{...}].ДВИЛ-7.Канал2. --> DA.[srv-yug{...}].ДВИЛ-7.Канал5."),
         QStringLiteral("Изменено строк карты: 1")},
        {"move",
         {yug, dvil},
         [](ReferencesTest &t, TDeviceNode *node) {
             // The first answer is for the confirmation, the second for the merge question.
             t.Window.Answers = {TMsgResult::Yes, TMsgResult::OK}; // with SRV-YUG's ДВИЛ-7
             return RunMove(t.State, t.Window, node, t.Node({QStringLiteral("[SRV-YUG{...}]")}));
         },
         {{0,
           QStringLiteral("<Tag>DA.[SRV-YUG") + Id + QStringLiteral("].ДВИЛ-7.Канал1.State</Tag>")},
          {1, QStringLiteral("<Tag>DA.[SRV-YUG") + OtherId +
                  QStringLiteral("].ДВИЛ-7.Канал2.State</Tag>")},
          {2, QStringLiteral("|Tag|:|DA.[SRV-YUG") + LowerId + QStringLiteral("].ДВИЛ-7.Alarm|")},
          {6, QStringLiteral("x DA.[SRV-YUG") + OtherId +
                  QStringLiteral("].ДВИЛ-7.Канал2 y DA.[SRV-YUG") + Id +
                  QStringLiteral("].ДВИЛ-7.Канал2")}},
         QStringLiteral(". DA.[srv-yug{...}].ДВИЛ-7 --> DA.[SRV-YUG{...}].ДВИЛ-7"),
         QStringLiteral("Изменено строк карты: 4")},
    };
    int logged = 0; // each edit and each undo takes a number
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        // The check below expects exactly one entry, so what earlier cases logged has to go.
        Window.Log.clear();
        const QByteArray before = State.Map.Bytes().toByteArray();
        // Looked up afresh in each case, since an edit such as the merging move can delete the
        // node that was dragged.
        TDeviceNode *node = Node(c.NodePath);
        ASSERT_NE(node, nullptr);
        // Taken before the edit, because the patterns spell the old name and the node may be gone
        // afterwards. They serve twice: to list the lines that will change, and to show that none
        // still match.
        const TReferencePatterns oldReferences = NodePatterns(State.Map, *node);
        const std::vector<int> shown = ReferenceLines(State.Map, oldReferences);

        const std::unique_ptr<TEdit> edit = c.Edit(*this, node);
        ASSERT_NE(edit, nullptr);
        Window.ExpectScriptUsed();

        QStringList expected = YugMap();
        std::vector<int> changed;
        // std::map goes through its keys in ascending order, so the indexes collected here can be
        // compared directly with the lines in shown.
        for (const auto &[index, line] : c.ChangedLines) {
            expected[index] = line;
            changed.push_back(index);
        }
        // The map's bytes do not include the byte-order mark, so it is cut off the expected file.
        EXPECT_EQ(State.Map.Bytes().toByteArray(),
                  Encoded(GetParam(), expected).mid(GetParam().Mark.size()));
        // The number is raised here for the edit and once more below for the undo, so the three
        // cases are logged under 1, 3 and 5.
        EXPECT_EQ(Window.Log, QStringList{QString::number(++logged) + c.Log});
        ++logged;
        EXPECT_EQ(Window.Status, c.Status);
        // What the references showed before is what the edit changed, and nothing is left.
        EXPECT_EQ(shown, changed);
        EXPECT_TRUE(ReferenceLines(State.Map, oldReferences).empty());
        // The edit changes the tree in place; it must end up with the same paths as a tree built
        // anew from the edited map.
        EXPECT_EQ(TreePaths(State.Tree), FreshTreePaths(State.Map));

        RunUndo(State, Window, *edit);
        // Bytes are compared rather than text, so a change of encoding or line ends would be
        // noticed as well.
        EXPECT_EQ(State.Map.Bytes().toByteArray(), before);
        EXPECT_EQ(TreePaths(State.Tree), FreshTreePaths(State.Map));
    }
}

TEST_P(ReferencesTest, TheSavedMapHoldsEveryRewrittenReference)
{
    Window.Inputs = {QStringLiteral("ДВИЛ-8")};
    // The returned edit is dropped at once: saving works from State and does not need it.
    ASSERT_NE(RunRename(State, Window,
                        Node({QStringLiteral("[srv-yug{...}]"), QStringLiteral("ДВИЛ-7")})),
              nullptr);
    ASSERT_TRUE(RunSave(State, Window, [] { return Moment(); }));
    // This is the backup made by the save, which must hold the file as it was before the rename.
    QByteArray expected =
        ReadBytes(BackupFolder() + QStringLiteral("/map_zobrit231122140509.conf"));
    EXPECT_EQ(expected, Encoded(GetParam(), YugMap()));
    const QStringList renamed = {
        QStringLiteral("DA.[srv-yug") + Id + QStringLiteral("].ДВИЛ-"),
        QStringLiteral("DA.[srv-yug") + OtherId + QStringLiteral("].ДВИЛ-"),
        QStringLiteral("DA.[srv-yug") + LowerId + QStringLiteral("].ДВИЛ-"),
    };
    QStringList lines = YugMap();
    // The dot after the 7 keeps ДВИЛ-70 out, and the "{" that opens each identifier keeps srv-yug2
    // out. Replacing one identifier at a time covers both references at index 6.
    for (QString &line : lines) {
        for (const QString &prefix : renamed)
            line.replace(prefix + QStringLiteral("7."), prefix + QStringLiteral("8."));
    }
    // The whole file is compared this time, byte-order mark included.
    EXPECT_EQ(ReadBytes(MapFile()), Encoded(GetParam(), lines));
}

// The preview while a name is typed: the count and the lines as the rename then writes them, the
// changed part marked, and the rename's own refusals.
TEST_P(ReferencesTest, ThePreviewShowsWhatTheRenameThenDoes)
{
    TDeviceNode *device = Node({QStringLiteral("[srv-yug{...}]"), QStringLiteral("ДВИЛ-7")});
    const TRenamePreviewer previewer(State, *device);

    EXPECT_TRUE(previewer.For(QStringLiteral("ДВИЛ-7")).Unchanged);
    // ДВИЛ-70 is refused because index 5 already gives srv-yug a device of that name. A refused
    // name must come with no lines to show.
    const struct {
        QString Typed;
        QString Refusal;
    } refused[] = {
        {QStringLiteral("ДВИЛ-70"), QStringLiteral("Повтор. Введенное значение уже используется")},
        {QStringLiteral("a|b"),
         QStringLiteral("Недопустимый символ. Имя не может содержать символ |")},
        {QString(), QStringLiteral("Пустое имя. Введите новое значение")},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.Typed.toStdString());
        const TRenamePreview preview = previewer.For(r.Typed);
        EXPECT_EQ(preview.Refusal, r.Refusal);
        EXPECT_TRUE(preview.FirstLines.empty());
    }

    // A dot becomes "_", as the rename writes it.
    const TRenamePreview preview = previewer.For(QStringLiteral("ДВИЛ.8"));
    EXPECT_EQ(preview.Refusal, QString());
    // Index 6 holds two references but counts as one line, hence 4 and not 5.
    EXPECT_EQ(preview.MapLines, 4);
    EXPECT_EQ(preview.ConfigEntries, 0);
    // Has to be fatal: the loop below reads numbers[i] for each line, and that array has four
    // elements.
    ASSERT_EQ(preview.FirstLines.size(), 4u);
    Window.Inputs = {QStringLiteral("ДВИЛ.8")};
    const std::unique_ptr<TEdit> edit = RunRename(State, Window, device);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->ChangedMapLines(), preview.MapLines);
    // Numbers shown to the user start at 1, so indexes 0, 1, 2 and 6 become 1, 2, 3 and 7.
    const int numbers[] = {1, 2, 3, 7};
    for (size_t i = 0; i < preview.FirstLines.size(); ++i) {
        const TRenamePreview::TLine &line = preview.FirstLines[i];
        SCOPED_TRACE(line.Number);
        EXPECT_EQ(line.Number, numbers[i]);
        EXPECT_EQ(line.Before, YugMap()[line.Number - 1]);
        EXPECT_EQ(line.After, State.Map.Line(line.Number - 1));
        EXPECT_EQ(line.Before.mid(line.BeforeStart, line.BeforeLength), QStringLiteral("-7"));
        EXPECT_EQ(line.After.mid(line.AfterStart, line.AfterLength), QStringLiteral("_8"));
        EXPECT_EQ(line.After.left(line.AfterStart), line.Before.left(line.BeforeStart));
    }
    // The server preview below expects ДВИЛ-7 in its first line, so the rename has to be taken
    // back first.
    RunUndo(State, Window, *edit);

    // A server: every class identifier of its host, and its entry in opcclient.conf.
    const TRenamePreview server = TRenamePreviewer(State, *Node({QStringLiteral("[srv-yug{...}]")}))
                                      .For(QStringLiteral("srv-x"));
    // Indexes 0, 1, 2, 5 and 6: ДВИЛ-70 belongs to this server too, while srv-yug2 and SRV-YUG are
    // other hosts.
    EXPECT_EQ(server.MapLines, 5);
    EXPECT_EQ(server.ConfigEntries, 1);
    // The typed text replaces the host alone; the brackets and the class identifier around it
    // stay.
    EXPECT_EQ(server.FirstLines[0].After, QStringLiteral("<Tag>DA.[srv-x") + Id +
                                              QStringLiteral("].ДВИЛ-7.Канал1.State</Tag>"));
}

// The last argument names the test instances. GoogleTest accepts only letters, digits and
// underscores there, so "utf-8" would not do as a Name.
INSTANTIATE_TEST_SUITE_P(Encodings, ReferencesTest,
                         ::testing::Values(TEncodingCase{"utf8", "\xEF\xBB\xBF", "UTF-8"},
                                           TEncodingCase{"utf16le", "\xFF\xFE", "UTF-16LE"},
                                           TEncodingCase{"cp1251", "", nullptr}),
                         [](const auto &info) { return std::string(info.param.Name); });

} // namespace

namespace {

// Every node of every test map: the lines its references show are the lines its rename
// changes, in every encoding the maps come in.
TEST(ReferencesMatchTheRename, OnTheProjectsMaps)
{
    // QStringLiteral needs a string literal, so the build has to define this macro as a quoted
    // path.
    const QString examples = QStringLiteral(MAPTAGS_EXAMPLES_DIR);
    const QString data = examples + QStringLiteral("/../tests/model/data/");
    const QString maps[] = {
        examples + QStringLiteral("/settings/map.conf"), data + QStringLiteral("cp1251.conf"),
        data + QStringLiteral("utf8_bom.conf"), data + QStringLiteral("utf16le.conf"),
        data + QStringLiteral("utf16be.conf")};
    for (const QString &path : maps) {
        SCOPED_TRACE(path.toStdString());
        TEditingState state;
        state.Map.LoadFromFile(path);
        BuildDeviceTree(state.Tree, state.Map);
        const QByteArray original = state.Map.Bytes().toByteArray();
        ASSERT_NE(state.Tree.FirstNode(), nullptr);
        std::vector<TDeviceNode *> nodes;
        // Walks the tree with a stack of its own instead of recursion: a node is taken off the end
        // and its children are put on.
        std::vector<TDeviceNode *> pending = {state.Tree.FirstNode()};
        while (!pending.empty()) {
            TDeviceNode *node = pending.back();
            pending.pop_back();
            // Level 0 is the protocol node, which is left out of the renames; servers are at level
            // 1.
            if (node->Level() > 0)
                nodes.push_back(node);
            for (int row = 0; row < node->ChildCount(); ++row)
                pending.push_back(node->Child(row));
        }
        ASSERT_GT(nodes.size(), 1u);
        // The pointers were collected once, so this loop relies on a rename and its undo leaving
        // the other nodes in place.
        for (TDeviceNode *node : nodes) {
            SCOPED_TRACE(node->Text().toStdString());
            // Counted before the rename, while the map still has the old name.
            const size_t shown = ReferenceLines(state.Map, NodePatterns(state.Map, *node)).size();
            TFakeWindow window;
            // For a server the window takes the bare host, so "[S1{...}]" is renamed by typing
            // "S1Q"; other nodes get the Q after their full text.
            window.Inputs = {(node->Level() == 1 ? HostOfServerNode(node->Text()) : node->Text()) +
                             QStringLiteral("Q")};
            // An answer in reserve in case a rename asks something. Whether it was used is not
            // checked here, as it would differ from node to node.
            window.Answers = {TMsgResult::OK};
            const std::unique_ptr<TEdit> edit = RunRename(state, window, node);
            ASSERT_NE(edit, nullptr);
            // The nodes were built from the map, so each must have a line. Without this check,
            // zero shown and zero changed would pass as a match.
            EXPECT_GT(shown, 0u);
            EXPECT_EQ(size_t(edit->ChangedMapLines()), shown);
            RunUndo(state, window, *edit);
            // Fatal, because the next node would otherwise start from a map that is no longer the
            // original.
            ASSERT_EQ(state.Map.Bytes().toByteArray(), original);
        }
    }
}

// A double-byte code page hides ASCII bytes inside its characters, so there the class
// identifiers are read from the decoded line: a rename there rewrites every one all the same.
TEST(ReferencesMatchTheRename, UnderEveryClassIdentifierInADoubleByteCodePage)
{
    TEditingState state;
    state.Map.SetEncoding(TMapEncoding::Ansi, "Shift_JIS");
    // "ソ" is 0x83 0x5C in Shift_JIS, "予" 0x97 0x5C: their second bytes look like "\".
    const QStringList lines = {
        QStringLiteral("<Tag>DA.[srv1{A}].ソ予.State</Tag>"),
        QStringLiteral("|Tag|:|DA.[srv1{B}].ソ予.Alarm|"),
        QStringLiteral("<Tag>DA.[srv1{B}].ソ予2.State</Tag>"),
    };
    state.Map.SetText(lines.join(QStringLiteral("\r\n")));
    // Guards the premise of the test: with a codec that keeps ASCII, the identifiers would not be
    // read from decoded lines and the checks below would prove nothing about that path.
    ASSERT_FALSE(state.Map.Codec().KeepsAscii()) << "the map is kept in its own bytes";
    BuildDeviceTree(state.Tree, state.Map);
    TDeviceNode *device =
        NodeAt(state.Tree, {QStringLiteral("[srv1{...}]"), QStringLiteral("ソ予")});
    ASSERT_NE(device, nullptr);
    // Index 2 is left out: its device, ソ予2, only begins with the same name, under an identifier
    // that index 1 uses too.
    EXPECT_EQ(ReferenceLines(state.Map, NodePatterns(state.Map, *device)),
              (std::vector<int>{0, 1}));
    TFakeWindow window;
    window.Inputs = {QStringLiteral("機器")};
    const std::unique_ptr<TEdit> edit = RunRename(state, window, device);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->ChangedMapLines(), 2);
    // Each line keeps its own identifier, {A} here and {B} in the next, and only the device name
    // changes.
    EXPECT_EQ(state.Map.Line(0), QStringLiteral("<Tag>DA.[srv1{A}].機器.State</Tag>"));
    EXPECT_EQ(state.Map.Line(1), QStringLiteral("|Tag|:|DA.[srv1{B}].機器.Alarm|"));
    EXPECT_EQ(state.Map.Line(2), lines[2]);
}

} // namespace
