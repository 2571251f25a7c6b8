#include "workflows/ChangeLog.h"
#include "workflows/Workflows.h"

void RunUndo(TEditingState &state, IWindowOps &window, TEdit &edit)
{
    const auto busy = window.ShowBusyCursor();
    edit.Undo();
    for (auto line = edit.LoggedLines.crbegin(); line != edit.LoggedLines.crend(); ++line)
        AppendChangeLogEntry(state, window, QStringLiteral(". Отменено: ") + *line);
    ShowEditStatus(window, edit, QStringLiteral("Отменено. "));
}

void RunRedo(TEditingState &state, IWindowOps &window, TEdit &edit)
{
    const auto busy = window.ShowBusyCursor();
    edit.Redo();
    edit.LoggedLines.clear();
    for (const QString &entry : std::as_const(edit.LogEntries))
        edit.LoggedLines.append(AppendChangeLogEntry(state, window, entry));
    ShowEditStatus(window, edit, QStringLiteral("Повторено. "));
}
