// model_bench: times the map model on a large map beside grep, sed and cp on the same file.
//
//   model_bench [--runs N] [--results FILE] DIR
//
// DIR holds map.conf and names.txt as gen_map writes them. Each measured operation runs in a
// child process (this program started again with --child), so that every peak memory figure
// belongs to that operation alone: a fresh child per load, and one child per edit or save that
// loads the map once and then performs the operation on command. Each run of an operation
// follows a run of its peer (grep, sed, cp, peer, ours, peer, ours...), so that both see the
// same load of the machine; every figure is the median of N such runs (default 5) with its
// spread, and a ratio is the ratio of the two medians. Before the table is printed, the
// rewritten map is checked byte for byte against sed's output and the unchanged map against
// the file it was read from; a mismatch fails the run.

#include "BenchSupport.h"
#include "model/DevicePaths.h"
#include "model/DeviceTree.h"
#include "model/MapDocument.h"
#include "model/OPCTagHelper.h"
#include "support/HugePageHeap.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace bench;
namespace fs = std::filesystem;

QString Q(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Loads as the load button does: the document, then the tag scan feeding the tree; prints each
// stage.
void Load(TMapDocument &map, TDeviceTree &tree, const QString &file)
{
    TStopwatch total, stage;
    map.LoadFromFile(file);
    std::printf("%s", TimeLines("load.file", stage.Elapsed()).c_str());
    stage = TStopwatch();
    BuildDeviceTree(tree, map);
    std::printf("%s", TimeLines("load.scan", stage.Elapsed()).c_str());
    std::printf("%s", TimeLines("load.total", total.Elapsed()).c_str());
    std::printf("lines=%d\nnodes=%d\n", map.Count(), tree.Count());
}

// The child side of an edit or a save: loads the map, answers with the load's figures, then
// performs one operation a command ("replace OLD NEW", "naive OLD NEW", "save FILE") and
// answers with its time.
int Serve(const QString &file)
{
    TMapDocument map;
    TDeviceTree tree;
    Load(map, tree, file);
    Answer("");
    while (const auto command = ReadCommand()) {
        const std::vector<std::string> &c = *command;
        TStopwatch watch;
        if ((c[0] == "replace" || c[0] == "naive") && c.size() == 3) {
            const QString from = Q(c[1].c_str()), to = Q(c[2].c_str());
            if (c[0] == "replace")
                map.ReplaceAll(from, to);
            else
                map.SetText(ReplaceEach(map.Text(), {from}, {to}));
        } else if (c[0] == "save" && c.size() == 2) {
            map.SaveToFile(Q(c[1].c_str()));
        } else {
            return 2;
        }
        Answer(TimeLines("time", watch.Elapsed()));
    }
    return 0;
}

// The child side: one operation on a freshly loaded map; prints key=value lines.
int RunChildMode(int argc, char **argv)
{
    const std::string mode = argv[0];
    if (mode == "idle") // the process with its libraries loaded and nothing read
        return 0;
    if (mode == "serve")
        return Serve(Q(argv[1]));
    TMapDocument map;
    TDeviceTree tree;
    Load(map, tree, Q(argv[1]));
    if (mode == "load")
        return 0;
    if (mode == "verify") {
        if (argc < 5)
            return 2;
        const QString oldText = Q(argv[2]), newText = Q(argv[3]);
        const fs::path out = argv[4];
        map.SaveToFile(QString::fromStdString((out / "unchanged.conf").string()));
        const QString before = map.Text();
        map.ReplaceAll(oldText, newText);
        const bool same = map.Text() == ReplaceEach(before, {oldText}, {newText});
        std::printf("verify.references=%lld\nverify.same_as_replace_each=%d\n",
                    (long long)before.count(oldText), same ? 1 : 0);
        map.SaveToFile(QString::fromStdString((out / "renamed.conf").string()));
        return 0;
    }
    return 2;
}

// A peer and the target our operation is held to beside it (0: shown, not judged).
struct TPeer {
    std::string Name;
    std::string Command;
    double Target = 0;
};

struct TDriver {
    fs::path Dir;
    int Runs = 5;
    std::string Results;
    std::string Map;
    std::string Self;

    std::map<std::string, std::string> Child(std::vector<std::string> args)
    {
        args.insert(args.begin(), {Self, "--child"});
        TChildRun run = RunChild(args);
        if (run.ExitCode != 0)
            throw std::runtime_error("child failed: " + args[2]);
        auto values = ReadKeyValues(run.Output);
        values["peak"] = std::to_string(run.PeakKb);
        return values;
    }

    // One child loads the map; then, N times, each peer runs and the child performs the
    // command (alternately `forth` and `back`, so that a rename replaces the same references
    // every time). One row per peer, all with the same runs of ours.
    std::vector<TRow> Measure(const std::string &name, const std::vector<std::string> &forth,
                              const std::vector<std::string> &back, const std::vector<TPeer> &peers)
    {
        TChildProcess child({Self, "--child", "serve", Map});
        child.Read();
        std::vector<TRow> rows;
        for (const TPeer &peer : peers)
            rows.push_back({name, {}, peer.Name, {}, peer.Target});
        TSamples ours;
        for (int i = 0; i < Runs; ++i) {
            for (size_t p = 0; p < peers.size(); ++p)
                rows[p].PeerRuns.Add(ShellTime(peers[p].Command));
            ours.Add(TimeValue(child.Ask(i % 2 ? back : forth), "time"));
        }
        const TChildRun run = child.Finish();
        if (run.ExitCode != 0)
            throw std::runtime_error("child failed: " + name);
        for (TRow &row : rows) {
            row.Ours = ours;
            row.PeakKb = run.PeakKb;
        }
        return rows;
    }

    int Run()
    {
        Map = (Dir / "map.conf").string();
        Self = SelfPath();
        const auto names = ReadKeyValues(ReadFile((Dir / "names.txt").string()));
        auto devicePath = [&](const std::string &server, const std::string &device) {
            return ExpandServerId("DA." + Q(Value(names, server).c_str()) + "." +
                                  Q(Value(names, device).c_str())) +
                   ".";
        };
        const QString deviceOld = devicePath("device.server", "device.old");
        const QString deviceNew = devicePath("device.server", "device.new");
        const QString serverOld = "DA.[" + Q(Value(names, "server.old").c_str()) + "{";
        const QString serverNew = "DA.[" + Q(Value(names, "server.new").c_str()) + "{";
        const QString moveOld = devicePath("move.server", "move.device");
        const QString moveNew = devicePath("move.target", "move.device");
        const long long fileBytes = FileSize(Map);

        fs::path temp = fs::temp_directory_path() / ("model_bench." + std::to_string(getpid()));
        fs::create_directories(temp);
        const std::string qMap = ShellQuote(Map);
        // Every measurement starts from a warm cache, and with the write-back of earlier work
        // (such as the last benchmark's saved files) done.
        Shell("cat " + qMap + " > /dev/null && sync");

        // Peers, in the C locale (their fastest).
        // grep stops at the first match when its output is /dev/null, so it writes to a file.
        const std::string grep =
            "LC_ALL=C grep -c Tag " + qMap + " > " + ShellQuote((temp / "grep.out").string());
        auto sed = [&](const QString &from, const QString &to) {
            return "LC_ALL=C sed " +
                   ShellQuote(SedSubstitute(MapBytes(Map, from), MapBytes(Map, to))) + " " + qMap;
        };
        const std::string copy = ShellQuote((temp / "copy.conf").string());
        // Each copy is a new file that replaces the last one, as a save writes one (over an
        // existing file, ext4 would also start writing a truncated and rewritten file back).
        const std::string cp = "rm -f " + copy + " && cp " + qMap + " " + copy;
        // SaveToFile also flushes the file to the disk (fdatasync) before it replaces the old
        // one; cp leaves its copy in the page cache. The second peer does both.
        const std::vector<TPeer> savePeers = {{"cp", cp},
                                              {"cp + sync -d", cp + " && sync -d " + copy, 2}};

        const long baselineKb = std::stol(Child({"idle", Map})["peak"]);

        // Load: grep, then a fresh process that loads, N times.
        TSamples grepRuns, total, file, scan;
        long loadPeakKb = 0;
        std::map<std::string, std::string> counts;
        for (int i = 0; i < Runs; ++i) {
            grepRuns.Add(ShellTime(grep));
            counts = Child({"load", Map});
            total.Add(TimeValue(counts, "load.total"));
            file.Add(TimeValue(counts, "load.file"));
            scan.Add(TimeValue(counts, "load.scan"));
            loadPeakKb = std::max(loadPeakKb, std::stol(counts["peak"]));
        }
        std::vector<TRow> rows = {
            {"load (LoadFromFile+scan+tree)", total, "grep -c Tag", grepRuns, 4, loadPeakKb},
            {"  LoadFromFile", file, "grep -c Tag", grepRuns},
            {"  BuildDeviceTree (scan + tree)", scan, "grep -c Tag", grepRuns},
        };
        auto add = [&](std::vector<TRow> more) {
            rows.insert(rows.end(), more.begin(), more.end());
        };
        auto u8 = [](const QString &text) { return text.toStdString(); };
        auto rename = [&](const std::string &name, const char *mode, const QString &from,
                          const QString &to, double target) {
            add(Measure(name, {mode, u8(from), u8(to)}, {mode, u8(to), u8(from)},
                        {{"sed s///g", sed(from, to) + " > /dev/null", target}}));
        };
        rename("device rename: ReplaceAll", "replace", deviceOld, deviceNew, 0.25);
        rename("device rename: Text/ReplaceEach/SetText", "naive", deviceOld, deviceNew, 0);
        rename("server rename: ReplaceAll", "replace", serverOld, serverNew, 0.25);
        rename("move (device path): ReplaceAll", "replace", moveOld, moveNew, 0.25);
        const std::vector<std::string> save = {"save", (temp / "saved.conf").string()};
        add(Measure("SaveToFile", save, save, savePeers));

        // Correctness beside the peer: our rewrite must give sed's bytes.
        auto verify = Child({"verify", Map, u8(deviceOld), u8(deviceNew), temp.string()});
        Shell(sed(deviceOld, deviceNew) + " > " + ShellQuote((temp / "sed.conf").string()));
        const bool sameAsSed =
            SameFiles((temp / "sed.conf").string(), (temp / "renamed.conf").string());
        const bool roundTrip = SameFiles(Map, (temp / "unchanged.conf").string());
        const bool sameAsReplaceEach = Value(verify, "verify.same_as_replace_each") == "1";
        const long long references = std::stoll(Value(verify, "verify.references"));

        std::printf("\nmodel_bench %s\n", Map.c_str());
        std::printf("  %lld bytes, %s lines, %s device paths, %s tree nodes; median of %d runs, "
                    "each beside a run of its peer, (min-max) of the wall-clock times; peak "
                    "memory per child process, x file = multiple of this map file\n",
                    fileBytes, Value(counts, "lines").c_str(), Value(names, "paths").c_str(),
                    Value(counts, "nodes").c_str(), Runs);
        std::printf("  a child process that reads nothing peaks at %.1f MiB (libraries)\n",
                    baselineKb / 1024.0);
        std::printf("  device rename: %s -> %s (%lld references)\n", u8(deviceOld).c_str(),
                    u8(deviceNew).c_str(), references);
        std::printf("  move: %s -> %s\n", u8(moveOld).c_str(), u8(moveNew).c_str());
        PrintTable(rows, fileBytes, Results, "model_bench " + Map);
        std::printf("  check: ReplaceAll = ReplaceEach on Text: %s; saved rename = sed output: %s; "
                    "unchanged save = original bytes: %s\n",
                    sameAsReplaceEach ? "yes" : "NO", sameAsSed ? "yes" : "NO",
                    roundTrip ? "yes" : "NO");
        fs::remove_all(temp);
        return sameAsReplaceEach && sameAsSed && roundTrip && references > 0 ? 0 : 1;
    }
};

} // namespace

int main(int argc, char **argv)
{
    try {
        if (argc >= 3 && std::string(argv[1]) == "--child") {
            RestartWithHugePageHeap(argv); // as the program's main() starts
            const int code = RunChildMode(argc - 2, argv + 2);
            ReportPeak();
            return code;
        }
        // The code page of maps without a byte-order mark follows the locale: fix it (the C
        // locale reads them as windows-1251) so that every machine measures the same work.
        setenv("LC_ALL", "C.UTF-8", 1);
        const auto commandLine = bench::ParseCommandLine(argc, argv);
        if (!commandLine) {
            std::fprintf(stderr, "usage: model_bench [--runs N] [--results FILE] DIR (map.conf, "
                                 "names.txt)\n");
            return 2;
        }
        TDriver driver;
        driver.Dir = commandLine->Dir;
        driver.Runs = commandLine->Runs;
        driver.Results = commandLine->Results;
        return driver.Run();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "model_bench: %s\n", e.what());
        return 1;
    }
}
