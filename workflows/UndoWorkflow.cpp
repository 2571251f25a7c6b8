/*
 * Reverses or repeats an edit, then logs it; LoggedLines carries the edit's log lines between the
 * two.
 */
#include "workflows/ChangeLog.h"
#include "workflows/Workflows.h"

#include <utility>

void RunUndo(TEditingState &state, IWindowOps &window, TEdit &edit)
{
    const auto busy = window.ShowBusyCursor();
    edit.Undo();
    // Newest first: lines A, B are logged as undone B, then A; LoggedLines stays intact for a
    // redo.
    for (auto line = edit.LoggedLines.crbegin(); line != edit.LoggedLines.crend(); ++line)
        AppendChangeLogEntry(state, window, QStringLiteral(". Отменено: ") + *line);
    ShowEditStatus(window, edit, QStringLiteral("Отменено. "));
}

void RunRedo(TEditingState &state, IWindowOps &window, TEdit &edit)
{
    const auto busy = window.ShowBusyCursor();
    edit.Redo();
    // Emptied before the loop refills it, so the next undo quotes the lines this redo logged, not
    // the earlier ones.
    const QStringList lastLogged = std::exchange(edit.LoggedLines, {});
    edit.LoggedLines.reserve(lastLogged.size());
    for (const QString &line : lastLogged)
        edit.LoggedLines.append(AppendChangeLogEntry(state, window, ChangeLogEntryOf(line)));
    ShowEditStatus(window, edit, QStringLiteral("Повторено. "));
}
