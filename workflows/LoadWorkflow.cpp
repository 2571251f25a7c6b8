#include "model/DevicePaths.h"
#include "workflows/ChangeLog.h"
#include "workflows/PathRules.h"
#include "workflows/Workflows.h"

#include <QFileInfo>

namespace {

// A file, or a link that leads to one; a folder does not count.
bool FileExists(const QString &path)
{
    return QFileInfo(path).isFile();
}

QStringList RegisteredHosts(IXMLOpcclientType &config)
{
    QStringList hosts;
    const auto servers = config.GetOpc_da_server_list();
    for (int i = 0; i < servers->Count(); ++i)
        hosts.append(servers->GetServer(i)->GetHost());
    return hosts;
}

// The registered hosts that no server node under the tree's first node names, in their order.
QStringList UnconfiguredHosts(QStringList hosts, const TDeviceNode &protocolNode)
{
    for (int i = 0; i < protocolNode.ChildCount(); ++i)
        hosts.removeAll(HostOfServerNode(protocolNode.Child(i)->Text()));
    return hosts;
}

void DeleteServers(TEditingState &state, IWindowOps &window, const QStringList &hosts)
{
    const auto servers = state.Configuration->GetOpc_da_server_list();
    for (const QString &host : hosts) {
        int index = 0;
        while (index < servers->Count()) {
            if (servers->GetServer(index)->GetHost() == host) {
                servers->Delete(index);
                AppendChangeLogEntry(state, window, QStringLiteral(". Удален OPC-сервер: ") + host);
            } else {
                ++index;
            }
        }
    }
}

TMsgResult ShowBox(IWindowOps &window, TMsgKind kind, const QString &text, TMsgIcon icon)
{
    return window.ShowMessage({kind, text, icon, TMsgButtons::OK, TMsgResult::OK});
}

} // namespace

void RunLoad(TEditingState &state, IWindowOps &window)
{
    // The hourglass stays on until the load ends, message boxes included.
    const auto busy = window.ShowBusyCursor();

    // Every load starts the editing afresh.
    window.ClearLog();
    state.ChangeCounter = 1;
    state.MapChanged = false;
    state.ConfigChanged = false;

    // opcclient.conf lies beside the map.
    const QString mapPath = window.MapPath();
    state.ConfigPath = ConfigPathFor(mapPath);

    // Without a configuration the load stops. The tree goes too: what it shows belongs to
    // files the path box no longer names, and must not be edited.
    if (!FileExists(state.ConfigPath)) {
        state.Tree.Clear();
        ShowBox(window, TMsgKind::TopMost,
                QStringLiteral("Не найден файл:\r\n%1").arg(state.ConfigPath), TMsgIcon::Error);
        return;
    }

    state.Tree.Clear();

    if (!FileExists(mapPath)) {
        ShowBox(window, TMsgKind::Application, QStringLiteral("Файл карты  не найден "),
                TMsgIcon::Error);
        return;
    }

    // From here on the edits belong to this map file.
    state.Map.LoadFromFile(mapPath);
    state.LoadedMapPath = QFileInfo(mapPath).absoluteFilePath();

    // ... and to this configuration file.
    state.Configuration.reset();
    state.Configuration = LoadOpcclient(state.ConfigPath);
    state.LoadedConfigPath = QFileInfo(state.ConfigPath).absoluteFilePath();

    const QStringList hosts = RegisteredHosts(*state.Configuration);

    // The tree holds each distinct device path once, in the collated order of the scan.
    {
        const QStringList devicePaths = CollectDevicePaths(state.Map);
        if (!devicePaths.isEmpty())
            BuildDeviceTree(state.Tree, devicePaths);
    }

    if (state.Tree.Count() == 0) {
        ShowBox(window, TMsgKind::Application,
                QStringLiteral("На карте нет настроенных примитивов"), TMsgIcon::Information);
        return;
    }

    // The server nodes become visible.
    TDeviceNode *protocolNode = state.Tree.FirstNode();
    window.ExpandNode(protocolNode);

    // Servers the configuration registers but no tag of the map names.
    const QStringList unconfigured = UnconfiguredHosts(hosts, *protocolNode);
    if (unconfigured.isEmpty())
        return;

    // The letters ОРС of the question are Cyrillic.
    const QString question =
        QStringLiteral("Обнаружены зарегистрированные ОРС-сервера, \r\nкоторые не настроены на "
                       "карте:\r\n") +
        CommaText(unconfigured) + QStringLiteral("\r\n") +
        QStringLiteral("Удалить их из конфигурации?");
    if (window.ShowMessage({TMsgKind::Application, question, TMsgIcon::Warning,
                            TMsgButtons::OKCancel, TMsgResult::OK,
                            TQuestion::RemoveUnusedServers}) != TMsgResult::OK)
        return;

    state.ConfigChanged = true;
    DeleteServers(state, window, unconfigured);
}
