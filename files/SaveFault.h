#pragma once

// A seam to prove the save's recovery: the save can be made to fail, or to stop the process as
// a crash would, right after one of its steps. Off unless a test sets it, or the environment
// variable MAPTAGS_SAVE_FAULT ("fail:N" or "stop:N") asks a test's child process for it.

#include <QString>

// The steps of one save, in their order.
enum class TSaveStep {
    Locked = 1,         // the lock taken, the stamps checked
    IntentWritten,      // the record of what the save will do, flushed with its folder
    BackupsMade,        // every backup made and the backup folder flushed
    TemporariesWritten, // every new content written and flushed beside its file
    IntentSealed,       // the record now holds what the new contents are
    FirstReplaced,      // the first file renamed into place
    SecondReplaced,     // the second file renamed into place
    RecordWritten,      // the record of changes written and flushed
    FoldersFlushed,     // the folders of the files flushed
    Finished            // the intent record removed
};

struct TSaveFault {
    enum class TKind { None, Fail, Stop };
    TKind Kind = TKind::None;
    int AfterStep = 0;
};

// The fault the next saves meet; the environment's unless a test set one.
void SetSaveFault(const TSaveFault &fault);
TSaveFault CurrentSaveFault();

// Called by the save after each step: the step that fails throws EFileWriteError naming path
// (an input/output error), the step that stops ends the process.
void PassSaveStep(TSaveStep step, const QString &path);
