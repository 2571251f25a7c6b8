// The rename and move workflows on a map built from the input, then a save and a reload: the
// tree read back from the saved files holds the paths of the tree as edited. Names are drawn
// from an alphabet that holds every character a name may break the map with.

#include "FuzzSupport.h"
#include "FuzzTree.h"
#include "model/OPCTagHelper.h"
#include "workflows/Workflows.h"

#include <QSet>
#include <fuzzer/FuzzedDataProvider.h>
#include <vector>

namespace {

// Says OK or Yes to every question and types the names it is given.
class TScriptedWindow : public IWindowOps {
public:
    QString Map;
    QStringList Names;
    QString MapPath() override { return Map; }
    void ClearLog() override {}
    void AppendLog(const QString &) override {}
    TMsgResult ShowMessage(const TMessageBox &box) override
    {
        return box.Buttons == TMsgButtons::YesNo ? TMsgResult::Yes : TMsgResult::OK;
    }
    std::optional<QString> InputQuery(const QString &, const QString &, const QString &) override
    {
        return Names.isEmpty() ? std::nullopt : std::optional<QString>(Names.takeFirst());
    }
    std::shared_ptr<void> ShowBusyCursor() override { return {}; }
    void ExpandNode(TDeviceNode *) override {}
};

// Every node's path from the top level, letter case folded: the scan treats paths that differ
// only in letter case as one. A server whose devices all moved away stays in the tree until the
// next load, which no longer finds it: servers without children are left out.
QSet<QString> FoldedPaths(const TDeviceTree &tree)
{
    QSet<QString> paths;
    std::vector<std::pair<const TDeviceNode *, QString>> pending;
    for (int row = 0; row < tree.TopLevelCount(); ++row)
        pending.emplace_back(tree.TopLevel(row), tree.TopLevel(row)->Text().toCaseFolded());
    while (!pending.empty()) {
        const auto [node, path] = pending.back();
        pending.pop_back();
        if (node->Level() != 1 || node->ChildCount() > 0)
            paths.insert(path);
        for (int row = 0; row < node->ChildCount(); ++row)
            pending.emplace_back(node->Child(row),
                                 path + u'~' + node->Child(row)->Text().toCaseFolded());
    }
    return paths;
}

// The nodes in a fixed order, for picking them by number: of the level, or all below the top.
std::vector<TDeviceNode *> Nodes(const TDeviceTree &tree, int level)
{
    return NodesInOrder(tree, [level](const TDeviceNode *node) {
        return level < 0 ? node->Level() > 0 : node->Level() == level;
    });
}

template <size_t N> QString Pick(FuzzedDataProvider &input, const char16_t *const (&choices)[N])
{
    return QString::fromUtf16(choices[input.ConsumeIntegralInRange<size_t>(0, N - 1)]);
}

// No two names differ in letter case alone: the scan keeps one of two paths that differ so, and
// the tree then does not show the map's every reference (in the map it loads from as well).
const char16_t *const Hosts[] = {u"s1", u"s10", u"10.0.0.1", u"пульт"};
const char16_t *const Elements[] = {u"D1", u"D10", u"Dev", u"Пульт", u"System", u"x"};
const char16_t *const Values[] = {u"V", u"State"};
// What a name is typed from: letters of both cases, a dot, spaces, the tag forms' delimiters,
// line breaks and other control characters, Cyrillic and a word the scan knows.
const char16_t *const NameParts[] = {u"a",  u"b",      u"A",      u"B",    u"1",  u".", u"_",  u" ",
                                     u"|",  u"<",      u">",      u"~",    u"[",  u"]", u"{",  u"}",
                                     u"\n", u"\r",     u"\t",     u"\x7f", u"/",  u"&", u"\"", u"д",
                                     u"Д",  u"\u00a0", u"System", u"Tag",  u"D1", u"s1"};

QString Name(FuzzedDataProvider &input)
{
    QString name;
    for (int parts = input.ConsumeIntegralInRange(0, 4); parts > 0; --parts)
        name += Pick(input, NameParts);
    return name;
}

QByteArray MapBytes(FuzzedDataProvider &input)
{
    const QString id = FixedServerId.toString();
    QString text;
    for (int lines = input.ConsumeIntegralInRange(1, 24); lines > 0; --lines) {
        QString tag = QStringLiteral("DA.[") + Pick(input, Hosts) + id + u']';
        for (int elements = input.ConsumeIntegralInRange(1, 4); elements > 0; --elements)
            tag += u'.' + Pick(input, Elements);
        tag += u'.' + Pick(input, Values);
        switch (input.ConsumeIntegralInRange(0, 2)) {
        case 0:
            text += QStringLiteral("<Item><Tag>") + tag + QStringLiteral("</Tag></Item>\r\n");
            break;
        case 1:
            text += QStringLiteral("|Tag|:|") + tag + QStringLiteral("|\r\n");
            break;
        default:
            text += QStringLiteral("<Rect x=\"1\"/>\r\n");
        }
    }
    return "\xEF\xBB\xBF" + text.toUtf8();
}

QByteArray ConfigBytes()
{
    QByteArray xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<opcclient OnlineTimeout=\"5\">"
                     "<opc_da_server_list>";
    for (const char16_t *host : Hosts)
        xml += "<server host=\"" + QString::fromUtf16(host).toUtf8() + "\" enabled=\"1\"/>";
    return xml + "<server host=\"unused\"/></opc_da_server_list></opcclient>\r\n";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    WriteScratch(QStringLiteral("opcclient.conf"), ConfigBytes());
    TScriptedWindow window;
    window.Map = WriteScratch(QStringLiteral("map.conf"), MapBytes(input));

    TEditingState state;
    RunLoad(state, window);
    if (state.Tree.Count() == 0)
        return 0;

    bool merged = false;
    for (int edits = input.ConsumeIntegralInRange(1, 6); edits > 0; --edits) {
        if (input.ConsumeBool()) {
            const std::vector<TDeviceNode *> nodes = Nodes(state.Tree, -1);
            window.Names = {Name(input)};
            if (qEnvironmentVariableIsSet("MAPTAGS_FUZZ_VERBOSE"))
                std::fprintf(stderr, "rename to '%s'\n", qPrintable(window.Names.front()));
            RunRename(state, window,
                      nodes[input.ConsumeIntegralInRange<size_t>(0, nodes.size() - 1)]);
        } else {
            const std::vector<TDeviceNode *> devices = Nodes(state.Tree, 2);
            const std::vector<TDeviceNode *> servers = Nodes(state.Tree, 1);
            if (devices.empty())
                continue;
            TDeviceNode *device =
                devices[input.ConsumeIntegralInRange<size_t>(0, devices.size() - 1)];
            TDeviceNode *server =
                servers[input.ConsumeIntegralInRange<size_t>(0, servers.size() - 1)];
            if (AcceptsDeviceDrop(device, server) &&
                FindChildNode(state.Tree, server, device->Text()))
                merged = true;
            if (qEnvironmentVariableIsSet("MAPTAGS_FUZZ_VERBOSE"))
                std::fprintf(stderr, "move %s to %s\n", qPrintable(device->Text()),
                             qPrintable(server->Text()));
            RunMove(state, window, device, server);
        }
    }

    // Saved as the close saves them, then read back as a fresh load reads them.
    state.Map.SaveToFile(window.Map);
    state.Configuration->OwnerDocument()->SaveToFile(ScratchPath(QStringLiteral("opcclient.conf")));
    TEditingState reloaded;
    window.Names.clear();
    RunLoad(reloaded, window);
    QSet<QString> edited = FoldedPaths(state.Tree);
    const QSet<QString> reread = FoldedPaths(reloaded.Tree);
    // A merging move leaves the target's namesake as it was, so the moved device's sub-devices
    // show only after the next load.
    if (qEnvironmentVariableIsSet("MAPTAGS_FUZZ_VERBOSE")) {
        QStringList a(edited.begin(), edited.end()), b(reread.begin(), reread.end());
        a.sort();
        b.sort();
        std::fprintf(stderr, "map:\n%s\nedited:\n%s\nreread:\n%s\n", qPrintable(state.Map.Text()),
                     qPrintable(a.join(u'\n')), qPrintable(b.join(u'\n')));
    }
    if (merged)
        FUZZ_CHECK(edited.subtract(reread).isEmpty());
    else
        FUZZ_CHECK(edited == reread);
    return 0;
}
