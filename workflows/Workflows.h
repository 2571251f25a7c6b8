#pragma once

// The workflows of the main window. Each reads top to bottom in the order of its steps,
// works on the editing state and asks the user only through IWindowOps. Errors of the file and
// XML layers are not caught here: they end the workflow and reach the window's error guard.

#include "workflows/Edit.h"
#include "workflows/EditingState.h"
#include "workflows/WindowOps.h"

#include <QDateTime>
#include <functional>

// Whether the map or the configuration was edited since the last load or save.
bool HasUnsavedEdits(const TEditingState &state);
// Whether edits not yet saved may be dropped: true when there are none, otherwise the user's
// answer to the question (No, the default, keeps them).
bool MayDiscardEdits(TEditingState &state, IWindowOps &window);

// What the load does with edits not yet saved.
enum class TUnsavedEdits {
    Ask,      // asks first whether to drop them; No loads nothing
    Discarded // the user already agreed to drop them
};

// What the load keeps of the map.
enum class TMapKept {
    Lines,   // the map itself, for edits, searches and saves
    TreeOnly // the tree and the census alone, for a report that reads nothing else of the map:
             // the map is read a piece at a time and never held whole, and state.Map holds none
             // of it
};

// The load button "Прочитать": reads the map and opcclient.conf, builds the tree and offers to
// delete the servers that the map does not name.
std::unique_ptr<TEdit> RunLoad(TEditingState &state, IWindowOps &window,
                               TUnsavedEdits unsavedEdits = TUnsavedEdits::Ask,
                               TMapKept kept = TMapKept::Lines);

// Deletes from opcclient.conf, without asking, the servers that no tag of the map names under
// "DA" (what the load offers to do); none when there are none.
std::unique_ptr<TEdit> RunRemoveUnusedServers(TEditingState &state, IWindowOps &window);

// Why the node may not take the new name (a server's host, or a device's element with its dots
// already replaced), or an empty text when it may: the rename's own refusals and sibling test.
QString NewNameRefusal(const TEditingState &state, const TDeviceNode &node,
                       const QString &newValue);

// Rename of the selected node (right button or F2). Does nothing for none or a top-level node.
std::unique_ptr<TEdit> RunRename(TEditingState &state, IWindowOps &window, TDeviceNode *selected);

// Whether a drag of `selected` may be dropped on `target` (a device onto another server).
bool AcceptsDeviceDrop(const TDeviceNode *selected, const TDeviceNode *target);
// The drop of device `selected` onto server `target`.
std::unique_ptr<TEdit> RunMove(TEditingState &state, IWindowOps &window, TDeviceNode *selected,
                               TDeviceNode *target);

// Saving now (Ctrl+S), without a question: makes the backups, replaces the changed files together
// and writes the change-log lines of this save beside the backups. The session goes on: the flags
// are cleared, and a later save compares the files with what this one wrote. Returns false when
// the user declines to overwrite a file that changed on disk since it was read, and throws when
// the save fails; either way the edits stay as they were. Nothing edited: does nothing.
bool RunSave(TEditingState &state, IWindowOps &window);
// The same with the clock that names the backups (each copy reads it once); the record of changes
// carries the last copy's reading.
bool RunSave(TEditingState &state, IWindowOps &window, const std::function<QDateTime()> &clock);

// The question "Сохранить изменения?" (OK saves, Cancel does not) of the close and of saving both
// files at once.
TMessageBox SaveChangesQuestion();
// Saving now from the window (Ctrl+S, "Сохранить"): when both files change, first asks the save
// question, whose Cancel keeps the edits unsaved (false); then saves as RunSave does.
bool RunSaveNow(TEditingState &state, IWindowOps &window);

// Closing the window: asks whether to save, then saves as RunSave does and releases the saved
// configuration. Returns false when the user declines to overwrite a file that changed on disk,
// and throws when the save fails; either way the window stays open with the edits as they were.
bool RunClose(TEditingState &state, IWindowOps &window);
// The same with the clock of RunSave.
bool RunClose(TEditingState &state, IWindowOps &window, const std::function<QDateTime()> &clock);

// The edits (renames, moves, merges, the removal of unused servers) come back from their
// workflows for the undo stack; none when nothing changed.

// Takes an edit back: the map, the configuration, the tree and the flags as before it; the log
// gets a line "Отменено: " with each line of the edit.
void RunUndo(TEditingState &state, IWindowOps &window, TEdit &edit);
// Does a taken-back edit again; the log gets the edit's lines again.
void RunRedo(TEditingState &state, IWindowOps &window, TEdit &edit);
