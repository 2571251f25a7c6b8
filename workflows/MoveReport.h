#pragma once

#include "workflows/Edit.h"
#include "workflows/EditingState.h"
#include "workflows/WindowOps.h"

#include <QString>

// What a move asks and tells the user, the same whether it was made alone or with others of a
// script. shownSource is the device as the tree shows it under its server: "[srv9{...}].Pult 1".

// The question before the move, with the number of lines it changes; true when the user agrees.
bool ConfirmMove(IWindowOps &window, const QString &shownSource, const QString &targetText,
                 int changedLines);

// The change-log line ". DA.source --> DA.target.device" of an agreed move, kept with the edit.
void LogMove(TEditingState &state, IWindowOps &window, TEdit &edit, const QString &shownSource,
             const QString &targetText, const QString &deviceText);
