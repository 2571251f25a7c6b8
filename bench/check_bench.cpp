// check_bench: times whole processes of `maptags-cli check MAP` from their start to their end,
// beside `grep -c Tag` on the same map.
//
//   check_bench [--runs N] [--cli PATH]... DIR
//
// DIR holds map.conf and opcclient.conf as gen_map writes them. Runs alternate: grep, then each
// maptags-cli given (by default the one built beside this program), N times (default 5), so that
// every program sees the same load of the machine; several --cli compare builds in one run. The
// figures are medians of the runs: wall-clock time with its spread, processor time (user +
// system) and peak memory. The peak is taken by /usr/bin/time (its %M, the child's ru_maxrss),
// which starts the program from its own small process, so that no parent's memory is counted.

#include "BenchSupport.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace bench;
namespace fs = std::filesystem;

struct TProgram {
    std::string Path;
    std::vector<TTime> Times;
    std::vector<double> PeakKb;
};

void PrintRow(const std::string &name, const std::vector<TTime> &times, const TSpread &grepWall,
              double grepCpu, const std::vector<double> &peakKb, long long mapBytes)
{
    std::vector<double> wall, cpu;
    for (const TTime &t : times) {
        wall.push_back(t.Wall);
        cpu.push_back(t.Cpu);
    }
    const TSpread w = Spread(wall), c = Spread(cpu);
    char spread[64];
    std::snprintf(spread, sizeof spread, "(%.0f-%.0f)", w.Min * 1000, w.Max * 1000);
    std::printf("%-44s %8.1f %15s %8.1f %7.2fx %7.2fx", name.c_str(), w.Median * 1000, spread,
                c.Median * 1000, w.Median / grepWall.Median, c.Median / grepCpu);
    if (!peakKb.empty()) {
        const double peak = Spread(peakKb).Max;
        std::printf(" %8.1f %6.2fx", peak / 1024, peak * 1024 / double(mapBytes));
    }
    std::printf("\n");
}

int Run(const std::string &dir, int runs, std::vector<TProgram> programs)
{
    const std::string map = (fs::path(dir) / "map.conf").string();
    const long long mapBytes = FileSize(map);
    const fs::path temp = fs::temp_directory_path() / ("check_bench." + std::to_string(getpid()));
    fs::create_directories(temp);
    const std::string peakFile = (temp / "peak").string();
    Shell("cat " + ShellQuote(map) + " > /dev/null");
    // grep stops at the first match when its output is /dev/null, so it writes to a file.
    const std::string grepCommand = "LC_ALL=C grep -c Tag " + ShellQuote(map) + " > " +
                                    ShellQuote((temp / "grep.out").string());
    std::vector<TTime> grepTimes;
    std::string tags;
    for (int i = 0; i < runs; ++i) {
        const TChildRun grep = RunChild({"/bin/sh", "-c", grepCommand});
        if (grep.ExitCode != 0)
            throw std::runtime_error("command failed: " + grepCommand);
        grepTimes.push_back(grep.Time);
        for (TProgram &program : programs) {
            const TChildRun run =
                RunChild({"/usr/bin/time", "-o", peakFile, "-f", "%M", program.Path, "check", map});
            // 1: the check found something (the generated maps have unused servers).
            if (run.ExitCode != 0 && run.ExitCode != 1)
                throw std::runtime_error(program.Path + " check failed on " + map);
            program.Times.push_back(run.Time);
            // time writes "Command exited with non-zero status 1" first where the check found
            // something; the figure is its last line.
            const std::string peak = ReadFile(peakFile);
            const size_t lastLine = peak.find_last_of('\n', peak.size() > 1 ? peak.size() - 2 : 0);
            program.PeakKb.push_back(
                std::atof(peak.c_str() + (lastLine == std::string::npos ? 0 : lastLine + 1)));
            tags = run.Output.substr(0, run.Output.find('\n'));
        }
    }
    fs::remove_all(temp);

    std::vector<double> grepWall, grepCpu;
    for (const TTime &t : grepTimes) {
        grepWall.push_back(t.Wall);
        grepCpu.push_back(t.Cpu);
    }
    const TSpread grep = Spread(grepWall);
    const double grepCpuMedian = Spread(grepCpu).Median;
    std::printf("\ncheck_bench %s\n", map.c_str());
    std::printf("  %lld bytes, %s; %d runs interleaved with grep -c Tag; medians (min-max) of "
                "whole processes, processor time = user + system; peak = largest of the runs, "
                "x file = multiple of the map file\n",
                mapBytes, tags.c_str(), runs);
    std::printf("%-44s %8s %15s %8s %8s %8s %8s %7s\n", "program", "wall ms", "(min-max)", "cpu ms",
                "ratio", "cpu", "peak MiB", "x file");
    PrintRow("grep -c Tag", grepTimes, grep, grepCpuMedian, {}, mapBytes);
    for (const TProgram &program : programs)
        PrintRow(program.Path + " check", program.Times, grep, grepCpuMedian, program.PeakKb,
                 mapBytes);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        const char *usage = "usage: check_bench [--runs N] [--cli PATH]... DIR\n";
        int runs = 5;
        std::string dir;
        std::vector<TProgram> programs;
        for (int i = 1; i < argc; ++i) {
            const std::string arg = argv[i];
            if ((arg == "--runs" || arg == "--repeat") && i + 1 < argc)
                runs = std::atoi(argv[++i]);
            else if (arg == "--cli" && i + 1 < argc)
                programs.push_back({fs::absolute(argv[++i]).string(), {}, {}});
            else if (!arg.empty() && arg[0] != '-' && dir.empty())
                dir = arg;
            else {
                std::fprintf(stderr, "%s", usage);
                return 2;
            }
        }
        if (dir.empty() || runs < 1) {
            std::fprintf(stderr, "%s", usage);
            return 2;
        }
        if (programs.empty())
            programs.push_back(
                {(fs::path(SelfPath()).parent_path().parent_path() / "cli" / "maptags-cli")
                     .string(),
                 {},
                 {}});
        // The code page of maps without a byte-order mark follows the locale: the C locale
        // reads them as windows-1251 on every machine.
        setenv("LC_ALL", "C.UTF-8", 1);
        return Run(dir, runs, std::move(programs));
    } catch (const std::exception &e) {
        std::fprintf(stderr, "check_bench: %s\n", e.what());
        return 1;
    }
}
