#include "main/ChangeLog.h"
#include "main/PathRules.h"
#include "main/Workflows.h"
#include "model/DevicePaths.h"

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
    const auto servers = state.OPCCL->GetOpc_da_server_list();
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
    // 1. The hourglass stays on until the load ends, message boxes included.
    const auto hourglass = window.ChangeToHourglass();

    // 2. Every load starts the editing afresh.
    window.ClearLog();
    state.FCOunter = 1;
    state.FMAPChanged = false;
    state.FOPCChanged = false;

    // 3. opcclient.conf beside the map.
    const QString mapPath = window.MapPath();
    state.FOPCFileName = ConfigPathFor(mapPath);

    // 4. Without a configuration the load stops. The tree goes too: what it shows belongs to
    // files the path box no longer names, and must not be edited.
    if (!FileExists(state.FOPCFileName)) {
        state.Tree.Clear();
        ShowBox(window, TMsgKind::TopMost,
                QStringLiteral("Не найден файл:\r\n%1").arg(state.FOPCFileName), TMsgIcon::Error);
        return;
    }

    // 5.
    state.Tree.Clear();

    // 6.
    if (!FileExists(mapPath)) {
        ShowBox(window, TMsgKind::Application, QStringLiteral("Файл карты  не найден "),
                TMsgIcon::Error);
        return;
    }

    // 7. From here on the edits belong to this map file.
    state.slMap.LoadFromFile(mapPath);
    state.FLoadedMapPath = QFileInfo(mapPath).absoluteFilePath();

    // 8. ... and to this configuration file.
    state.OPCCL.reset();
    state.OPCCL = LoadOpcclient(state.FOPCFileName);
    state.FLoadedOPCFileName = QFileInfo(state.FOPCFileName).absoluteFilePath();

    // 9.
    const QStringList hosts = RegisteredHosts(*state.OPCCL);

    // 10, 11.
    {
        const QStringList devicePaths = CollectDevicePaths(state.slMap);
        if (!devicePaths.isEmpty())
            BuildDeviceTree(state.Tree, devicePaths);
    }

    // 12.
    if (state.Tree.Count() == 0) {
        ShowBox(window, TMsgKind::Application,
                QStringLiteral("На карте нет настроенных примитивов"), TMsgIcon::Information);
        return;
    }

    // 13. The server nodes become visible.
    TDeviceNode *protocolNode = state.Tree.FirstNode();
    window.ExpandNode(protocolNode);

    // 14, 15.
    const QStringList unconfigured = UnconfiguredHosts(hosts, *protocolNode);
    if (unconfigured.isEmpty())
        return;

    // 16. The letters ОРС of the question are Cyrillic.
    const QString question =
        QStringLiteral("Обнаружены зарегистрированные ОРС-сервера, \r\nкоторые не настроены на "
                       "карте:\r\n") +
        CommaText(unconfigured) + QStringLiteral("\r\n") +
        QStringLiteral("Удалить их из конфигурации?");
    if (window.ShowMessage({TMsgKind::Application, question, TMsgIcon::Warning,
                            TMsgButtons::OKCancel, TMsgResult::OK}) != TMsgResult::OK)
        return;

    // 17.
    state.FOPCChanged = true;
    DeleteServers(state, window, unconfigured);
}
