/*
 * Runs programs as child processes, measures their wall-clock time, processor time and peak
 * memory, and prints the medians of repeated runs beside those of a peer. RunChild takes a child
 * from start to end, while TChildProcess keeps one running: Ask sends a line of fields that
 * ReadCommand splits in the child, and Read collects what Answer writes back up to the line "end".
 * Times and peaks cross the pipe as key=value text, written by TimeLines and ReportPeak and picked
 * apart again by TimeValue and ChildPeakKb. The remaining helpers quote and run shell commands and
 * read files.
 */
#include "BenchSupport.h"

#include "model/MapDocument.h"

#include <QStringEncoder>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <spawn.h>
#include <sstream>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace bench {

std::optional<TCommandLine> ParseCommandLine(int argc, char **argv, int defaultRuns)
{
    TCommandLine line;
    line.Runs = defaultRuns;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // An option without its value fails the i + 1 test and ends in the last branch, as an
        // unknown option does. A count that is zero, negative or not a number becomes 1 run. Where
        // several directories are given, the last one counts.
        if ((arg == "--runs" || arg == "--repeat") && i + 1 < argc)
            line.Runs = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--results" && i + 1 < argc)
            line.Results = argv[++i];
        else if (!arg.empty() && arg[0] != '-')
            line.Dir = arg;
        else
            return std::nullopt;
    }
    if (line.Dir.empty())
        return std::nullopt;
    return line;
}

