/*
 * Prefixes each change-log entry with the state's running number, then advances it.
 */
#include "main/ChangeLog.h"

void AppendChangeLogEntry(TEditingState &state, IWindowOps &window, const QString &entryText)
{
    window.AppendLog(QString::number(state.FCOunter) + entryText);
    ++state.FCOunter;
}
