#include "workflows/ChangeLog.h"
#include "workflows/Workflows.h"

void ShowEditStatus(IWindowOps &window, const TEdit &edit, const QString &prefix)
{
    const int lines = edit.ChangedMapLines();
    const int entries = edit.ChangedConfigEntries();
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
