/*
 * Wraps a finished edit so that an undo stack can replay it through two runners given at
 * construction; FPushed tells the push's own call from a later redo.
 */
#include "window/EditCommand.h"

#include "workflows/ChangeLog.h"

TEditCommand::TEditCommand(std::unique_ptr<TEdit> edit, TRunner undo, TRunner redo)
    : FEdit(std::move(edit)), FUndo(std::move(undo)), FRedo(std::move(redo))
{
    // The action texts name the edit as the change log does.
    const QString entry =
        FEdit->LoggedLines.isEmpty() ? QString() : ChangeLogEntryOf(FEdit->LoggedLines.first());
    // An entry ". X" is shown as "X"; an edit without logged lines gets an empty text.
    setText(entry.startsWith(QStringLiteral(". ")) ? entry.mid(2) : entry);
}

void TEditCommand::undo()
{
    FUndo(*FEdit);
}

void TEditCommand::redo()
{
    if (!FPushed) {
        FPushed = true;
        return;
    }
    FRedo(*FEdit);
}
