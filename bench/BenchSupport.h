#pragma once

// What both benchmarks share: child processes with their own peak memory, the peer commands
// (grep, sed, cp), the names file the generator writes and the result table.

#include <QString>

#include <map>
#include <string>
#include <vector>

namespace bench {

// Wall-clock seconds from an arbitrary start.
double Now();

struct TChildRun {
    int ExitCode = -1;  // -1 when the child died of a signal
    std::string Output; // its standard output
    long PeakKb = 0;    // the child's own ru_maxrss
};

// Runs argv[0] (a path) with the arguments, collecting its standard output; its standard error
// passes through. The peak memory is the child's alone, as wait4() reports it.
TChildRun RunChild(const std::vector<std::string> &argv);

// Runs a /bin/sh command line `repeat` times and returns the wall time of the fastest run.
// Throws when the command fails.
double BestShellSeconds(const std::string &command, int repeat);
// Runs a /bin/sh command line once; throws when it fails.
void Shell(const std::string &command);

std::string ShellQuote(const std::string &text);
// A sed command 's/old/new/g' that replaces the literal byte strings.
std::string SedSubstitute(const std::string &oldBytes, const std::string &newBytes);

std::string ReadFile(const std::string &path);
bool SameFiles(const std::string &a, const std::string &b);
long long FileSize(const std::string &path);
// This program's own executable, for running itself as a child.
std::string SelfPath();
// Peak resident memory of this process so far, in KiB.
long SelfPeakKb();

// key=value lines (UTF-8), such as the generator's names.txt.
std::map<std::string, std::string> ReadKeyValues(const std::string &text);
// The value of a key of a child's output or of names.txt; throws when missing.
std::string Value(const std::map<std::string, std::string> &values, const std::string &key);
double NumberValue(const std::map<std::string, std::string> &values, const std::string &key);

// The bytes of the text as the map file holds it: UTF-8 for a file with the UTF-8 mark, else
// the ANSI code page the map document reads such files in.
std::string MapBytes(const std::string &mapPath, const QString &text);

// One line of the result table. A peer, target or memory figure of 0 is left blank.
struct TRow {
    std::string Operation;
    double Seconds = 0;
    std::string Peer;
    double PeerSeconds = 0;
    double Target = 0; // ratio to the peer
    long PeakKb = 0;
    double MemoryTarget = 0; // multiple of the reference size
};

// Prints the table; memory is shown as a multiple of referenceBytes.
void PrintTable(const std::vector<TRow> &rows, long long referenceBytes);

} // namespace bench
