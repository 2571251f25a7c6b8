#pragma once

#include "workflows/EditingState.h"
#include "workflows/WindowOps.h"

// Appends one numbered line to the change log: the counter in decimal followed by entryText
// (which begins with ". "); the counter then grows by one. Returns the line as logged.
QString AppendChangeLogEntry(TEditingState &state, IWindowOps &window, const QString &entryText);
