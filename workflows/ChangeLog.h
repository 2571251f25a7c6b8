#pragma once

#include "workflows/EditingState.h"
#include "workflows/WindowOps.h"

#include <QStringList>

// Appends one numbered line to the change log: the counter in decimal followed by entryText
// (which begins with ". "); the counter then grows by one. The line is also kept in the state's
// UnsavedLogLines for the record the next save writes. Returns the line as logged.
QString AppendChangeLogEntry(TEditingState &state, IWindowOps &window, const QString &entryText);

// Writes the lines, each ended by a line feed, in UTF-8 into a new file at path. An existing
// file is never replaced; a file that could not be written completely is removed again. Throws
// EMaptagsError naming the file and the system's reason.
void WriteChangeLogFile(const QString &path, const QStringList &lines);
