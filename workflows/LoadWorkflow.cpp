#include "errors/MaptagsError.h"
#include "model/DevicePaths.h"
#include "workflows/ChangeLog.h"
#include "workflows/PathRules.h"
#include "workflows/SaveTransaction.h"
#include "workflows/ServerInventory.h"
#include "workflows/Workflows.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStringBuilder>
#include <optional>
#include <utility>
#include <vector>

namespace {

// A file, or a link that leads to one; a folder does not count.
bool FileExists(const QString &path)
{
    return QFileInfo(path).isFile();
}

// Deletes every entry whose host is one of hosts in one pass over the list, then logs each
// deletion, host by host in the order of hosts. What the edit keeps of each host shares the text
// of hosts: a list of a few hundred thousand entries is deleted at once.
void DeleteServers(TEditingState &state, IWindowOps &window, TEdit &edit, const QStringList &hosts)
{
    const auto servers = state.Configuration->GetOpc_da_server_list();
    // Each host's first place in hosts, and the entries deleted for the host at each place.
    QHash<QString, qsizetype> firstPlace;
    firstPlace.reserve(hosts.size());
    for (qsizetype place = hosts.size() - 1; place >= 0; --place)
        firstPlace.insert(hosts[place], place);
    std::vector<int> deleted(size_t(hosts.size()), 0);
    qsizetype deletions = 0;
    edit.ReserveConfigSteps(hosts.size()); // at least one entry each
    // From the last entry, so that an index still names the same entry after a deletion.
    for (int index = servers->Count() - 1; index >= 0; --index) {
        const auto place = firstPlace.constFind(servers->GetServer(index)->GetHost());
        if (place != firstPlace.cend()) {
            edit.DeleteServer(servers, index, hosts[*place]);
            ++deleted[size_t(*place)];
            ++deletions;
        }
    }
    firstPlace = {};
    edit.LoggedLines.reserve(edit.LoggedLines.size() + deletions);
    for (qsizetype place = 0; place < hosts.size(); ++place)
        for (int n = deleted[size_t(place)]; n > 0; --n)
            edit.LoggedLines.append(AppendChangeLogEntry(
                state, window, QStringLiteral(". Удален OPC-сервер: ") % hosts[place]));
}

TMsgResult ShowBox(IWindowOps &window, TMsgKind kind, const QString &text, TMsgIcon icon)
{
    return window.ShowMessage({kind, text, icon, TMsgButtons::OK, TMsgResult::OK});
}

} // namespace

