// Device renames and moves made together by TDeviceEditBatch against the same edits made one
// after another by RunRename and RunMove, on a map built from pieces of references run together
// in any order: both sessions must end with the same bytes, tree, change log, questions, messages
// and records.

#include "FuzzSupport.h"
#include "FuzzTree.h"
#include "model/OPCTagHelper.h"
#include "workflows/DeviceEditBatch.h"
#include "workflows/Workflows.h"

#include <fuzzer/FuzzedDataProvider.h>
#include <vector>

namespace {

// Types the names it is given, says Yes or OK (a move, a merge), and keeps what it was told.
class TRecordingWindow : public IWindowOps {
public:
    QString Map;
    QStringList Names;
    QStringList Told; // log lines, statuses and messages, in order
    QString MapPath() override { return Map; }
    void ClearLog() override {}
    void AppendLog(const QString &line) override { Told.append(line); }
    TMsgResult ShowMessage(const TMessageBox &box) override
    {
        Told.append(box.Text);
        return box.Buttons == TMsgButtons::YesNo ? TMsgResult::Yes : TMsgResult::OK;
    }
    std::optional<QString> InputQuery(const QString &, const QString &, const QString &) override
    {
        return Names.isEmpty() ? std::nullopt : std::optional<QString>(Names.takeFirst());
    }
    std::shared_ptr<void> ShowBusyCursor() override { return {}; }
    void ExpandNode(TDeviceNode *) override {}
    void ShowStatus(const QString &text, bool) override { Told.append(text); }
};

template <size_t N> QString Pick(FuzzedDataProvider &input, const char16_t *const (&choices)[N])
{
    return QString::fromUtf16(choices[input.ConsumeIntegralInRange<size_t>(0, N - 1)]);
}

// What a line is put together from: whole tag paths and the pieces that delimit them, so that
// references run into each other, stop short or sit inside other text.
const char16_t *const Pieces[] = {
    u"|Tag|:|DA.[s1{6C1F4A97-3E05-4D9B-B2C3-91A7F0D5E26B}].",
    u"|Tag|:|DA.[s1{0A1B2C3D-0000-4000-8000-000000000001}].",
    u"|Tag|:|DA.[s2{6C1F4A97-3E05-4D9B-B2C3-91A7F0D5E26B}].",
    u"|Tag|:|DA.[10.0.0.1{6C1F4A97-3E05-4D9B-B2C3-91A7F0D5E26B}].",
    u"DA.[s1{6C1F4A97-3E05-4D9B-B2C3-91A7F0D5E26B}].",
    u"DA.[s2{x}].",
    u"DA.[s{1{x}].",
    u"DA.[",
    u"D1.",
    u"D10.",
    u"Пульт.",
    u"ВводDA.",
    u"DA.",
    u"Sub.",
    u"System.",
    u"{",
    u"}",
    u"]",
    u"[",
    u".",
    u"x",
    u"Value|",
    u"State|",
    u" ",
    u"DA.[s1{", // a class identifier that runs on into the next reference
    u"DA.[s2{",
};
const char16_t *const Names[] = {u"D1",  u"D10", u"D",   u"Пульт", u"Sub",    u"ВводDA",
                                 u"a.b", u"Q",   u"DA",  u"x",     u"System", u"D1_",
                                 u"{",   u"",    u"Ж D", u"A",     u"s1",     u"DA."};

QByteArray MapBytes(FuzzedDataProvider &input)
{
    QString text;
    for (int lines = input.ConsumeIntegralInRange(1, 24); lines > 0; --lines) {
        for (int pieces = input.ConsumeIntegralInRange(1, 8); pieces > 0; --pieces)
            text += Pick(input, Pieces);
        text += QStringLiteral("\r\n");
    }
    return "\xEF\xBB\xBF" + text.toUtf8();
}

std::vector<TDeviceNode *> Devices(const TDeviceTree &tree)
{
    return NodesInOrder(tree, [](const TDeviceNode *node) { return node->Level() >= 2; });
}

std::vector<TDeviceNode *> Servers(const TDeviceTree &tree)
{
    return NodesInOrder(tree, [](const TDeviceNode *node) { return node->Level() == 1; });
}

QStringList TreeLines(const TDeviceTree &tree)
{
    QStringList lines;
    for (const TDeviceNode *node :
         NodesInOrder(tree, [](const TDeviceNode *candidate) { return candidate->Level() >= 1; }))
        lines.append(QString::number(node->Level()) + u' ' + node->Text());
    return lines;
}

void ExpectSameEdits(const std::vector<std::unique_ptr<TEdit>> &together,
                     const std::vector<std::unique_ptr<TEdit>> &alone)
{
    FUZZ_CHECK(together.size() == alone.size());
    for (size_t e = 0; e < alone.size(); ++e) {
        FUZZ_CHECK(together[e]->LoggedLines == alone[e]->LoggedLines);
        FUZZ_CHECK(together[e]->ChangedMapLines() == alone[e]->ChangedMapLines());
        const std::vector<TMapReplacement> &a = together[e]->MapChanges();
        const std::vector<TMapReplacement> &b = alone[e]->MapChanges();
        FUZZ_CHECK(a.size() == b.size());
        for (size_t r = 0; r < a.size(); ++r) {
            FUZZ_CHECK(a[r].OldPattern == b[r].OldPattern);
            FUZZ_CHECK(a[r].NewPattern == b[r].NewPattern);
            FUZZ_CHECK(a[r].Positions == b[r].Positions);
            FUZZ_CHECK(a[r].ChangedLines == b[r].ChangedLines);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    WriteScratch(QStringLiteral("opcclient.conf"),
                 "<?xml version=\"1.0\"?><opcclient><opc_da_server_list><server host=\"s1\"/>"
                 "<server host=\"s2\"/><server host=\"10.0.0.1\"/></opc_da_server_list>"
                 "</opcclient>\r\n");
    const QString map = WriteScratch(QStringLiteral("map.conf"), MapBytes(input));
    TRecordingWindow togetherWindow, aloneWindow;
    togetherWindow.Map = aloneWindow.Map = map;
    TEditingState together, alone;
    RunLoad(together, togetherWindow);
    RunLoad(alone, aloneWindow);
    if (Devices(alone.Tree).empty())
        return 0;
    const QByteArray original = alone.Map.Bytes().toByteArray();

    TDeviceEditBatch batch(together, togetherWindow);
    std::vector<std::unique_ptr<TEdit>> togetherEdits, aloneEdits;
    bool failed = false;
    std::vector<bool> madeAlone; // for each edit in the batch: whether its workflow made it
    const auto apply = [&] {
        if (batch.IsEmpty())
            return;
        TDeviceEditBatch::TResult result = batch.Apply();
        for (auto &edit : result.Edits)
            togetherEdits.push_back(std::move(edit));
        // A rename fails in the batch where it failed alone, and only there.
        const size_t made = result.Failed < 0 ? madeAlone.size() : size_t(result.Failed);
        for (size_t r = 0; r < made; ++r)
            FUZZ_CHECK(madeAlone[r]);
        if (result.Failed >= 0)
            FUZZ_CHECK(!madeAlone[made]);
        failed = failed || result.Failed >= 0;
        madeAlone.clear();
    };
    for (int edits = input.ConsumeIntegralInRange(1, 12); edits > 0 && !failed; --edits) {
        const std::vector<TDeviceNode *> aloneDevices = Devices(alone.Tree);
        const std::vector<TDeviceNode *> togetherDevices = Devices(together.Tree);
        const std::vector<TDeviceNode *> aloneServers = Servers(alone.Tree);
        const std::vector<TDeviceNode *> togetherServers = Servers(together.Tree);
        FUZZ_CHECK(aloneDevices.size() == togetherDevices.size());
        FUZZ_CHECK(aloneServers.size() == togetherServers.size());
        const size_t pick = input.ConsumeIntegralInRange<size_t>(0, aloneDevices.size() - 1);
        // A move when the node is a device; the server by number, its own one included.
        const bool move = aloneDevices[pick]->Level() == 2 && input.ConsumeBool();
        const size_t server =
            move ? input.ConsumeIntegralInRange<size_t>(0, aloneServers.size() - 1) : 0;
        const QString answer = move ? QString() : Pick(input, Names);

        const size_t aloneBefore = aloneEdits.size();
        std::unique_ptr<TEdit> aloneEdit;
        if (move) {
            aloneEdit = RunMove(alone, aloneWindow, aloneDevices[pick], aloneServers[server]);
        } else {
            aloneWindow.Names = {answer};
            aloneEdit = RunRename(alone, aloneWindow, aloneDevices[pick]);
        }
        if (aloneEdit)
            aloneEdits.push_back(std::move(aloneEdit));

        // As maptags-cli: into the batch, or into a new one once the batch is applied, or alone.
        TDeviceNode *node = togetherDevices[pick];
        QString name = answer;
        name.replace(u'.', u'_');
        const auto take = [&] {
            return move ? batch.AddMove(node, togetherServers[server])
                        : answer != node->Text() && batch.AddRename(node, name);
        };
        bool taken = take();
        if (!taken) {
            apply();
            if (failed)
                break;
            taken = take();
        }
        if (taken) {
            madeAlone.push_back(aloneEdits.size() > aloneBefore);
            continue;
        }
        std::unique_ptr<TEdit> edit;
        if (move) {
            edit = RunMove(together, togetherWindow, node, togetherServers[server]);
        } else {
            togetherWindow.Names = {answer};
            edit = RunRename(together, togetherWindow, node);
        }
        if (edit)
            togetherEdits.push_back(std::move(edit));
    }
    apply();
    // A rename that found no reference ends the batch's run; the edits one at a time went on.
    if (failed)
        return 0;

    FUZZ_CHECK(together.Map.Bytes() == alone.Map.Bytes());
    FUZZ_CHECK(TreeLines(together.Tree) == TreeLines(alone.Tree));
    FUZZ_CHECK(togetherWindow.Told == aloneWindow.Told);
    FUZZ_CHECK(together.UnsavedLogLines == alone.UnsavedLogLines);
    FUZZ_CHECK(together.MapChanged == alone.MapChanged);
    ExpectSameEdits(togetherEdits, aloneEdits);

    // The records take the map back to the load's bytes.
    for (auto edit = togetherEdits.rbegin(); edit != togetherEdits.rend(); ++edit)
        RunUndo(together, togetherWindow, **edit);
    FUZZ_CHECK(together.Map.Bytes() == QByteArrayView(original));
    return 0;
}
