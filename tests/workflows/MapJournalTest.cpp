// The journal of a run of edits gives, for each edit, exactly the lines it changed and each
// line's bytes before and after it, as snapshots of the map taken between the edits show them.
#include "workflows/MapJournal.h"
#include "WorkflowFixture.h"

#include <QStringEncoder>
#include <set>

namespace {

// Encoding is read only when Ansi is false, so the windows-1251 case leaves it at its default
// value.
struct TEncodingCase {
    const char *Name;
    QStringConverter::Encoding Encoding;
    bool Ansi; // windows-1251 without a mark
};

class MapJournalTest : public WorkflowTest, public ::testing::WithParamInterface<TEncodingCase> {
protected:
    // Every line's bytes as the map holds them now.
    std::vector<QByteArray> Snapshot() const
    {
        // toByteArray makes copies of the bytes, so later edits of the map cannot alter a snapshot
        // already taken.
        std::vector<QByteArray> lines;
        for (int i = 0; i < State.Map.Count(); ++i)
            lines.push_back(State.Map.LineBytes(i).toByteArray());
        return lines;
    }
};

// Runs four edits, takes a snapshot after each and compares the journal with the differences
// between neighbouring snapshots.
TEST_P(MapJournalTest, GivesEachEditsLinesBeforeAndAfter)
{
    const QStringList lines = {
        QStringLiteral("[Primitives]"),
        QStringLiteral("<Tag>DA.[S1") + Id + QStringLiteral("].D1.V</Tag>"),
        // Two references on one line, one of them rewritten by a later edit again.
        QStringLiteral("<Tag>DA.[S1") + Id + QStringLiteral("].D1.W</Tag><Tag>DA.[S1") + Id +
            QStringLiteral("].D2.W</Tag>"),
        QStringLiteral("; между ними"),
        QStringLiteral("<Tag>DA.[S2") + Id + QStringLiteral("].D3.V</Tag>"),
        QStringLiteral("<Tag>DA.[S1") + Id + QStringLiteral("].D2.Канал.V</Tag>"),
        QStringLiteral("[End]"),
    };
    // The marked encodings are written by hand with a byte order mark and the same line ends.
    if (GetParam().Ansi) {
        WriteMap(lines);
    } else {
        QStringEncoder encoder(GetParam().Encoding, QStringConverter::Flag::WriteBom);
        WriteBytes(MapFile(), encoder.encode(lines.join(QStringLiteral("\r\n")) + "\r\n"));
    }
    WriteConfig({QStringLiteral("host=\"S1\""), QStringLiteral("host=\"S2\"")});
    Load();

    // Starts with the map as loaded, so edit n lies between snapshots n and n + 1.
    std::vector<std::vector<QByteArray>> snapshots{Snapshot()};
    std::vector<std::unique_ptr<TEdit>> edits;
    // Nodes are looked up at the time of the call, so each path must use the names left by the
    // edits before it.
    const auto rename = [&](const QStringList &node, const QString &name) {
        Window.Inputs = {name};
        edits.push_back(RunRename(State, Window, Node(node)));
        ASSERT_NE(edits.back(), nullptr);
        snapshots.push_back(Snapshot());
    };
    rename({QStringLiteral("[S1{...}]")}, QStringLiteral("Сервер-номер-один")); // grows
    rename({QStringLiteral("[Сервер-номер-один{...}]"), QStringLiteral("D1")},
           QStringLiteral("Њ")); // shrinks; U+040A holds an LF byte in UTF-16
    Window.Answers = {TMsgResult::Yes};
    edits.push_back(RunMove(
        State, Window, Node({QStringLiteral("[Сервер-номер-один{...}]"), QStringLiteral("D2")}),
        Node({QStringLiteral("[S2{...}]")})));
    ASSERT_NE(edits.back(), nullptr);
    snapshots.push_back(Snapshot());
    rename({QStringLiteral("[Сервер-номер-один{...}]")}, QStringLiteral("S9")); // the same runs

    // Plain pointers; the edits stay owned by the list above, which outlives the journal.
    std::vector<const TEdit *> journaled;
    for (const auto &edit : edits)
        journaled.push_back(edit.get());
    // Built after the last edit, when the map holds only the final lines; the earlier bytes must
    // come out of the edits.
    const TMapJournal journal(State.Map, journaled);
    ASSERT_EQ(journal.EditCount(), 4);
    std::set<int> all;
    for (int edit = 0; edit < journal.EditCount(); ++edit) {
        SCOPED_TRACE(edit);
        std::vector<int> differing;
        for (int line = 0; line < State.Map.Count(); ++line)
            if (snapshots[size_t(edit)][size_t(line)] != snapshots[size_t(edit) + 1][size_t(line)])
                differing.push_back(line);
        EXPECT_EQ(journal.Lines(edit), differing);
        for (const int line : journal.Lines(edit)) {
            SCOPED_TRACE(line);
            // For the first edit this asks for the state after edit -1, which stands for the map
            // as loaded.
            EXPECT_EQ(journal.LineAfter(line, edit - 1), snapshots[size_t(edit)][size_t(line)]);
            EXPECT_EQ(journal.LineAfter(line, edit), snapshots[size_t(edit) + 1][size_t(line)]);
            all.insert(line);
        }
    }
    // The set sorts the lines and drops repeats, as AllLines must do.
    EXPECT_EQ(journal.AllLines(), std::vector<int>(all.begin(), all.end()));
    EXPECT_EQ(journal.AllLines(), (std::vector<int>{1, 2, 5}));
}

// The same edits run over one-byte, variable-width and two-byte text in both byte orders, so line
// positions counted in characters instead of bytes would show.
INSTANTIATE_TEST_SUITE_P(
    Encodings, MapJournalTest,
    ::testing::Values(TEncodingCase{"Windows1251", {}, true},
                      TEncodingCase{"Utf8", QStringConverter::Utf8, false},
                      TEncodingCase{"Utf16LE", QStringConverter::Utf16LE, false},
                      TEncodingCase{"Utf16BE", QStringConverter::Utf16BE, false}),
    [](const auto &info) { return std::string(info.param.Name); });

} // namespace
