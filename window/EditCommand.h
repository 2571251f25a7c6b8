#pragma once

#include "workflows/Edit.h"

#include <QUndoCommand>
#include <functional>
#include <memory>

// An edit on the window's undo stack. The edit is already done when it is pushed, so the push's
// own redo does nothing; later undos and redos go through the window (inside its error guard).
class TEditCommand : public QUndoCommand {
public:
    using TRunner = std::function<void(TEdit &edit)>;
    TEditCommand(std::unique_ptr<TEdit> edit, TRunner undo, TRunner redo);

    TEdit &Edit() const { return *FEdit; }

    void undo() override;
    void redo() override;

private:
    std::unique_ptr<TEdit> FEdit;
    TRunner FUndo, FRedo;
    bool FPushed = false;
};