std::unique_ptr<TEdit> RunLoad(TEditingState &state, IWindowOps &window, TUnsavedEdits unsavedEdits,
                               TMapKept kept)
{
    // Edits not yet saved are dropped only when the user agrees.
    if (unsavedEdits == TUnsavedEdits::Ask && !MayDiscardEdits(state, window))
        return nullptr;

    // The hourglass stays on until the load ends, message boxes included.
    const auto busy = window.ShowBusyCursor();

    // Every load starts the editing afresh.
    window.ClearLog();
    state.UnsavedLogLines.clear();
    state.SavedMapStamp = {};
    state.SavedConfigStamp = {};
    state.ChangeCounter = 1;
    state.MapChanged = false;
    state.ConfigChanged = false;

    // opcclient.conf lies beside the map.
    const QString mapPath = window.MapPath();
    state.ConfigPath = ConfigPathFor(mapPath);

    // A save that a crash interrupted is finished or put back before the files are read; while
    // another program saves, its save is its own. What stands in the way is said, and the load
    // reads the files as they are.
    try {
        const TSaveLock lock(mapPath, false);
        if (lock.Held())
            ResolveInterruptedSave(mapPath, window);
    } catch (const EMaptagsError &error) {
        ShowBox(window, TMsgKind::Application, error.Message(), TMsgIcon::Warning);
    }

    // Without a configuration the load stops. The tree goes too: what it shows belongs to
    // files the path box no longer names, and must not be edited.
    if (!FileExists(state.ConfigPath)) {
        state.Tree.Clear();
        state.LoadedMapCensus = {};
        ShowBox(window, TMsgKind::TopMost,
                QStringLiteral("Не найден файл:\r\n%1").arg(state.ConfigPath), TMsgIcon::Error);
        return nullptr;
    }

    state.Tree.Clear();
    state.LoadedMapCensus = {};

    if (!FileExists(mapPath)) {
        ShowBox(window, TMsgKind::Application, QStringLiteral("Файл карты  не найден "),
                TMsgIcon::Error);
        return nullptr;
    }

    // From here on the edits belong to this map file.
    std::optional<TMapScan> scan;
    if (kept == TMapKept::TreeOnly)
        scan = ScanMapFile(mapPath, state.Map.AnsiCodePage());
    else
        state.Map.LoadFromFile(mapPath);
    state.LoadedMapPath = QFileInfo(mapPath).absoluteFilePath();

    // ... and to this configuration file.
    state.Configuration.reset();
    state.Configuration = LoadOpcclient(state.ConfigPath);
    state.LoadedConfigPath = QFileInfo(state.ConfigPath).absoluteFilePath();

    // The tree holds each distinct device path once, in the collated order of the scan.
    state.LoadedMapCensus =
        scan ? BuildDeviceTree(state.Tree, std::move(*scan), DevicePathCollator())
             : BuildDeviceTree(state.Tree, state.Map);

    if (state.Tree.Count() == 0) {
        ShowBox(window, TMsgKind::Application,
                QStringLiteral("На карте нет настроенных примитивов"), TMsgIcon::Information);
        return nullptr;
    }

    // The server nodes become visible.
    TDeviceNode *protocolNode = state.Tree.FirstNode();
    window.ExpandNode(protocolNode);

    // A host registered twice: a rename renames every entry, the user should know there are
    // several.
    if (const QStringList duplicated = DuplicatedHosts(state); !duplicated.isEmpty())
        ShowBox(window, TMsgKind::Application,
                QStringLiteral("В файле\r\n%1\r\nнесколько записей с одним и тем же "
                               "OPC-сервером: %2\r\nПереименование сервера изменит их все.")
                    .arg(QDir::toNativeSeparators(state.ConfigPath), CommaText(duplicated)),
                TMsgIcon::Warning);

    // Servers the configuration registers but no tag of the map names under DA; only the
    // servers of DA are registered in opcclient.conf.
    // The letters ОРС of the question are Cyrillic. The hosts are written into the question as
    // they are found, never gathered first: a long server list makes megabytes of them.
    QString question = QStringLiteral("Обнаружены зарегистрированные ОРС-сервера, \r\nкоторые "
                                      "не настроены на карте:\r\n");
    TCommaTextWriter unconfigured(question);
    ForEachUnusedServerHost(state, [&](const QString &host) { unconfigured.Add(host); });
    if (unconfigured.Count() == 0)
        return nullptr;
    unconfigured.Finish();
    question += QStringLiteral("\r\nУдалить их из конфигурации?");
    if (window.ShowMessage({TMsgKind::Application, question, TMsgIcon::Warning,
                            TMsgButtons::OKCancel, TMsgResult::OK,
                            TQuestion::RemoveUnusedServers}) != TMsgResult::OK)
        return nullptr;

    return RunRemoveUnusedServers(state, window);
}

std::unique_ptr<TEdit> RunRemoveUnusedServers(TEditingState &state, IWindowOps &window)
{
    const QStringList unconfigured = UnusedServerHosts(state);
    if (unconfigured.isEmpty())
        return nullptr;
    auto edit = std::make_unique<TEdit>(state);
    DeleteServers(state, window, *edit, unconfigured);
    edit->Finish(false, true);
    ShowEditStatus(window, *edit);
    return edit;
}
