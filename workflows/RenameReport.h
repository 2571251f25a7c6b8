#pragma once

#include "workflows/Edit.h"
#include "workflows/EditingState.h"
#include "workflows/WindowOps.h"

#include <QString>

// What a rename tells the user, the same whether it was made alone or with others of a script.

// A node whose references the map no longer holds (the map names it only in a form the rename
// does not look for): nothing is renamed, logged or marked as changed.
void ShowNoReference(IWindowOps &window, const QString &shownPath);

// The change-log line ". oldText --> newText" of a finished rename, kept with the edit, and the
// status line of what it changed.
void LogRename(TEditingState &state, IWindowOps &window, TEdit &edit, const QString &oldText,
               const QString &newText);
