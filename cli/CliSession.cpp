#include "cli/CliSession.h"

#include "cli/TreeText.h"
#include "errors/MaptagsError.h"
#include "model/DevicePaths.h"
#include "workflows/ServerInventory.h"
#include "workflows/Workflows.h"

#include <QFileInfo>
#include <algorithm>

namespace {

// "srv1" and "[srv1{...}]" both name the server node [srv1{...}].
QString ServerNodeText(const QString &server)
{
    return server.startsWith(u'[') ? server : u'[' + server + QStringLiteral("{...}]");
}

// The elements of a node path as the tree shows it: "[srv1{...}].Pult1.Line2", with or without
// a leading "DA.". The server element ends at its "]", so a dotted host stays one element.
QStringList PathElements(QString path)
{
    if (path.startsWith(QStringLiteral("DA.[")))
        path.remove(0, 3);
    QStringList elements;
    if (path.startsWith(u'[')) {
        const qsizetype end = path.indexOf(QStringLiteral("]."));
        if (end < 0)
            return {path};
        elements.append(path.left(end + 1));
        path.remove(0, end + 2);
    }
    elements += path.split(u'.');
    return elements;
}

TDeviceNode *NodeAtPath(const TDeviceTree &tree, const QString &path)
{
    TDeviceNode *node = OpcDaNode(tree);
    for (const QString &element : PathElements(path)) {
        if (!node)
            break;
        node = FindChildNode(tree, node, element);
    }
    return node;
}

} // namespace

TCliSession::TCliSession(const QString &mapPath, const TCliOptions &options, std::FILE *out,
                         std::FILE *err)
    : FOptions(options), FOut(out), FErr(err), FWindow(mapPath, out, err)
{
    FWindow.Merge = options.Merge;
}

void TCliSession::Say(std::FILE *stream, const QString &text)
{
    // The tool's own complaints name it; boxes of the workflows and reports stand as they are.
    const QString prefix = stream == FErr ? QStringLiteral("maptags-cli: ") : QString();
    std::fputs((prefix + text + u'\n').toLocal8Bit().constData(), stream);
    std::fflush(stream);
}

TCliExit TCliSession::Run(const std::vector<TCliCommand> &commands)
{
    using TKind = TCliCommand::TKind;
    const bool removeUnused = std::any_of(commands.begin(), commands.end(), [](const auto &c) {
        return c.Kind == TKind::RemoveUnusedServers;
    });
    try {
        if (const TCliExit loaded = Load(removeUnused); loaded != TCliExit::Done)
            return loaded;
        for (const TCliCommand &command : commands) {
            TCliExit result = TCliExit::Done;
            switch (command.Kind) {
            case TKind::List:
                result = List();
                break;
            case TKind::Check:
                result = Check();
                break;
            default:
                result = Edit(command);
                break;
            }
            if (result != TCliExit::Done)
                return result;
        }
        if (!std::any_of(commands.begin(), commands.end(), IsEdit))
            return TCliExit::Done;
        return Save();
    } catch (const EMaptagsError &error) {
        Say(FErr, error.Message());
        return TCliExit::FileError;
    } catch (const std::exception &error) {
        Say(FErr, QString::fromUtf8(error.what()));
        return TCliExit::FileError;
    }
}

TCliExit TCliSession::Load(bool removeUnusedServers)
{
    FWindow.RemoveUnusedServers = removeUnusedServers;
    RunLoad(FState, FWindow);
    FWindow.RemoveUnusedServers = false;
    // The load names the map it read; a missing map or configuration was reported above.
    if (FState.LoadedMapPath.isEmpty())
        return TCliExit::FileError;
    FWindow.TakeComplaints();
    return TCliExit::Done;
}

TCliExit TCliSession::List()
{
    if (FOptions.Json)
        std::fputs(TreeAsJson(FState.Tree).constData(), FOut);
    else
        std::fputs(TreeAsText(FState.Tree).toLocal8Bit().constData(), FOut);
    std::fflush(FOut);
    return TCliExit::Done;
}

