#include "workflows/RenamePreview.h"

#include "workflows/PathRules.h"
#include "workflows/Workflows.h"

#include <algorithm>

namespace {

// The part of a pair's old text that the new one replaces, and the new part, as (start, length)
// within each: what remains once their common beginning and end are left out.
struct TChangedParts {
    qsizetype Start = 0, OldLength = 0, NewLength = 0;
};
TChangedParts ChangedParts(const QString &oldText, const QString &newText)
{
    const qsizetype shorter = std::min(oldText.size(), newText.size());
    qsizetype start = 0;
    while (start < shorter && oldText[start] == newText[start])
        ++start;
    qsizetype end = 0;
    while (end < shorter - start &&
           oldText[oldText.size() - 1 - end] == newText[newText.size() - 1 - end])
        ++end;
    return {start, oldText.size() - start - end, newText.size() - start - end};
}

} // namespace

TRenamePreviewer::TRenamePreviewer(const TEditingState &state, const TDeviceNode &node)
    : FState(state), FNode(node),
      FOldValue(node.Level() == 1 ? HostOfServerNode(node.Text()) : node.Text()),
      FReferences(NodePatterns(state.Map, node))
{
    const std::vector<int> lines = ReferenceLines(state.Map, FReferences);
    FMapLines = int(lines.size());
    FFirstLines.assign(lines.begin(),
                       lines.begin() + qsizetype(std::min(lines.size(), ShownLines)));
    // A server's rename edits the first entry with its host (or deletes it in a merge).
    if (node.Level() == 1 && state.Configuration) {
        const auto servers = state.Configuration->GetOpc_da_server_list();
        FConfigEntries = servers->IndexesOfHost(FOldValue).empty() ? 0 : 1;
    }
}

TRenamePreview TRenamePreviewer::For(const QString &typed) const
{
    TRenamePreview preview;
    if (typed == FOldValue) {
        preview.Unchanged = true;
        return preview;
    }
    // As the rename reads the name: a dot would split a device name; a host keeps its dots.
    QString newValue = typed;
    if (FNode.Level() > 1)
        newValue.replace(u'.', u'_');
    preview.Refusal = NewNameRefusal(FState, FNode, newValue);
    if (!preview.Refusal.isEmpty())
        return preview;

    const TReferencePatterns patterns = WithNewName(FReferences, FNode, newValue);
    preview.MapLines = FMapLines;
    preview.ConfigEntries = FConfigEntries;
    for (const int line : FFirstLines) {
        TRenamePreview::TLine shown;
        shown.Number = line + 1;
        shown.Before = FState.Map.Line(line);
        shown.After = RewrittenLine(shown.Before, patterns);
        // The first reference of the line, where its old and new texts differ: nothing before it
        // changes, so it starts at the same place in both.
        const auto runs = ReferenceRuns(shown.Before, patterns);
        for (const TReferencePattern &pattern : patterns) {
            if (runs.isEmpty() ||
                !QStringView(shown.Before).sliced(runs.first().first).startsWith(pattern.Old))
                continue;
            const TChangedParts parts = ChangedParts(pattern.Old, pattern.New);
            shown.BeforeStart = shown.AfterStart = runs.first().first + parts.Start;
            shown.BeforeLength = parts.OldLength;
            shown.AfterLength = parts.NewLength;
            break;
        }
        preview.FirstLines.push_back(shown);
    }
    return preview;
}
