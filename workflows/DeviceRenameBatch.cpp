#include "workflows/DeviceRenameBatch.h"

#include "model/OPCTagHelper.h"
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

TDeviceRenameBatch::TDeviceRenameBatch(TEditingState &state, IWindowOps &window)
    : FState(state), FWindow(window)
{}

bool TDeviceRenameBatch::Joins(const TDeviceNode &device) const
{
    if (FNodes.count(&device) || FAncestors.count(&device))
        return false;
    for (const TDeviceNode *ancestor = device.Parent(); ancestor; ancestor = ancestor->Parent())
        if (FNodes.count(ancestor))
            return false;
    return true;
}

bool TDeviceRenameBatch::Add(TDeviceNode *device, const QString &newName)
{
    const TMapCodec &codec = FState.Map.Codec();
    if (!codec.KeepsAscii() || !codec.MatchesOnlyOnBoundaries())
        return false;
    if (!device || device->Level() < 2 || newName == device->Text() ||
        !NewNameRefusal(FState, *device, newName).isEmpty() || !Joins(*device))
        return false;

    // The path as the map writes it, split around the class identifier: "DA.[host{" and
    // "}].D1.Sub.", in which only the lead's own "{" and the tail's own "}" may stand.
    const QString oldPath = TreePath(*device, device->Text()) + u'.';
    const QString newPath = TreePath(*device, newName) + u'.';
    const qsizetype at = oldPath.indexOf(ServerIdPlaceholder);
    if (at < 0 || !oldPath.startsWith(QLatin1String(ReferenceStart)))
        return false;
    const qsizetype tailFrom = at + ServerIdPlaceholder.size() - 1;
    const QString lead = oldPath.left(at + 1);
    const QString oldTail = oldPath.mid(tailFrom);
    const QString newTail = newPath.mid(tailFrom);
    const QStringView host = QStringView(lead).sliced(ReferenceStartSize).chopped(1);
    if (HoldsAnyOf(host, u"[]{}") || HoldsAnyOf(QStringView(oldTail).sliced(1), u"[{}") ||
        HoldsAnyOf(QStringView(newTail).sliced(1), u"[{}") || EndsInReferenceStart(oldTail) ||
        EndsInReferenceStart(newTail))
        return false;
    const std::optional<QByteArray> leadBytes = codec.EncodeExactly(lead);
    const std::optional<QByteArray> tailBytes = codec.EncodeExactly(oldTail);
    const std::optional<QByteArray> newTailBytes = codec.EncodeExactly(newTail);
    if (!leadBytes || !tailBytes || !newTailBytes)
        return false;

    // Made in the tree now, so that the next rename finds the tree as this one leaves it.
    auto edit = std::make_unique<TEdit>(FState);
    edit->Tree().SetText(device, newName);
    edit->Finish(true, false);

    auto leadAt = FLeads.find(ViewOf(*leadBytes));
    if (leadAt == FLeads.end()) {
        FLeadTexts.push_back(lead);
        FLeadBytes.push_back(*leadBytes);
        FTails.emplace_back();
        leadAt = FLeads.emplace(ViewOf(FLeadBytes.back()), int(FLeadBytes.size()) - 1).first;
        FLongestLead = std::max(FLongestLead, leadBytes->size());
    }
    const int index = int(FRenames.size());
    FRenames.push_back({std::move(edit), leadAt->second, *tailBytes, *newTailBytes, {}, {}});
    const TRename &rename = FRenames.back();
    FTails[size_t(rename.Lead)].emplace(ViewOf(rename.TailBytes), index);
    FLongestTail = std::max(FLongestTail, rename.TailBytes.size());
    FNodes.insert(device);
    for (const TDeviceNode *ancestor = device->Parent(); ancestor; ancestor = ancestor->Parent())
        if (!FAncestors.insert(ancestor).second)
            break;
    return true;
}

std::vector<TDeviceRenameBatch::TMatch> TDeviceRenameBatch::FindReferences()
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
        // The rename whose tail the reference goes on with: at most one, as no renamed node is
        // an ancestor of another.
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
            TRename &rename = FRenames[size_t(tail->second)];
            const QByteArrayView id(data + brace + 1, close - brace - 1);
            const auto known =
                std::find_if(rename.Ids.begin(), rename.Ids.end(),
                             [&](const QByteArray &seen) { return QByteArrayView(seen) == id; });
            const int idIndex = int(known - rename.Ids.begin());
            if (known == rename.Ids.end()) {
                rename.Ids.push_back(id.toByteArray());
                rename.NewBytes.push_back(FLeadBytes[size_t(rename.Lead)] + id.toByteArray() +
                                          rename.NewTailBytes);
            }
            matches.push_back({at, int(dot + 1 - at), tail->second, idIndex});
            break;
        }
    }
    return matches;
}

