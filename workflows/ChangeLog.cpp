#include "workflows/ChangeLog.h"

QString AppendChangeLogEntry(TEditingState &state, IWindowOps &window, const QString &entryText)
{
    const QString number = QString::number(state.ChangeCounter);
    QString line; // exactly as long as it needs: a script logs millions of such lines
    line.reserve(number.size() + entryText.size());
    line.append(number).append(entryText);
    window.AppendLog(line);
    state.UnsavedLogLines.append(line);
    ++state.ChangeCounter;
    return line;
}

QString ChangeLogEntryOf(const QString &loggedLine)
{
    qsizetype digits = 0;
    while (digits < loggedLine.size() && loggedLine[digits] >= u'0' && loggedLine[digits] <= u'9')
        ++digits;
    return loggedLine.sliced(digits);
}
