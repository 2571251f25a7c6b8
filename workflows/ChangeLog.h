#pragma once

#include "workflows/EditingState.h"
#include "workflows/WindowOps.h"

#include <QStringList>

// Appends one numbered line to the change log: the counter in decimal followed by entryText
// (which begins with ". "); the counter then grows by one. The line is also kept in the state's
// UnsavedLogLines for the record the next save writes. Returns the line as logged.
QString AppendChangeLogEntry(TEditingState &state, IWindowOps &window, const QString &entryText);
// The entry text a logged line was made of: the line without its number.
QString ChangeLogEntryOf(const QString &loggedLine);