std::vector<std::vector<TMapReplacement>>
TDeviceRenameBatch::Records(const std::vector<TMatch> &matches, const std::vector<int> &lineOf,
                            int renames) const
{
    // One step for each rename and identifier, in the order RunRename would replace them; each
    // reference, once its step is made, stands where it was read moved by the growth of every
    // reference before it that a step up to its own replaced.
    std::vector<int> firstStep(size_t(renames) + 1, 0);
    for (int r = 0; r < renames; ++r)
        firstStep[size_t(r) + 1] = firstStep[size_t(r)] + int(FRenames[size_t(r)].Ids.size());
    const int steps = firstStep.back();
    std::vector<std::vector<size_t>> byStep(static_cast<size_t>(steps));
    for (size_t m = 0; m < matches.size(); ++m) {
        if (matches[m].Rename < renames)
            byStep[size_t(firstStep[size_t(matches[m].Rename)] + matches[m].Id)].push_back(m);
    }

    const TMapCodec &codec = FState.Map.Codec();
    std::vector<std::vector<TMapReplacement>> records(static_cast<size_t>(renames));
    TGrowthSums growth(matches.size());
    for (int r = 0; r < renames; ++r) {
        const TRename &rename = FRenames[size_t(r)];
        const QString &lead = FLeadTexts[size_t(rename.Lead)];
        const QString oldTail = codec.Decode(rename.TailBytes);
        const QString newTail = codec.Decode(rename.NewTailBytes);
        for (size_t id = 0; id < rename.Ids.size(); ++id) {
            const std::vector<size_t> &found = byStep[size_t(firstStep[size_t(r)]) + id];
            const QString idText = codec.Decode(rename.Ids[id]);
            TMapReplacement record{
                lead % idText % oldTail, lead % idText % newTail, {}, 0, std::nullopt};
            const qsizetype grows = rename.NewBytes[id].size() - matches[found.front()].Size;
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

TDeviceRenameBatch::TResult TDeviceRenameBatch::Apply()
{
    TResult result;
    const std::vector<TMatch> matches = FindReferences();

    // The first rename with no reference fails as it would alone; those after it are not made.
    const int made = int(std::find_if(FRenames.begin(), FRenames.end(),
                                      [](const TRename &rename) { return rename.Ids.empty(); }) -
                         FRenames.begin());
    if (made < int(FRenames.size())) {
        for (int r = int(FRenames.size()) - 1; r >= made; --r)
            FRenames[size_t(r)].Edit->Undo();
        result.Failed = made;
    }

    // The line of each reference, read before the bytes move (a line keeps its number), and the
    // lines each rename changes, counted as its references come in the map's order.
    std::vector<int> lineOf(matches.size(), -1);
    std::vector<int> changedLines(static_cast<size_t>(made), 0);
    std::vector<int> lastLine(static_cast<size_t>(made), -1);
    for (size_t m = 0; m < matches.size(); ++m) {
        const auto r = size_t(matches[m].Rename);
        if (matches[m].Rename < made) {
            lineOf[m] = FState.Map.LineAt(matches[m].At);
            changedLines[r] += lineOf[m] != lastLine[r] ? 1 : 0;
            lastLine[r] = lineOf[m];
        }
    }
    std::vector<std::vector<TMapReplacement>> records = Records(matches, lineOf, made);

    std::vector<TRunReplacement> runs;
    runs.reserve(matches.size());
    for (const TMatch &match : matches) {
        if (match.Rename < made)
            runs.push_back(
                {match.At, match.Size, FRenames[size_t(match.Rename)].NewBytes[size_t(match.Id)]});
    }
    FState.Map.ReplaceByteRuns(runs);

    for (int r = 0; r < made; ++r) {
        TRename &rename = FRenames[size_t(r)];
        rename.Edit->AdoptMapChanges(std::move(records[size_t(r)]), changedLines[size_t(r)]);
        LogRename(FState, FWindow, *rename.Edit, PathOf(rename, false), PathOf(rename, true));
        result.Edits.push_back(std::move(rename.Edit));
    }
    if (result.Failed >= 0)
        ShowNoReference(FWindow, PathOf(FRenames[size_t(result.Failed)], false).chopped(1));
    Clear();
    return result;
}

QString TDeviceRenameBatch::PathOf(const TRename &rename, bool renamed) const
{
    const QStringView tail = ServerIdPlaceholder.sliced(1); // "...}", then the rest of the tail
    return FLeadTexts[size_t(rename.Lead)] % tail %
           FState.Map.Codec().Decode(renamed ? rename.NewTailBytes : rename.TailBytes).sliced(1);
}

void TDeviceRenameBatch::Clear()
{
    FLeadTexts = {};
    FLeadBytes = {};
    FRenames = std::vector<TRename>(); // its room too: a script may hold millions
    FNodes = {};
    FAncestors = {};
    FLeads = {};
    FTails = {};
    FLongestLead = FLongestTail = 0;
}
