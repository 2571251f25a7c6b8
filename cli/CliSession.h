#pragma once

#include "cli/CliCommand.h"
#include "cli/TerminalWindow.h"
#include "workflows/EditingState.h"

#include <cstdio>

// Exit codes of maptags-cli.
enum class TCliExit { Done = 0, RefusedOrNothingMatched = 1, Usage = 2, FileError = 3 };

struct TCliOptions {
    bool Json = false;   // list: JSON instead of indented text
    bool Merge = false;  // a move onto a namesake device merges them instead of being refused
    bool DryRun = false; // report the edits, write nothing
};

// One run of maptags-cli on one map: the load, the commands in order through the program's own
// workflows, and one save at the end (unless a dry run, or a command was refused).
class TCliSession {
public:
    TCliSession(const QString &mapPath, const TCliOptions &options, std::FILE *out, std::FILE *err);

    TCliExit Run(const std::vector<TCliCommand> &commands);

private:
    TCliExit Load(bool removeUnusedServers);
    TCliExit List();
    TCliExit Check();
    TCliExit Refs(const TCliCommand &command);
    TCliExit Edit(const TCliCommand &command);
    TCliExit Save();
    void Say(std::FILE *stream, const QString &text);

    TCliOptions FOptions;
    std::FILE *FOut;
    std::FILE *FErr;
    TEditingState FState;
    TTerminalWindow FWindow;
};
