#pragma once

class QLineEdit;

// The search box's text is no edit of the map: its own text undo gets no claim on Ctrl+Z, Ctrl+Y
// and Ctrl+Shift+Z, so that they undo and redo the map's edits while the box has the focus.
void LeaveUndoKeysToTheWindow(QLineEdit *box);
