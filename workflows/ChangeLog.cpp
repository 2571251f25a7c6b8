#include "workflows/ChangeLog.h"

QString AppendChangeLogEntry(TEditingState &state, IWindowOps &window, const QString &entryText)
{
    const QString line = QString::number(state.ChangeCounter) + entryText;
    window.AppendLog(line);
    state.UnsavedLogLines.append(line);
    ++state.ChangeCounter;
    return line;
}
