#pragma once

// What the benchmarks share: child processes with their own peak memory (run once, or kept
// running and driven a command at a time, so that a peer can run between two of its
// operations), the peer commands (grep, sed, cp), medians of interleaved runs, the names file
// the generator writes and the result table.

#include <QString>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// "[--runs N] [--results FILE] DIR", the command line the benchmarks take (--repeat is the
// older spelling of --runs); nothing when it is not usable. --results appends each row of the
// table to FILE as tab-separated fields, for scripts that compare runs.
struct TCommandLine {
    std::string Dir;
    int Runs = 5;
    std::string Results;
};
std::optional<TCommandLine> ParseCommandLine(int argc, char **argv, int defaultRuns = 5);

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

// The median of several values with their spread, for figures of interleaved runs.
struct TSpread {
    double Median = 0;
    double Min = 0;
    double Max = 0;
};
TSpread Spread(std::vector<double> values);

// The times of several runs of one operation. Its figure is the median (wall-clock and
// processor time each on its own), shown with the spread of the wall-clock times.
struct TSamples {
    std::vector<TTime> Runs;
    void Add(TTime t) { Runs.push_back(t); }
    bool Empty() const { return Runs.empty(); }
    TTime Median() const;
    double MinWall() const;
    double MaxWall() const;
};

// The best wall-clock and the best processor time of several runs, each kept on its own.
struct TBest {
    TTime Time{1e30, 1e30};
    void Add(TTime t);
};

// "key=wall" and "key.cpu=cpu" lines, as a child reports a time.
std::string TimeLines(const std::string &key, TTime t);

struct TChildRun {
    int ExitCode = -1;  // -1 when the child died of a signal
    std::string Output; // its standard output
    long PeakKb = 0;    // the child's own peak memory (see ReportPeak)
    TTime Time;         // wall-clock, and the processor time of the child and its children
};

// Runs argv[0] (a path) with the arguments, collecting its standard output; its standard error
// passes through. The peak memory is the child's alone, as wait4() reports it.
TChildRun RunChild(const std::vector<std::string> &argv);

// A child kept running between operations: it reads one command a line (fields separated by
// tabs) on its standard input and answers with key=value lines closed by a line "end" (see
// ReadCommand and Answer). Its peak memory covers everything it did, as wait4() reports it.
class TChildProcess {
public:
    explicit TChildProcess(const std::vector<std::string> &argv);
    ~TChildProcess();
    TChildProcess(const TChildProcess &) = delete;
    TChildProcess &operator=(const TChildProcess &) = delete;

    // The next answer; throws when the child ends before the line "end".
    std::map<std::string, std::string> Read();
    // Sends a command and reads its answer.
    std::map<std::string, std::string> Ask(const std::vector<std::string> &fields);
    // Closes the child's input and waits for it; the output is what it wrote after its last
    // answer.
    TChildRun Finish();

private:
    int FPid = -1;
    std::FILE *FIn = nullptr;  // the child's standard input
    std::FILE *FOut = nullptr; // its standard output
    double FStart = 0;
};

// The child side of TChildProcess: the next command's fields, or nothing at the end of input.
std::optional<std::vector<std::string>> ReadCommand();
// Writes an answer (key=value lines) and the line "end", and flushes it to the parent.
void Answer(const std::string &lines);

// Runs a /bin/sh command line once and returns its times. Throws when the command fails.
TTime ShellTime(const std::string &command);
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
// Peak resident memory of this process so far, in KiB: the high-water mark of its own memory
// (VmHWM). Its ru_maxrss would not do: a child started with posix_spawn or fork starts out with
// its parent's figure, the parent's resident memory at that moment.
long SelfPeakKb();
// The child side: prints "peak_kb=" with SelfPeakKb(), last thing before it exits. RunChild and
// TChildProcess::Finish take that as the child's peak; a child that prints none is judged by
// its ru_maxrss from wait4(), which includes its parent's resident memory at its start.
void ReportPeak();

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
    TSamples Ours;
    std::string Peer;
    TSamples PeerRuns; // the peer's runs, interleaved with ours in the same program run
    double Target = 0; // at most this ratio of the wall-clock medians
    long PeakKb = 0;
    double MemoryTarget = 0; // at most this multiple of the file's size
};

// Prints the table: medians with the wall-clock spread (min-max), the ratio of our median to
// the peer's and a target's verdict, judged on the wall-clock ratio (the processor-time ratio is
// printed beside it); memory as a multiple of fileBytes. With a results file, appends each row
// as "label, operation, ours median/min/max ms, ours cpu ms, peer, peer median/min/max ms, peer
// cpu ms, peak KiB, file bytes", tab-separated.
void PrintTable(const std::vector<TRow> &rows, long long fileBytes,
                const std::string &resultsFile = {}, const std::string &label = {});

} // namespace bench