namespace {

// The processor clock covers all threads of this process but none of its children. The steady
// clock has no fixed origin, so a reading means something only as a difference from another one.
TTime Now()
{
    using namespace std::chrono;
    timespec cpu{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    return {duration<double>(steady_clock::now().time_since_epoch()).count(),
            double(cpu.tv_sec) + double(cpu.tv_nsec) * 1e-9};
}

double Seconds(const timeval &t)
{
    return double(t.tv_sec) + double(t.tv_usec) * 1e-6;
}

// The peak a child reported with ReportPeak, else its ru_maxrss.
long ChildPeakKb(const std::string &output, long maxRssKb)
{
    // The last report in the output wins, and it must begin a line: "peak_kb=512" after a newline
    // gives 512, while "old_peak_kb=512" is passed over. The 8 is the length of the prefix.
    const size_t at = output.rfind("peak_kb=");
    if (at != std::string::npos && (at == 0 || output[at - 1] == '\n'))
        return std::atol(output.c_str() + at + 8);
    return maxRssKb;
}

} // namespace

TStopwatch::TStopwatch() : FStart(Now()) {}

TTime TStopwatch::Elapsed() const
{
    TTime now = Now();
    return {now.Wall - FStart.Wall, now.Cpu - FStart.Cpu};
}

TSpread Spread(std::vector<double> values)
{
    if (values.empty())
        return {};
    std::sort(values.begin(), values.end());
    // With an even count the median is the mean of the two middle values: 1, 2, 4, 9 gives 3.
    const size_t middle = values.size() / 2;
    const double median =
        values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
    return {median, values.front(), values.back()};
}

TTime TSamples::Median() const
{
    // Each field is sorted by itself, so the two medians may come from different runs.
    auto median = [this](double TTime::*field) {
        std::vector<double> values;
        for (const TTime &t : Runs)
            values.push_back(t.*field);
        return Spread(std::move(values)).Median;
    };
    return {median(&TTime::Wall), median(&TTime::Cpu)};
}

double TSamples::MinWall() const
{
    // Starts from the first run, because a start of 0 would stay the least. No runs give 0.
    double least = Runs.empty() ? 0 : Runs.front().Wall;
    for (const TTime &t : Runs)
        least = std::min(least, t.Wall);
    return least;
}

double TSamples::MaxWall() const
{
    double most = 0;
    for (const TTime &t : Runs)
        most = std::max(most, t.Wall);
    return most;
}

void TBest::Add(TTime t)
{
    // Time starts at 1e30, so the first run added replaces both figures.
    Time.Wall = std::min(Time.Wall, t.Wall);
    Time.Cpu = std::min(Time.Cpu, t.Cpu);
}

std::string TimeLines(const std::string &key, TTime t)
{
    // The key is written twice, and both lines together have to fit in 160 bytes, since snprintf
    // cuts off what is longer. TimeValue expects exactly this pair of keys.
    char text[160];
    std::snprintf(text, sizeof text, "%s=%.6f\n%s.cpu=%.6f\n", key.c_str(), t.Wall, key.c_str(),
                  t.Cpu);
    return text;
}

TChildRun RunChild(const std::vector<std::string> &argv)
{
    int out[2];
    if (pipe(out) != 0)
        throw std::runtime_error("pipe failed");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The actions run in this order in the child: the pipe's write end has to become standard
    // output before the original descriptors are closed.
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addclose(&actions, out[1]);
    std::vector<char *> args;
    // The pointers refer to the caller's strings, which stay alive until the spawn has returned.
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    // Started before the spawn, so that the cost of starting the process is part of the wall-clock
    // time.
    TStopwatch watch;
    int rc = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While this process held the write end open, the read loop below would never see the end of
    // the output.
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    }
    TChildRun run;
    char buffer[4096];
    // The output is drained before the wait: a child that fills the pipe blocks until someone
    // reads, and waiting for it first would hang both. A read interrupted by a signal is tried
    // again.
    for (;;) {
        ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n > 0)
            run.Output.append(buffer, size_t(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.PeakKb = ChildPeakKb(run.Output, usage.ru_maxrss);
    run.Time = {watch.Elapsed().Wall, Seconds(usage.ru_utime) + Seconds(usage.ru_stime)};
    return run;
}

TChildProcess::TChildProcess(const std::vector<std::string> &argv)
{
    // Close-on-exec, so that peers started while this child runs do not hold its pipes open.
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    if (pipe2(out, O_CLOEXEC) != 0) {
        close(in[0]);
        close(in[1]);
        throw std::runtime_error("pipe failed");
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 leaves the copies without close-on-exec, so the child keeps just its standard input and
    // output, and the four pipe descriptors close by themselves at exec.
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    // A child that died makes the next command fail with EPIPE here instead of killing this
    // process; the child itself keeps the default.
    std::signal(SIGPIPE, SIG_IGN);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // An ignored signal stays ignored across exec, so SIGPIPE is put back to its default in the
    // child through the spawn attributes.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &pipeSignal);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    std::vector<char *> args;
    for (const std::string &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
    args.push_back(nullptr);
    FStart = Now().Wall;
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, args[0], &actions, &attributes, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // Only the write end of the child's input and the read end of its output stay here. A copy of
    // the child's write end left open would keep Read from noticing that the child has died.
    close(in[0]);
    close(out[1]);
    if (rc != 0) {
        close(in[1]);
        close(out[0]);
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(rc));
    }
    FPid = pid;
    FIn = fdopen(in[1], "w");
    FOut = fdopen(out[0], "r");
}

TChildProcess::~TChildProcess()
{
    // Finish sets FPid to -1, so a child already waited for is left alone. Otherwise the child is
    // waited for here, and exceptions are swallowed because a destructor must not throw.
    if (FPid > 0) {
        try {
            Finish();
        } catch (...) {
        }
    }
}

std::map<std::string, std::string> TChildProcess::Read()
{
    std::string text;
    char *line = nullptr;
    size_t capacity = 0;
    ssize_t n = 0;
    bool ended = false;
    while ((n = getline(&line, &capacity, FOut)) > 0) {
        // Only a line that is exactly "end" closes the answer; "end=5" is still data. What follows
        // it stays in FOut for the next Read or for Finish.
        if (std::string(line, size_t(n)) == "end\n") {
            ended = true;
            break;
        }
        text.append(line, size_t(n));
    }
    std::free(line);
    if (!ended)
        throw std::runtime_error("the child process ended before its answer");
    return ReadKeyValues(text);
}

// Fields are joined by tabs and closed by a newline, so a field must contain neither. The flush
// matters: without it the command could stay in the buffer of FIn while Read waits for an answer.
std::map<std::string, std::string> TChildProcess::Ask(const std::vector<std::string> &fields)
{
    std::string command;
    for (const std::string &field : fields)
        command += (command.empty() ? "" : "\t") + field;
    command += '\n';
    if (std::fputs(command.c_str(), FIn) < 0 || std::fflush(FIn) != 0)
        throw std::runtime_error("the child process does not take commands");
    return Read();
}

TChildRun TChildProcess::Finish()
{
    TChildRun run;
    // Closing the input comes first: it makes ReadCommand return nothing in the child, which can
    // then end. Reading to the end of its output before that would leave each side waiting for the
    // other.
    std::fclose(FIn);
    FIn = nullptr;
    char buffer[4096];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, FOut)) > 0)
        run.Output.append(buffer, n);
    std::fclose(FOut);
    FOut = nullptr;
    int status = 0;
    rusage usage{};
    while (wait4(FPid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    // The process id is no longer ours once waited for; this also keeps the destructor from
    // finishing a second time.
    FPid = -1;
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.PeakKb = ChildPeakKb(run.Output, usage.ru_maxrss);
    run.Time = {Now().Wall - FStart, Seconds(usage.ru_utime) + Seconds(usage.ru_stime)};
    return run;
}

std::optional<std::vector<std::string>> ReadCommand()
{
    std::string line;
    if (!std::getline(std::cin, line))
        return std::nullopt;
    std::vector<std::string> fields;
    size_t start = 0;
    // Empty fields are kept: "a", tab, tab, "b" gives three fields, and an empty line gives one
    // empty field. The text after the last tab is added below the loop.
    for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
        fields.push_back(line.substr(start, tab - start));
    fields.push_back(line.substr(start));
    return fields;
}

void Answer(const std::string &lines)
{
    std::fputs(lines.c_str(), stdout);
    std::fputs("end\n", stdout);
    // Standard output is fully buffered when it goes to a pipe, so without the flush the parent
    // would wait in Read for an answer still held here.
    std::fflush(stdout);
}

void Shell(const std::string &command)
{
    // The status is a wait status, or -1 when no shell could be started; everything but a normal
    // exit with code 0 throws.
    int status = std::system(command.c_str());
    if (status != 0)
        throw std::runtime_error("command failed: " + command);
}

TTime ShellTime(const std::string &command)
{
    // The figures include the shell itself as well as the commands it waits for.
    TChildRun run = RunChild({"/bin/sh", "-c", command});
    if (run.ExitCode != 0)
        throw std::runtime_error("command failed: " + command);
    return run.Time;
}

std::string ShellQuote(const std::string &text)
{
    std::string quoted = "'";
    // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped
    // quote and opens it again: it's becomes 'it'\''s'.
    for (char c : text)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string SedSubstitute(const std::string &oldBytes, const std::string &newBytes)
{
    auto escape = [](const std::string &text, const char *special) {
        std::string escaped;
        for (char c : text) {
            // strchr also finds the terminating zero of the list, so a zero byte is excluded here
            // and passes unescaped.
            if (std::strchr(special, c) && c != '\0')
                escaped += '\\';
            escaped += c;
        }
        return escaped;
    };
    // The old text is escaped as a basic regular expression, the new one only for the slash, the
    // backslash and &, which would insert the match. Replacing a.b with c&d gives s/a\.b/c\&d/g.
    return "s/" + escape(oldBytes, "\\/.[]*^$") + "/" + escape(newBytes, "\\/&") + "/g";
}

std::string ReadFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool SameFiles(const std::string &a, const std::string &b)
{
    // cmp exits with 0 only for equal contents, so a file that is missing or unreadable counts as
    // different.
    return std::system(("cmp -s " + ShellQuote(a) + " " + ShellQuote(b)).c_str()) == 0;
}

long long FileSize(const std::string &path)
{
    return (long long)std::filesystem::file_size(path);
}

std::string SelfPath()
{
    return std::filesystem::read_symlink("/proc/self/exe").string();
}

long SelfPeakKb()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    // The number follows the 6 characters of "VmHWM:"; atol skips the blanks before it and stops
    // at the unit. Without such a line the figure falls back to ru_maxrss.
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atol(line.c_str() + 6);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

void ReportPeak()
{
    std::printf("peak_kb=%ld\n", SelfPeakKb());
    std::fflush(stdout);
}

std::map<std::string, std::string> ReadKeyValues(const std::string &text)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Splits at the first equals sign, so "a=b=c" gives the value "b=c" for "a". Lines without
        // one are dropped, and a repeated key keeps its last value.
        size_t eq = line.find('=');
        if (eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return values;
}

std::string Value(const std::map<std::string, std::string> &values, const std::string &key)
{
    auto found = values.find(key);
    if (found == values.end())
        throw std::runtime_error("missing value: " + key);
    return found->second;
}

double NumberValue(const std::map<std::string, std::string> &values, const std::string &key)
{
    // Throws for a missing key and also, from stod, for a value that does not start with a number.
    return std::stod(Value(values, key));
}

TTime TimeValue(const std::map<std::string, std::string> &values, const std::string &key)
{
    return {NumberValue(values, key), NumberValue(values, key + ".cpu")};
}

std::string MapBytes(const std::string &mapPath, const QString &text)
{
    std::ifstream in(mapPath, std::ios::binary);
    char mark[3] = {};
    in.read(mark, 3);
    // gcount keeps only the bytes really read, so a file shorter than the mark takes the code page
    // branch. The result holds the text alone, without the mark.
    std::string head(mark, size_t(in.gcount()));
    if (head == "\xEF\xBB\xBF")
        return text.toStdString();
    // An empty document is made just to ask which code page applies.
    QStringEncoder encoder(TMapDocument().AnsiCodePage().constData());
    if (!encoder.isValid())
        throw std::runtime_error("no encoder for the ANSI code page");
    QByteArray bytes = encoder.encode(text);
    return bytes.toStdString();
}

void PrintTable(const std::vector<TRow> &rows, long long fileBytes, const std::string &resultsFile,
                const std::string &label)
{
    std::printf("%-40s %8s %-15s %8s  %-13s %8s %-15s %8s %7s %7s %8s %8s %6s %8s\n", "operation",
                "ours ms", "(min-max)", "cpu ms", "peer", "peer ms", "(min-max)", "cpu ms", "ratio",
                "cpu", "target", "peak MiB", "x file", "target");
    std::FILE *results = resultsFile.empty() ? nullptr : std::fopen(resultsFile.c_str(), "a");
    if (!resultsFile.empty() && !results)
        throw std::runtime_error("cannot write " + resultsFile);
    auto spread = [](const TSamples &samples) {
        char text[32];
        std::snprintf(text, sizeof text, "(%.1f-%.1f)", samples.MinWall() * 1000,
                      samples.MaxWall() * 1000);
        return std::string(text);
    };
    for (const TRow &row : rows) {
        const TTime ours = row.Ours.Median(), peer = row.PeerRuns.Median();
        char peerMs[32] = "", peerCpu[32] = "", ratio[32] = "", cpuRatio[32] = "", target[32] = "",
             peak[32] = "", times[32] = "", memTarget[32] = "";
        std::string peerSpread;
        // No peer runs give a median of 0, which leaves the peer's columns blank and avoids
        // dividing by zero.
        if (peer.Wall > 0) {
            std::snprintf(peerMs, sizeof peerMs, "%.1f", peer.Wall * 1000);
            std::snprintf(peerCpu, sizeof peerCpu, "%.1f", peer.Cpu * 1000);
            peerSpread = spread(row.PeerRuns);
            const double r = ours.Wall / peer.Wall;
            std::snprintf(ratio, sizeof ratio, "%.2fx", r);
            if (peer.Cpu > 0)
                std::snprintf(cpuRatio, sizeof cpuRatio, "%.2fx", ours.Cpu / peer.Cpu);
            // The verdict uses the unrounded ratio: 1.004 against a target of 1 shows as 1.00x and
            // still as MISS>1x.
            if (row.Target > 0)
                std::snprintf(target, sizeof target, "%s%gx", r <= row.Target ? "<=" : "MISS>",
                              row.Target);
        }
        if (row.PeakKb > 0) {
            // PeakKb counts KiB: 20480 is shown as 20.0 MiB, and as 2.00x for a file of 10485760
            // bytes. fileBytes must not be 0 where a peak is given.
            const double peakBytes = double(row.PeakKb) * 1024;
            std::snprintf(peak, sizeof peak, "%.1f", peakBytes / (1024 * 1024));
            const double multiple = peakBytes / double(fileBytes);
            std::snprintf(times, sizeof times, "%.2fx", multiple);
            if (row.MemoryTarget > 0)
                std::snprintf(memTarget, sizeof memTarget, "%s%gx",
                              multiple <= row.MemoryTarget ? "<=" : "MISS>", row.MemoryTarget);
        }
        char oursMs[32] = "", oursCpu[32] = "";
        std::string oursSpread;
        if (!row.Ours.Empty()) {
            std::snprintf(oursMs, sizeof oursMs, "%.1f", ours.Wall * 1000);
            std::snprintf(oursCpu, sizeof oursCpu, "%.1f", ours.Cpu * 1000);
            oursSpread = spread(row.Ours);
        }
        std::printf("%-40s %8s %-15s %8s  %-13s %8s %-15s %8s %7s %7s %8s %8s %6s %8s\n",
                    row.Operation.c_str(), oursMs, oursSpread.c_str(), oursCpu, row.Peer.c_str(),
                    peerMs, peerSpread.c_str(), peerCpu, ratio, cpuRatio, target, peak, times,
                    memTarget);
        // The results file gets plain numbers without verdicts, and figures that are blank in the
        // table appear as 0, so every row has the same 13 fields.
        if (results)
            std::fprintf(results,
                         "%s\t%s\t%.3f\t%.3f\t%.3f\t%.3f\t%s\t%.3f\t%.3f\t%.3f\t%.3f\t%ld\t%lld\n",
                         label.c_str(), row.Operation.c_str(), ours.Wall * 1000,
                         row.Ours.MinWall() * 1000, row.Ours.MaxWall() * 1000, ours.Cpu * 1000,
                         row.Peer.c_str(), peer.Wall * 1000, row.PeerRuns.MinWall() * 1000,
                         row.PeerRuns.MaxWall() * 1000, peer.Cpu * 1000, row.PeakKb, fileBytes);
    }
    if (results)
        std::fclose(results);
}

} // namespace bench
