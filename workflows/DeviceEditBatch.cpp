#include "workflows/DeviceEditBatch.h"

#include "model/OPCTagHelper.h"
#include "workflows/MoveReport.h"
#include "workflows/PathRules.h"
#include "workflows/References.h"
#include "workflows/RenameReport.h"
#include "workflows/Workflows.h"

#include <QByteArrayMatcher>
#include <QStringBuilder>
#include <algorithm>

namespace {

constexpr char ReferenceStart[] = "DA.[";
constexpr qsizetype ReferenceStartSize = 4;

std::string_view ViewOf(const QByteArray &bytes)
{
    return {bytes.constData(), size_t(bytes.size())};
}

bool HoldsAnyOf(QStringView text, QStringView characters)
{
    return std::any_of(text.begin(), text.end(), [&](QChar c) { return characters.contains(c); });
}

// The last element of a path that ends in ".": a name ending in "DA" would end its reference in
// "DA.", the start of another reference when "[" follows it in the line.
bool EndsInReferenceStart(const QString &path)
{
    return path.endsWith(QStringLiteral("DA."));
}

// "[host{...}]", as the move's question and log line show a server.
bool IsServerNodeText(const QString &text)
{
    return text == ServerNodeText(HostOfServerNode(text));
}

// Sums of growth over the references before a place, as references are added in any order.
class TGrowthSums {
public:
    explicit TGrowthSums(size_t count) : FTree(count + 1, 0) {}
    void Add(size_t place, qsizetype growth)
    {
        for (size_t i = place + 1; i < FTree.size(); i += i & (~i + 1))
            FTree[i] += growth;
    }
    // The growth of the places before this one.
    qsizetype Before(size_t place) const
    {
        qsizetype sum = 0;
        for (size_t i = place; i > 0; i -= i & (~i + 1))
            sum += FTree[i];
        return sum;
    }

private:
    std::vector<qsizetype> FTree;
};

} // namespace

TDeviceEditBatch::TDeviceEditBatch(TEditingState &state, IWindowOps &window)
    : FState(state), FWindow(window)
{}

bool TDeviceEditBatch::Joins(const TDeviceNode &device) const
{
    if (FNodes.count(&device) || FAncestors.count(&device))
        return false;
    for (const TDeviceNode *ancestor = device.Parent(); ancestor; ancestor = ancestor->Parent())
        if (FNodes.count(ancestor))
            return false;
    return true;
}

bool TDeviceEditBatch::AddRename(TDeviceNode *device, const QString &newName)
{
    if (!device || device->Level() < 2 || newName == device->Text() ||
        !NewNameRefusal(FState, *device, newName).isEmpty())
        return false;
    return Take(device, TreePath(*device, device->Text()) + u'.', TreePath(*device, newName) + u'.',
                false, [&](TTreeChange &tree) { tree.SetText(device, newName); });
}

bool TDeviceEditBatch::AddMove(TDeviceNode *device, TDeviceNode *server)
{
    // A merge, and the deletion of a server left without devices, are RunMove's alone.
    if (!AcceptsDeviceDrop(device, server) || FindChildNode(FState.Tree, server, device->Text()) ||
        device->Parent()->ChildCount() < 2 || !IsServerNodeText(device->Parent()->Text()) ||
        !IsServerNodeText(server->Text()))
        return false;
    // A move names the protocol DA, whatever the tree shows above the servers.
    const QString oldPath =
        QStringLiteral("DA.") + device->Parent()->Text() + u'.' + device->Text() + u'.';
    const QString newPath = QStringLiteral("DA.") + server->Text() + u'.' + device->Text() + u'.';
    return Take(device, oldPath, newPath, true,
                [&](TTreeChange &tree) { tree.MoveTo(device, server); });
}

int TDeviceEditBatch::LeadIndex(const QString &lead, const QByteArray &bytes)
{
    auto known = FLeads.find(ViewOf(bytes));
    if (known == FLeads.end()) {
        FLeadTexts.push_back(lead);
        FLeadBytes.push_back(bytes);
        FTails.emplace_back();
        known = FLeads.emplace(ViewOf(FLeadBytes.back()), int(FLeadBytes.size()) - 1).first;
    }
    return known->second;
}

