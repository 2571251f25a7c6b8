/*
 * Carries out one edit step by step and keeps enough of each step to take it back or make it
 * again. Map replacements and configuration steps go into two journals in the order made, while
 * the tree keeps its own. Undo walks both journals backwards and Redo walks them forwards, storing
 * fresh records for the next Undo. The change flags live in the shared editing state: the
 * constructor reads them before the edit, Finish raises them and notes the result.
 */
#include "workflows/Edit.h"

#include "workflows/ChangeLog.h"

#include <algorithm>

// Must be built before the edit changes anything, since Undo puts back the flags read here.
TEdit::TEdit(TEditingState &state)
    : FState(state), FTree(state.Tree), FMapChangedBefore(state.MapChanged),
      FConfigChangedBefore(state.ConfigChanged)
{}

qsizetype TEdit::ReplaceInMap(const TReferencePatterns &patterns)
{
    qsizetype count = 0;
    std::vector<int> lines; // of every pair, when there are several
    for (const TReferencePattern &pattern : patterns) {
        // The map is rewritten at once, so a later pair searches text that already holds the
        // earlier pairs' replacements.
        TMapReplacement change = FState.Map.ReplaceAllRecorded(pattern.Old, pattern.New);
        if (change.Positions.empty())
            continue;
        count += qsizetype(change.Positions.size());
        // No pattern holds a line break, so the lines stay where they are.
        if (patterns.size() == 1)
            FChangedMapLines += change.ChangedLines;
        else
            for (const qsizetype at : change.Positions)
                lines.push_back(FState.Map.LineAt(at));
        FMapChanges.push_back(std::move(change));
    }
    // A line hit by several pairs counts once: 7, 9, 7 sorts to 7, 7, 9 and adds 2. With a single
    // pair the list is empty and adds 0.
    std::sort(lines.begin(), lines.end());
    FChangedMapLines += int(std::unique(lines.begin(), lines.end()) - lines.begin());
    return count;
}

void TEdit::AdoptMapChanges(std::vector<TMapReplacement> changes, int changedLines)
{
    // Replaces the journal rather than adding to it; the changes must come in the order made, as
    // Undo reverts from the last.
    FMapChanges = std::move(changes);
    FChangedMapLines = changedLines;
}

void TEdit::SetHost(const std::shared_ptr<IXMLServerType> &server, const QString &host)
{
    // Recorded before the host is set, while GetHost still gives the old one.
    FConfigSteps.push_back({server, server->GetHost(), host, nullptr, 0, nullptr});
    server->SetHost(host);
}

void TEdit::DeleteServer(const std::shared_ptr<IXMLOpc_da_server_listType> &servers, int index,
                         const QString &host)
{
    // The index holds for the list as earlier deletions left it, so Redo has to repeat the steps
    // in this same order.
    FConfigSteps.push_back({nullptr, host, {}, servers, index, servers->DeleteRestorable(index)});
}

void TEdit::ReserveConfigSteps(qsizetype more)
{
    FConfigSteps.reserve(FConfigSteps.size() + size_t(more));
}

void TEdit::Finish(bool mapChanged, bool configChanged)
{
    FState.MapChanged = FState.MapChanged || mapChanged;
    FState.ConfigChanged = FState.ConfigChanged || configChanged;
    FMapChangedAfter = FState.MapChanged;
    FConfigChangedAfter = FState.ConfigChanged;
}

QStringList TEdit::LogEntries() const
{
    QStringList entries;
    entries.reserve(LoggedLines.size());
    for (const QString &line : LoggedLines)
        entries.append(ChangeLogEntryOf(line));
    return entries;
}

std::vector<TEdit::TConfigChange> TEdit::ConfigChanges() const
{
    std::vector<TConfigChange> changes;
    // Only a host change has Server set; a deletion leaves it null.
    for (const TConfigStep &step : FConfigSteps)
        changes.push_back(step.Server ? TConfigChange{step.OldHost, step.NewHost, false}
                                      : TConfigChange{step.OldHost, {}, true});
    return changes;
}

void TEdit::Undo()
{
    FTree.Undo();
    for (auto step = FConfigSteps.rbegin(); step != FConfigSteps.rend(); ++step) {
        if (step->Server)
            step->Server->SetHost(step->OldHost);
        else
            step->Servers->Restore(step->Removed);
    }
    for (auto change = FMapChanges.rbegin(); change != FMapChanges.rend(); ++change)
        FState.Map.Revert(*change);
    // Taken back after a save, the edit leaves the files it touched unsaved.
    FState.MapChanged = FSavedDone ? FState.MapChanged || ChangesTheMap() : FMapChangedBefore;
    // FConfigChangedAfter covers an edit finished as changing the configuration without recording
    // a step.
    FState.ConfigChanged =
        FSavedDone ? FState.ConfigChanged || ChangedConfigEntries() > 0 || FConfigChangedAfter
                   : FConfigChangedBefore;
}

void TEdit::Redo()
{
    for (TMapReplacement &change : FMapChanges) {
        // Searches again instead of reusing the old positions, and the new record is what the next
        // Undo reverts.
        TMapReplacement again = FState.Map.ReplaceAllRecorded(change.OldPattern, change.NewPattern);
        change = std::move(again);
    }
    for (TConfigStep &step : FConfigSteps) {
        if (step.Server)
            step.Server->SetHost(step.NewHost);
        else
            step.Removed = step.Servers->DeleteRestorable(step.Index);
    }
    FTree.Redo();
    FSavedDone = false;
    FState.MapChanged = FState.MapChanged || FMapChangedAfter;
    FState.ConfigChanged = FState.ConfigChanged || FConfigChangedAfter;
}

void ShowEditStatus(IWindowOps &window, const TEdit &edit, const QString &prefix)
{
    const int lines = edit.ChangedMapLines();
    const int entries = edit.ChangedConfigEntries();
    // Warns only when both counts are zero; 0 lines with 3 entries is reported as an ordinary
    // change.
    if (lines == 0 && entries == 0) {
        window.ShowStatus(prefix + QStringLiteral("Внимание: ни одна строка карты не изменена"),
                          true);
        return;
    }
    QString text = prefix;
    if (edit.ChangesTheMap())
        text += QStringLiteral("Изменено строк карты: %1").arg(lines);
    if (entries > 0) {
        if (edit.ChangesTheMap())
            text += QStringLiteral(", записей opcclient.conf: %1").arg(entries);
        else
            text += QStringLiteral("Изменено записей opcclient.conf: %1").arg(entries);
    }
    window.ShowStatus(text, false);
}
