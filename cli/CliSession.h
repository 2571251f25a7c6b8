#pragma once

#include "cli/CliCommand.h"
#include "cli/TerminalWindow.h"
#include "workflows/DeviceEditBatch.h"
#include "workflows/Edit.h"
#include "workflows/EditingState.h"
#include "workflows/Workflows.h"

#include <cstdio>
#include <memory>
#include <vector>

// Exit codes of maptags-cli.
enum class TCliExit { Done = 0, RefusedOrNothingMatched = 1, Usage = 2, FileError = 3 };

// One run of maptags-cli on one map: the load, the commands in the order given through the
// program's own workflows, and one save at the end (unless a dry run, or a command failed).
//
// The report (the change-log lines and their counts) is printed only once every edit succeeded,
// so that nothing reads as done that was not; a failure names its command (or script line) and
// ends with the line "no file was written".
class TCliSession {
public:
    TCliSession(const QString &mapPath, const TCliOptions &options, std::FILE *out, std::FILE *err);

    TCliExit Run(std::vector<TCliCommand> commands);

private:
    bool Load(TMapKept kept);
    TCliExit List();
    TCliExit Check();
    TCliExit Refs(const TCliCommand &command);
    TCliExit Edit(const TCliCommand &command);
    std::unique_ptr<TEdit> RunEdit(const TCliCommand &command);
    // Takes a device rename or move into the edits made together, and lets go of its arguments;
    // false when it must be made alone.
    bool Batch(TCliCommand &command);
    // Makes the edits taken together; false when one of them failed, named by its label.
    bool MakeBatchedEdits();
    TCliExit Finish();
    TCliExit Save();

    // A line of the tool's own on standard error: "maptags-cli: label: text".
    void Complain(const QString &label, const QString &text);
    // The program's messages shown since the last call, each quoted on a line of its own.
    void ReportMessages(const QString &label);
    void Say(std::FILE *stream, const QString &text);
    // "label: a, b, c" on one line, or "label: none".
    void SayList(std::FILE *stream, const QString &label, const QStringList &items);
    // Where the report goes: standard output, or standard error when the diff has that.
    std::FILE *ReportStream() const { return FOptions.Diff ? FErr : FOut; }

    TCliOptions FOptions;
    std::FILE *FOut;
    std::FILE *FErr;
    TEditingState FState;
    TTerminalWindow FWindow;
    QStringList FReport;
    bool FComplained = false; // something was said on standard error during the current edit
    // Edits made so far. Nothing is undone here, so an edit's record is not kept once made: a
    // script may make millions.
    int FEditsMade = 0;
    // Device renames and moves one after another, made in one pass over the map when the next
    // command is of another kind, or cannot join them, or the commands end.
    TDeviceEditBatch FBatch;
    // The commands of the open batch, in order; they are those Run was given.
    std::vector<const TCliCommand *> FBatched;
};
