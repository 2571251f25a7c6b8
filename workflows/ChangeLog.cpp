#include "workflows/ChangeLog.h"

void AppendChangeLogEntry(TEditingState &state, IWindowOps &window, const QString &entryText)
{
    window.AppendLog(QString::number(state.ChangeCounter) + entryText);
    ++state.ChangeCounter;
}