bool TDeviceEditBatch::Take(TDeviceNode *device, const QString &oldPath, const QString &newPath,
                            bool move, const std::function<void(TTreeChange &)> &change)
{
    const TMapCodec &codec = FState.Map.Codec();
    if (!codec.KeepsAscii() || !codec.MatchesOnlyOnBoundaries() || !Joins(*device))
        return false;

    // Each path as the map writes it, split around the class identifier: "DA.[host{" and
    // "}].D1.Sub.", in which only the lead's own "{" and the tail's own "}" may stand.
    const qsizetype at = oldPath.indexOf(ServerIdPlaceholder);
    const qsizetype newAt = newPath.indexOf(ServerIdPlaceholder);
    if (at < 0 || newAt < 0 || !oldPath.startsWith(QLatin1String(ReferenceStart)) ||
        !newPath.startsWith(QLatin1String(ReferenceStart)))
        return false;
    const qsizetype tailOffset = ServerIdPlaceholder.size() - 1;
    const QString lead = oldPath.left(at + 1), newLead = newPath.left(newAt + 1);
    const QString oldTail = oldPath.mid(at + tailOffset), newTail = newPath.mid(newAt + tailOffset);
    const auto hostOf = [](const QString &leadText) {
        return QStringView(leadText).sliced(ReferenceStartSize).chopped(1);
    };
    if (HoldsAnyOf(hostOf(lead), u"[]{}") || HoldsAnyOf(hostOf(newLead), u"[]{}") ||
        HoldsAnyOf(QStringView(oldTail).sliced(1), u"[{}") ||
        HoldsAnyOf(QStringView(newTail).sliced(1), u"[{}") || EndsInReferenceStart(oldTail) ||
        EndsInReferenceStart(newTail))
        return false;
    const std::optional<QByteArray> leadBytes = codec.EncodeExactly(lead);
    const std::optional<QByteArray> newLeadBytes = codec.EncodeExactly(newLead);
    const std::optional<QByteArray> tailBytes = codec.EncodeExactly(oldTail);
    const std::optional<QByteArray> newTailBytes = codec.EncodeExactly(newTail);
    if (!leadBytes || !newLeadBytes || !tailBytes || !newTailBytes)
        return false;

    // Made in the tree now, so that the next edit finds the tree as this one leaves it.
    auto edit = std::make_unique<TEdit>(FState);
    change(edit->Tree());
    edit->Finish(true, false);

    const int leadIndex = LeadIndex(lead, *leadBytes);
    FLongestLead = std::max(FLongestLead, leadBytes->size());
    const int newLeadIndex = LeadIndex(newLead, *newLeadBytes);
    const int index = int(FEdits.size());
    FEdits.push_back(
        {std::move(edit), leadIndex, newLeadIndex, *tailBytes, *newTailBytes, move, {}, {}});
    const TRewrite &rewrite = FEdits.back();
    FTails[size_t(rewrite.Lead)].emplace(ViewOf(rewrite.TailBytes), index);
    FLongestTail = std::max(FLongestTail, rewrite.TailBytes.size());
    FNodes.insert(device);
    for (const TDeviceNode *ancestor = device->Parent(); ancestor; ancestor = ancestor->Parent())
        if (!FAncestors.insert(ancestor).second)
            break;
    return true;
}

