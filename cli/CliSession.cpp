#include "cli/CliSession.h"

#include "cli/RefsCommand.h"
#include "cli/SessionDiff.h"
#include "cli/TreeText.h"
#include "errors/MaptagsError.h"
#include "model/DevicePaths.h"
#include "model/OPCTagHelper.h"
#include "support/Console.h"
#include "workflows/PathRules.h"
#include "workflows/ServerInventory.h"
#include "workflows/Workflows.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <utility>

namespace {

// "srv1", "[srv1{...}]" and "[srv1{6C1F4A97-…}]" all name the server node [srv1{...}].
QString ServerNodeOf(const QString &server)
{
    return server.startsWith(u'[') ? CollapseServerId(server) : ServerNodeText(server);
}

// The elements of a node path as the tree shows it: "[srv1{...}].Pult1.Line2", with or without
// a leading "DA.", the server also with the class identifier the map writes. The server element
// ends at its "]", so a dotted host stays one element.
QStringList PathElements(QString path)
{
    if (path.startsWith(QStringLiteral("DA.[")))
        path.remove(0, 3);
    QStringList elements;
    if (path.startsWith(u'[')) {
        const qsizetype end = path.indexOf(QStringLiteral("]."));
        if (end < 0)
            return {ServerNodeOf(path)};
        elements.append(ServerNodeOf(path.left(end + 1)));
        path.remove(0, end + 2);
    }
    elements += path.split(u'.');
    return elements;
}

// Characters of the report, or of a listed line, printed at a time.
constexpr qsizetype ReportPieceSize = 1 << 16;

// Device renames and moves taken together before they are made: enough that the passes over the
// map cost at most some 256 bytes for each edit, few enough that what the edits hold until they
// are made stays small beside the map.
qsizetype BatchedEditsLimit(const TMapDocument &map)
{
    return std::max<qsizetype>(1 << 16, map.Bytes().size() / 256);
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

TDeviceNode *ServerNode(const TDeviceTree &tree, const QString &server)
{
    return FindChildNode(tree, OpcDaNode(tree), ServerNodeOf(server));
}

} // namespace

TCliSession::TCliSession(const QString &mapPath, const TCliOptions &options, std::FILE *out,
                         std::FILE *err)
    : FOptions(options), FOut(out), FErr(err), FWindow(mapPath), FBatch(FState, FWindow)
{
    FWindow.Merge = options.Merge;
}

void TCliSession::Say(std::FILE *stream, const QString &text)
{
    PrintText(stream, text + u'\n');
    std::fflush(stream);
}

void TCliSession::SayList(std::FILE *stream, const QString &label, const QStringList &items)
{
    if (items.isEmpty())
        return Say(stream, label + QStringLiteral("none"));
    // Printed as it is put together: a list of a hundred thousand servers is megabytes of text.
    QString text = label;
    for (qsizetype i = 0; i < items.size(); ++i) {
        if (i > 0)
            text += QStringLiteral(", ");
        text += items[i];
        if (text.size() >= ReportPieceSize) {
            PrintText(stream, text);
            text.clear();
        }
    }
    Say(stream, text);
}

void TCliSession::Complain(const QString &label, const QString &text)
{
    FComplained = true;
    Say(FErr, QStringLiteral("maptags-cli: ") +
                  (label.isEmpty() ? QString() : label + QStringLiteral(": ")) + text);
}

void TCliSession::ReportMessages(const QString &label)
{
    // A question is not printed as one: the CLI says it declined it.
    for (const TTerminalWindow::TMessage &message : FWindow.TakeMessages())
        Complain(label,
                 (message.Declined ? QStringLiteral("declined, as maptags-cli asks nothing: ")
                                   : QString()) +
                     u'"' + message.Text + u'"');
}

TCliExit TCliSession::Run(std::vector<TCliCommand> commands)
{
    using TKind = TCliCommand::TKind;
    const bool edits = std::any_of(commands.begin(), commands.end(), IsEdit);
    const auto failed = [&](TCliExit exit) {
        if (edits)
            Complain({}, QStringLiteral("no file was written"));
        return exit;
    };
    try {
        // A check, and a listing of the tree as text, read nothing of the map but its tree.
        const bool treeOnly =
            std::all_of(commands.begin(), commands.end(), [this](const TCliCommand &command) {
                return command.Kind == TKind::Check ||
                       (command.Kind == TKind::List && !FOptions.Json);
            });
        if (!Load(treeOnly ? TMapKept::TreeOnly : TMapKept::Lines))
            return failed(TCliExit::FileError);
        for (TCliCommand &command : commands) {
            TCliExit result = TCliExit::Done;
            if (Batch(command)) {
                if (qsizetype(FBatched.size()) >= BatchedEditsLimit(FState.Map) &&
                    !MakeBatchedEdits())
                    return failed(TCliExit::RefusedOrNothingMatched);
                continue;
            }
            if (!MakeBatchedEdits())
                return failed(TCliExit::RefusedOrNothingMatched);
            // What could not join the edits before it may start the next batch.
            if (Batch(command))
                continue;
            switch (command.Kind) {
            case TKind::List:
                result = List();
                break;
            case TKind::Check:
                result = Check();
                break;
            case TKind::Refs:
                result = Refs(command);
                break;
            default:
                result = Edit(command);
                if (result != TCliExit::Done)
                    return failed(result);
                break;
            }
            if (result != TCliExit::Done)
                return result;
        }
        if (!MakeBatchedEdits())
            return failed(TCliExit::RefusedOrNothingMatched);
        return edits ? Finish() : TCliExit::Done;
    } catch (const EMaptagsError &error) {
        ReportMessages({});
        Complain({}, u'"' + error.Message() + u'"');
        return failed(TCliExit::FileError);
    } catch (const std::exception &error) {
        Complain({}, QString::fromUtf8(error.what()));
        return failed(TCliExit::FileError);
    }
}

bool TCliSession::Load(TMapKept kept)
{
    RunLoad(FState, FWindow, TUnsavedEdits::Ask, kept);
    ReportMessages({});
    FWindow.TakeReport();
    // The load names the map it read; a missing map or configuration was reported above.
    return !FState.LoadedMapPath.isEmpty();
}

TCliExit TCliSession::List()
{
    if (FOptions.Json)
        WriteTreeAsJson(FState, [this](QByteArrayView part) { PrintUtf8(FOut, part); });
    else
        WriteTreeAsText(FState.Tree, [this](const QString &piece) { PrintText(FOut, piece); });
    std::fflush(FOut);
    return TCliExit::Done;
}

TCliExit TCliSession::Check()
{
    // The load's scan counted the map as read; only an edit since makes a scan of its own needed.
    const TTagCensus census = FEditsMade == 0 ? FState.LoadedMapCensus : TakeTagCensus(FState.Map);
    const QStringList unused = UnusedServerHosts(FState);
    const QStringList unregistered = UnregisteredServerHosts(FState);
    QStringList unparsed;
    QJsonArray unparsedNumbers;
    for (const int line : census.UnparsedLines) {
        unparsed.append(QString::number(line + 1));
        unparsedNumbers.append(line + 1);
    }
    const QStringList duplicated = DuplicatedHosts(FState);
    if (FOptions.Json) {
        const QJsonObject report{
            {QStringLiteral("tags"), census.Tags},
            {QStringLiteral("unusedServers"), QJsonArray::fromStringList(unused)},
            {QStringLiteral("unregisteredServers"), QJsonArray::fromStringList(unregistered)},
            {QStringLiteral("unparsedLines"), unparsedNumbers},
            {QStringLiteral("duplicatedServers"), QJsonArray::fromStringList(duplicated)},
        };
        PrintUtf8(FOut, QJsonDocument(report).toJson(QJsonDocument::Compact).append('\n'));
        std::fflush(FOut);
    } else {
        Say(FOut, QStringLiteral("tags: %1").arg(census.Tags));
        SayList(FOut, QStringLiteral("servers registered but unused: "), unused);
        SayList(FOut, QStringLiteral("servers used but not registered: "), unregistered);
        SayList(FOut, QStringLiteral("lines that look like tags but do not parse: "), unparsed);
        if (!duplicated.isEmpty())
            SayList(FOut, QStringLiteral("servers registered more than once: "), duplicated);
    }
    const bool clean =
        unused.isEmpty() && unregistered.isEmpty() && unparsed.isEmpty() && duplicated.isEmpty();
    return clean ? TCliExit::Done : TCliExit::RefusedOrNothingMatched;
}

TCliExit TCliSession::Refs(const TCliCommand &command)
{
    // A server by its host or node text, or a device path as for rename-device.
    const QString &path = command.Arguments[0];
    TDeviceNode *node = NodeAtPath(FState.Tree, path);
    if (!node || node->Level() < 1)
        node = ServerNode(FState.Tree, path);
    if (!node) {
        Complain(command.Label(), QStringLiteral("no node %1 on the map").arg(path));
        return TCliExit::RefusedOrNothingMatched;
    }
    return PrintReferences(FState.Map, *node, FOptions.Json, FOut) > 0
               ? TCliExit::Done
               : TCliExit::RefusedOrNothingMatched;
}

std::unique_ptr<TEdit> TCliSession::RunEdit(const TCliCommand &command)
{
    using TKind = TCliCommand::TKind;
    const QString label = command.Label();
    switch (command.Kind) {
    case TKind::RemoveUnusedServers:
        if (auto edit = RunRemoveUnusedServers(FState, FWindow))
            return edit;
        Complain(label, QStringLiteral("no unused servers to remove"));
        return nullptr;
    case TKind::RenameServer:
    case TKind::RenameDevice: {
        const bool server = command.Kind == TKind::RenameServer;
        const QString path = command.Arguments[0];
        TDeviceNode *node = server ? ServerNode(FState.Tree, path) : NodeAtPath(FState.Tree, path);
        if (!node || (!server && node->Level() < 2)) {
            Complain(label,
                     QStringLiteral("no %1 %2 on the map")
                         .arg(server ? QStringLiteral("server") : QStringLiteral("device"), path));
            return nullptr;
        }
        FWindow.NextName = command.Arguments[1];
        auto edit = RunRename(FState, FWindow, node);
        if (FWindow.TakeMergeDeclined())
            Complain(label, QStringLiteral("the map already names a server %1: only --merge "
                                           "renames onto it, merging the two")
                                .arg(command.Arguments[1]));
        return edit;
    }
    case TKind::MoveDevice: {
        TDeviceNode *device = NodeAtPath(FState.Tree, command.Arguments[0]);
        if (!device || device->Level() != 2) {
            Complain(label, QStringLiteral("no device %1 on the map").arg(command.Arguments[0]));
            return nullptr;
        }
        TDeviceNode *server = ServerNode(FState.Tree, command.Arguments[1]);
        if (!server) {
            Complain(label, QStringLiteral("no server %1 on the map").arg(command.Arguments[1]));
            return nullptr;
        }
        if (!AcceptsDeviceDrop(device, server)) {
            Complain(label, QStringLiteral("the device is on that server already"));
            return nullptr;
        }
        auto edit = RunMove(FState, FWindow, device, server);
        if (FWindow.TakeMergeDeclined())
            Complain(label,
                     QStringLiteral("the server %1 already has a device %2: only --merge moves "
                                    "it there, merging the two")
                         .arg(server->Text(), device->Text()));
        return edit;
    }
    default:
        return nullptr;
    }
}

bool TCliSession::Batch(TCliCommand &command)
{
    using TKind = TCliCommand::TKind;
    bool taken = false;
    if (command.Kind == TKind::RenameDevice) {
        // As RunRename takes the answer: the same name is no rename, and dots become "_".
        TDeviceNode *device = NodeAtPath(FState.Tree, command.Arguments[0]);
        if (!device || device->Level() < 2 || command.Arguments[1] == device->Text())
            return false;
        QString newName = command.Arguments[1];
        newName.replace(u'.', u'_');
        taken = FBatch.AddRename(device, newName);
    } else if (command.Kind == TKind::MoveDevice) {
        // Whatever RunEdit would complain of is left to it.
        TDeviceNode *device = NodeAtPath(FState.Tree, command.Arguments[0]);
        TDeviceNode *server = ServerNode(FState.Tree, command.Arguments[1]);
        taken = device && device->Level() == 2 && server && FBatch.AddMove(device, server);
    }
    if (taken) {
        // The batch holds what it needs; a script of a million edits need not hold their words.
        command.Arguments = QStringList();
        FBatched.push_back(&command);
    }
    return taken;
}

bool TCliSession::MakeBatchedEdits()
{
    if (FBatch.IsEmpty())
        return true;
    TDeviceEditBatch::TResult result = FBatch.Apply();
    FEditsMade += int(result.Edits.size());
    FReport += FWindow.TakeReport();
    const std::vector<const TCliCommand *> batched = std::exchange(FBatched, {});
    // A move that found no reference changed nothing, which ends the script as it would alone.
    const auto unchanged =
        std::find_if(result.Edits.begin(), result.Edits.end(), [](const auto &edit) {
            return edit->ChangedMapLines() == 0 && edit->ChangedConfigEntries() == 0;
        });
    if (unchanged != result.Edits.end()) {
        FWindow.TakeMessages(); // of edits after it, which the script never reaches
        Complain(batched[unchanged - result.Edits.begin()]->Label(),
                 QStringLiteral("nothing changed"));
        return false;
    }
    if (result.Failed < 0)
        return true;
    FComplained = false;
    ReportMessages(batched[result.Failed]->Label());
    if (!FComplained)
        Complain(batched[result.Failed]->Label(), QStringLiteral("nothing changed"));
    return false;
}

TCliExit TCliSession::Edit(const TCliCommand &command)
{
    FComplained = false;
    std::unique_ptr<TEdit> edit = RunEdit(command);
    ReportMessages(command.Label());
    // Success is what the workflow returns: an edit that changed lines or entries.
    const bool changed = edit && (edit->ChangedMapLines() > 0 || edit->ChangedConfigEntries() > 0);
    QStringList report = FWindow.TakeReport();
    if (!changed) {
        if (!FComplained)
            Complain(command.Label(), QStringLiteral("nothing changed"));
        return TCliExit::RefusedOrNothingMatched;
    }
    FReport += report;
    ++FEditsMade;
    return TCliExit::Done;
}

TCliExit TCliSession::Finish()
{
    // Printed a piece at a time rather than a line at a time: a script's report may run to
    // millions of lines.
    QString piece;
    for (const QString &line : FReport) {
        piece += line;
        piece += u'\n';
        if (piece.size() >= ReportPieceSize) {
            PrintText(ReportStream(), piece);
            piece.clear();
        }
    }
    PrintText(ReportStream(), piece);
    std::fflush(ReportStream());
    if (FOptions.Diff) {
        const QByteArray diff = SessionDiff(FState);
        PrintBytes(FOut, diff);
        std::fflush(FOut);
    }
    if (FOptions.DryRun) {
        Say(ReportStream(), QStringLiteral("dry run: no file was written"));
        return TCliExit::Done;
    }
    return Save();
}

TCliExit TCliSession::Save()
{
    const bool map = FState.MapChanged;
    const bool config = FState.ConfigChanged && FState.Configuration;
    // A file changed on disk since the load is not overwritten: nobody is there to agree.
    if (!RunClose(FState, FWindow)) {
        ReportMessages({});
        Complain({}, QStringLiteral("no file was written"));
        return TCliExit::FileError;
    }
    ReportMessages({});
    if (map)
        Say(ReportStream(),
            QStringLiteral("written: ") + QDir::toNativeSeparators(FState.LoadedMapPath));
    if (config)
        Say(ReportStream(),
            QStringLiteral("written: ") + QDir::toNativeSeparators(FState.LoadedConfigPath));
    return TCliExit::Done;
}