TCliExit TCliSession::Check()
{
    const TTagCensus census = TakeTagCensus(FState.Map);
    const QStringList unused = UnusedServerHosts(FState);
    const QStringList unregistered = UnregisteredServerHosts(FState);
    QStringList unparsed;
    for (const int line : census.UnparsedLines)
        unparsed.append(QString::number(line + 1));
    const auto listed = [](const QStringList &items) {
        return items.isEmpty() ? QStringLiteral("none") : items.join(QStringLiteral(", "));
    };
    Say(FOut, QStringLiteral("tags: %1").arg(census.Tags));
    Say(FOut, QStringLiteral("servers registered but unused: ") + listed(unused));
    Say(FOut, QStringLiteral("servers used but not registered: ") + listed(unregistered));
    Say(FOut, QStringLiteral("lines that look like tags but do not parse: ") + listed(unparsed));
    const QStringList duplicated = DuplicatedHosts(FState);
    if (!duplicated.isEmpty())
        Say(FOut, QStringLiteral("servers registered more than once: ") + listed(duplicated));
    const bool clean =
        unused.isEmpty() && unregistered.isEmpty() && unparsed.isEmpty() && duplicated.isEmpty();
    return clean ? TCliExit::Done : TCliExit::RefusedOrNothingMatched;
}

TCliExit TCliSession::Edit(const TCliCommand &command)
{
    using TKind = TCliCommand::TKind;
    const qsizetype logBefore = FWindow.Log().size();
    switch (command.Kind) {
    case TKind::RemoveUnusedServers:
        // The load already removed them: what it logged is the result.
        if (FState.ConfigChanged)
            return TCliExit::Done;
        Say(FErr, command.Source + QStringLiteral(": no unused servers to remove"));
        return TCliExit::RefusedOrNothingMatched;
    case TKind::RenameServer:
    case TKind::RenameDevice: {
        const bool server = command.Kind == TKind::RenameServer;
        const QString path = command.Arguments[0];
        TDeviceNode *node =
            server ? FindChildNode(FState.Tree, OpcDaNode(FState.Tree), ServerNodeText(path))
                   : NodeAtPath(FState.Tree, path);
        if (!node || (!server && node->Level() < 2)) {
            Say(FErr, QStringLiteral("%1: no %2 %3 on the map")
                          .arg(command.Source,
                               server ? QStringLiteral("server") : QStringLiteral("device"), path));
            return TCliExit::RefusedOrNothingMatched;
        }
        FWindow.NextName = command.Arguments[1];
        RunRename(FState, FWindow, node);
        break;
    }
    case TKind::MoveDevice: {
        TDeviceNode *device = NodeAtPath(FState.Tree, command.Arguments[0]);
        TDeviceNode *server = FindChildNode(FState.Tree, OpcDaNode(FState.Tree),
                                            ServerNodeText(command.Arguments[1]));
        if (!device || device->Level() != 2 || !server) {
            Say(FErr,
                QStringLiteral("%1: no %2 on the map")
                    .arg(command.Source, !device || device->Level() != 2
                                             ? QStringLiteral("device ") + command.Arguments[0]
                                             : QStringLiteral("server ") + command.Arguments[1]));
            return TCliExit::RefusedOrNothingMatched;
        }
        if (!AcceptsDeviceDrop(device, server)) {
            Say(FErr, command.Source + QStringLiteral(": the device is on that server already"));
            return TCliExit::RefusedOrNothingMatched;
        }
        RunMove(FState, FWindow, device, server);
        break;
    }
    default:
        break;
    }
    // A refusal was shown on standard error; an edit that logged nothing changed nothing.
    if (FWindow.TakeComplaints() > 0)
        return TCliExit::RefusedOrNothingMatched;
    if (FWindow.Log().size() == logBefore) {
        Say(FErr, command.Source + QStringLiteral(": nothing changed"));
        return TCliExit::RefusedOrNothingMatched;
    }
    return TCliExit::Done;
}

TCliExit TCliSession::Save()
{
    if (FOptions.DryRun) {
        Say(FOut, QStringLiteral("dry run: nothing written"));
        return TCliExit::Done;
    }
    const bool map = FState.MapChanged;
    const bool config = FState.ConfigChanged && FState.Configuration;
    // A file changed on disk since the load is not overwritten: nobody is there to agree.
    if (!RunClose(FState, FWindow))
        return TCliExit::FileError;
    if (map)
        Say(FOut, QStringLiteral("written: ") + FState.LoadedMapPath);
    if (config)
        Say(FOut, QStringLiteral("written: ") + FState.LoadedConfigPath);
    return TCliExit::Done;
}