std::vector<TDeviceEditBatch::TMatch> TDeviceEditBatch::FindReferences(bool &tangled)
{
    const QByteArrayView bytes = FState.Map.Bytes();
    const char *const data = bytes.data();
    const qsizetype size = bytes.size();
    // The first byte from `from` that is the character or ends the line, within `limit` bytes.
    const auto findInLine = [&](qsizetype from, char character, qsizetype limit) -> qsizetype {
        const qsizetype end = std::min(size, from + limit);
        for (qsizetype at = from; at < end; ++at) {
            const char c = data[at];
            if (c == character)
                return at;
            if (c == '\r' || c == '\n')
                return -1;
        }
        return -1;
    };
    // The first "}" after a lead, remembered for the next lead before it in the same line, so that
    // a line of many leads and no "}" is read once.
    qsizetype closeSearchedFrom = -1, closeFound = -1;
    const auto findClose = [&](qsizetype from) -> qsizetype {
        if (closeSearchedFrom >= 0 && from >= closeSearchedFrom && from <= closeFound)
            return data[closeFound] == '}' ? closeFound : -1;
        qsizetype at = from;
        while (at < size && data[at] != '}' && data[at] != '\r' && data[at] != '\n')
            ++at;
        closeSearchedFrom = from;
        closeFound = at < size ? at : size - 1;
        return at < size && data[at] == '}' ? at : -1;
    };

    tangled = false;
    std::vector<TMatch> matches;
    const QByteArrayMatcher matcher(ReferenceStart, ReferenceStartSize);
    for (qsizetype at = matcher.indexIn(data, size, 0); at >= 0;
         at = matcher.indexIn(data, size, at + ReferenceStartSize)) {
        const qsizetype brace =
            findInLine(at + ReferenceStartSize, '{', FLongestLead - ReferenceStartSize);
        if (brace < 0)
            continue;
        const auto lead = FLeads.find(std::string_view(data + at, size_t(brace + 1 - at)));
        if (lead == FLeads.end())
            continue;
        const qsizetype close = findClose(brace + 1);
        if (close < 0)
            continue;
        const std::string_view id(data + brace + 1, size_t(close - brace - 1));
        if (id.find(std::string_view(ReferenceStart, ReferenceStartSize)) != id.npos) {
            tangled = true;
            return {};
        }
        // The edit whose tail the reference goes on with: at most one, as no edited node is an
        // ancestor of another.
        const std::unordered_map<std::string_view, int> &tails = FTails[size_t(lead->second)];
        const qsizetype end = std::min(size, close + FLongestTail);
        for (qsizetype dot = close + 1; dot < end; ++dot) {
            const char c = data[dot];
            if (c == '\r' || c == '\n')
                break;
            if (c != '.')
                continue;
            const auto tail = tails.find(std::string_view(data + close, size_t(dot + 1 - close)));
            if (tail == tails.end())
                continue;
            TRewrite &rewrite = FEdits[size_t(tail->second)];
            const auto known =
                std::find_if(rewrite.Ids.begin(), rewrite.Ids.end(),
                             [&](const QByteArray &seen) { return ViewOf(seen) == id; });
            const int idIndex = int(known - rewrite.Ids.begin());
            if (known == rewrite.Ids.end()) {
                const QByteArray idBytes(id.data(), qsizetype(id.size()));
                rewrite.Ids.push_back(idBytes);
                rewrite.NewBytes.push_back(FLeadBytes[size_t(rewrite.NewLead)] + idBytes +
                                           rewrite.NewTailBytes);
            }
            matches.push_back({at, int(dot + 1 - at), tail->second, idIndex});
            break;
        }
    }
    return matches;
}

std::vector<std::vector<TMapReplacement>>
TDeviceEditBatch::Records(const std::vector<TMatch> &matches, const std::vector<int> &lineOf,
                          int edits) const
{
    // One step for each edit and identifier, in the order the workflows would replace them; each
    // reference, once its step is made, stands where it was read moved by the growth of every
    // reference before it that a step up to its own replaced.
    std::vector<int> firstStep(size_t(edits) + 1, 0);
    for (int r = 0; r < edits; ++r)
        firstStep[size_t(r) + 1] = firstStep[size_t(r)] + int(FEdits[size_t(r)].Ids.size());
    const int steps = firstStep.back();
    std::vector<std::vector<size_t>> byStep(static_cast<size_t>(steps));
    for (size_t m = 0; m < matches.size(); ++m) {
        if (matches[m].Rewrite < edits)
            byStep[size_t(firstStep[size_t(matches[m].Rewrite)] + matches[m].Id)].push_back(m);
    }

    const TMapCodec &codec = FState.Map.Codec();
    std::vector<std::vector<TMapReplacement>> records(static_cast<size_t>(edits));
    TGrowthSums growth(matches.size());
    for (int r = 0; r < edits; ++r) {
        const TRewrite &rewrite = FEdits[size_t(r)];
        const QString &lead = FLeadTexts[size_t(rewrite.Lead)];
        const QString &newLead = FLeadTexts[size_t(rewrite.NewLead)];
        const QString oldTail = codec.Decode(rewrite.TailBytes);
        const QString newTail = codec.Decode(rewrite.NewTailBytes);
        for (size_t id = 0; id < rewrite.Ids.size(); ++id) {
            const std::vector<size_t> &found = byStep[size_t(firstStep[size_t(r)]) + id];
            const QString idText = codec.Decode(rewrite.Ids[id]);
            TMapReplacement record{
                lead % idText % oldTail, newLead % idText % newTail, {}, 0, std::nullopt};
            const qsizetype grows = rewrite.NewBytes[id].size() - matches[found.front()].Size;
            for (const size_t m : found)
                growth.Add(m, grows);
            record.Positions.reserve(found.size());
            int lastLine = -1;
            for (const size_t m : found) {
                record.Positions.push_back(matches[m].At + growth.Before(m));
                record.ChangedLines += lineOf[m] != lastLine ? 1 : 0;
                lastLine = lineOf[m];
            }
            records[size_t(r)].push_back(std::move(record));
        }
    }
    return records;
}

