#pragma once

// What both benchmarks share: child processes with their own peak memory, the peer commands
// (grep, sed, cp), the names file the generator writes and the result table.

#include <QString>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// "[--repeat N] DIR", the command line the benchmarks take; nothing when it is not usable.
struct TCommandLine {
    std::string Dir;
    int Repeat = 3;
};
std::optional<TCommandLine> ParseCommandLine(int argc, char **argv, int defaultRepeat = 3);

// Wall-clock and processor seconds. On a machine shared with other work the processor time
// stays close to what the operation costs, while the wall-clock time grows with the load.
struct TTime {
    double Wall = 0;
    double Cpu = 0;
};

// Measures this process from its construction.
class TStopwatch {
public:
    TStopwatch();
    TTime Elapsed() const;

private:
    TTime FStart;
};

// The best wall-clock and the best processor time of several runs, each kept on its own.
struct TBest {
    TTime Time{1e30, 1e30};
    void Add(TTime t);
};

// The median of several runs with their spread, for figures of interleaved runs.
struct TSpread {
    double Median = 0;
    double Min = 0;
    double Max = 0;
};
TSpread Spread(std::vector<double> values);

// "key=wall" and "key.cpu=cpu" lines, as a child reports a time.
std::string TimeLines(const std::string &key, TTime t);

struct TChildRun {
    int ExitCode = -1;  // -1 when the child died of a signal
    std::string Output; // its standard output
    long PeakKb = 0;    // the child's own ru_maxrss
    TTime Time;         // wall-clock, and the processor time of the child and its children
};

// Runs argv[0] (a path) with the arguments, collecting its standard output; its standard error
// passes through. The peak memory is the child's alone, as wait4() reports it.
TChildRun RunChild(const std::vector<std::string> &argv);

// Runs a /bin/sh command line `repeat` times and returns its best times. Throws when the
// command fails.
TTime BestShellTime(const std::string &command, int repeat);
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
// The time a child reported with TimeLines.
TTime TimeValue(const std::map<std::string, std::string> &values, const std::string &key);

// The bytes of the text as the map file holds it: UTF-8 for a file with the UTF-8 mark, else
// the ANSI code page the map document reads such files in.
std::string MapBytes(const std::string &mapPath, const QString &text);

// One line of the result table. A peer, target or memory figure of 0 is left blank.
struct TRow {
    std::string Operation;
    TTime Ours;
    std::string Peer;
    TTime PeerTime;
    double Target = 0; // ratio of wall-clock times
    long PeakKb = 0;
    double MemoryTarget = 0; // multiple of the reference size
};

// Prints the table; memory is shown as a multiple of referenceBytes. A target is judged on the
// wall-clock ratio; the processor-time ratio is printed beside it.
void PrintTable(const std::vector<TRow> &rows, long long referenceBytes);

} // namespace bench