bool TDeviceEditBatch::Report(TRewrite &rewrite)
{
    if (!rewrite.Move) {
        if (!rewrite.Edit->ChangesTheMap()) {
            ShowNoReference(FWindow, PathOf(rewrite, false).chopped(1));
            return false;
        }
        LogRename(FState, FWindow, *rewrite.Edit, PathOf(rewrite, false), PathOf(rewrite, true));
        return true;
    }
    // "DA.[srv9{...}].Pult 1." as the tree shows "[srv9{...}]" and "Pult 1".
    const QString source = PathOf(rewrite, false).sliced(3).chopped(1);
    const QString target = PathOf(rewrite, true).sliced(3).chopped(1);
    const qsizetype deviceAt = target.indexOf(QStringLiteral("}]."), ReferenceStartSize) + 3;
    const QString targetText = target.left(deviceAt - 1);
    if (!ConfirmMove(FWindow, source, targetText, rewrite.Edit->ChangedMapLines()))
        return false;
    LogMove(FState, FWindow, *rewrite.Edit, source, targetText, target.sliced(deviceAt));
    ShowEditStatus(FWindow, *rewrite.Edit);
    return true;
}

void TDeviceEditBatch::TakeBackFrom(int index, TResult &result)
{
    for (int r = int(FEdits.size()) - 1; r >= index; --r)
        FEdits[size_t(r)].Edit->Undo();
    result.Failed = index;
}

void TDeviceEditBatch::RewriteOneByOne(TResult &result)
{
    for (size_t r = 0; r < FEdits.size(); ++r) {
        TRewrite &rewrite = FEdits[r];
        rewrite.Edit->ReplaceInMap(
            PathPatterns(FState.Map, PathOf(rewrite, false), PathOf(rewrite, true)));
        if (!Report(rewrite)) {
            TakeBackFrom(int(r), result);
            return;
        }
        result.Edits.push_back(std::move(rewrite.Edit));
    }
}

TDeviceEditBatch::TResult TDeviceEditBatch::Apply()
{
    TResult result;
    bool tangled = false;
    const std::vector<TMatch> matches = FindReferences(tangled);
    if (tangled) {
        RewriteOneByOne(result);
        Clear();
        return result;
    }

    // The line of each reference, read before the bytes move (a line keeps its number), and the
    // lines each edit changes, counted as its references come in the map's order.
    const int edits = int(FEdits.size());
    std::vector<int> lineOf(matches.size(), -1);
    std::vector<int> changedLines(static_cast<size_t>(edits), 0);
    std::vector<int> lastLine(static_cast<size_t>(edits), -1);
    for (size_t m = 0; m < matches.size(); ++m) {
        const auto r = size_t(matches[m].Rewrite);
        lineOf[m] = FState.Map.LineAt(matches[m].At);
        changedLines[r] += lineOf[m] != lastLine[r] ? 1 : 0;
        lastLine[r] = lineOf[m];
    }
    std::vector<std::vector<TMapReplacement>> records = Records(matches, lineOf, edits);

    // Each edit in turn as the workflows would end it; the first that fails, and those after it,
    // rewrite nothing.
    int made = 0;
    for (; made < edits; ++made) {
        TRewrite &rewrite = FEdits[size_t(made)];
        rewrite.Edit->AdoptMapChanges(std::move(records[size_t(made)]), changedLines[size_t(made)]);
        if (!Report(rewrite)) {
            // Its replacements are not in the map yet: the take-back leaves the map alone.
            rewrite.Edit->AdoptMapChanges({}, 0);
            TakeBackFrom(made, result);
            break;
        }
        result.Edits.push_back(std::move(rewrite.Edit));
    }

    std::vector<TRunReplacement> runs;
    runs.reserve(matches.size());
    for (const TMatch &match : matches) {
        if (match.Rewrite < made)
            runs.push_back(
                {match.At, match.Size, FEdits[size_t(match.Rewrite)].NewBytes[size_t(match.Id)]});
    }
    FState.Map.ReplaceByteRuns(runs);
    Clear();
    return result;
}

QString TDeviceEditBatch::PathOf(const TRewrite &rewrite, bool edited) const
{
    const QStringView tail = ServerIdPlaceholder.sliced(1); // "...}", then the rest of the tail
    return FLeadTexts[size_t(edited ? rewrite.NewLead : rewrite.Lead)] % tail %
           FState.Map.Codec().Decode(edited ? rewrite.NewTailBytes : rewrite.TailBytes).sliced(1);
}

void TDeviceEditBatch::Clear()
{
    FLeadTexts = {};
    FLeadBytes = {};
    FEdits = std::vector<TRewrite>(); // its room too: a script may hold millions
    FNodes = {};
    FAncestors = {};
    FLeads = {};
    FTails = {};
    FLongestLead = FLongestTail = 0;
}
