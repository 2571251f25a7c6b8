// model_bench: times the map model on a large map beside grep, sed and cp on the same file.
//
//   model_bench [--repeat N] DIR
//
// DIR holds map.conf and names.txt as gen_map writes them. Each measured operation runs in a
// child process of its own (this program started again with --child), so that every peak
// memory figure belongs to that operation alone. Times are the best of N runs (default 3).
// Before the table is printed, the rewritten map is checked byte for byte against sed's output
// and the unchanged map against the file it was read from; a mismatch fails the run.

#include "BenchSupport.h"
#include "model/DevicePaths.h"
#include "model/DeviceTree.h"
#include "model/MapDocument.h"
#include "model/OPCTagHelper.h"

#include <QString>
#include <QStringList>

#include <algorithm>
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

QString Q(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Loads as the load button does: the document, the tag scan and the tree; prints each stage.
void Load(TMapDocument &map, TDeviceTree &tree, const QString &file)
{
    TStopwatch total, stage;
    map.LoadFromFile(file);
    std::printf("%s", TimeLines("load.file", stage.Elapsed()).c_str());
    stage = TStopwatch();
    QStringList paths = CollectDevicePaths(map);
    std::printf("%s", TimeLines("load.scan", stage.Elapsed()).c_str());
    stage = TStopwatch();
    BuildDeviceTree(tree, paths);
    std::printf("%s", TimeLines("load.tree", stage.Elapsed()).c_str());
    std::printf("%s", TimeLines("load.total", total.Elapsed()).c_str());
    std::printf("lines=%d\npaths=%lld\nnodes=%d\n", map.Count(), (long long)paths.size(),
                tree.Count());
}

// The child side: one operation on a freshly loaded map; prints key=value lines.
int RunChildMode(int argc, char **argv)
{
    const std::string mode = argv[0];
    if (mode == "idle") // the process with its libraries loaded and nothing read
        return 0;
    TMapDocument map;
    TDeviceTree tree;
    Load(map, tree, Q(argv[1]));
    if (mode == "load")
        return 0;

    if (mode == "replace" || mode == "naive") {
        if (argc < 5)
            return 2;
        const QString oldText = Q(argv[2]), newText = Q(argv[3]);
        const int repeat = std::atoi(argv[4]);
        TBest best;
        // Alternate directions so that every run replaces the same references.
        for (int i = 0; i < repeat; ++i) {
            const QString &from = i % 2 ? newText : oldText;
            const QString &to = i % 2 ? oldText : newText;
            TStopwatch watch;
            if (mode == "replace")
                map.ReplaceAll(from, to);
            else
                map.SetText(ReplaceEach(map.Text(), {from}, {to}));
            best.Add(watch.Elapsed());
        }
        std::printf("%s", TimeLines("best", best.Time).c_str());
        return 0;
    }
    if (mode == "save") {
        if (argc < 4)
            return 2;
        const int repeat = std::atoi(argv[3]);
        TBest best;
        for (int i = 0; i < repeat; ++i) {
            TStopwatch watch;
            map.SaveToFile(Q(argv[2]));
            best.Add(watch.Elapsed());
        }
        std::printf("%s", TimeLines("best", best.Time).c_str());
        return 0;
    }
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

struct TDriver {
    fs::path Dir;
    int Repeat = 3;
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

    // The best time of the operation `mode`, with the other arguments.
    TRow Measure(const std::string &name, std::vector<std::string> args, const std::string &peer,
                 TTime peerTime, double target)
    {
        auto values = Child(std::move(args));
        TRow row{name, TimeValue(values, "best"), peer, peerTime, target};
        row.PeakKb = std::stol(values["peak"]);
        return row;
    }

    int Run()
    {
        Map = (Dir / "map.conf").string();
        Self = SelfPath();
        const auto names = ReadKeyValues(ReadFile((Dir / "names.txt").string()));
        const QString deviceServer = Q(Value(names, "device.server").c_str());
        const QString deviceOld =
            ExpandServerId("DA." + deviceServer + "." + Q(Value(names, "device.old").c_str())) +
            ".";
        const QString deviceNew =
            ExpandServerId("DA." + deviceServer + "." + Q(Value(names, "device.new").c_str())) +
            ".";
        const QString serverOld = "DA.[" + Q(Value(names, "server.old").c_str()) + "{";
        const QString serverNew = "DA.[" + Q(Value(names, "server.new").c_str()) + "{";
        // Memory is counted in multiples of the UTF-8 map, also for the windows-1251 one.
        fs::path utf8Map = Dir / ".." / "utf8" / "map.conf";
        const long long referenceBytes = FileSize(fs::exists(utf8Map) ? utf8Map.string() : Map);

        fs::path temp = fs::temp_directory_path() / ("model_bench." + std::to_string(getpid()));
        fs::create_directories(temp);
        const std::string qMap = ShellQuote(Map);
        Shell("cat " + qMap + " > /dev/null"); // every measurement starts from a warm cache

        // Peers, in the C locale (their fastest).
        // grep stops at the first match when its output is /dev/null, so it writes to a file.
        const TTime grep = BestShellTime("LC_ALL=C grep -c Tag " + qMap + " > " +
                                             ShellQuote((temp / "grep.out").string()),
                                         Repeat);
        const std::string sedDevice =
            "LC_ALL=C sed " +
            ShellQuote(SedSubstitute(MapBytes(Map, deviceOld), MapBytes(Map, deviceNew))) + " " +
            qMap;
        const std::string sedServer =
            "LC_ALL=C sed " +
            ShellQuote(SedSubstitute(MapBytes(Map, serverOld), MapBytes(Map, serverNew))) + " " +
            qMap;
        const TTime sedDeviceTime = BestShellTime(sedDevice + " > /dev/null", Repeat);
        const TTime sedServerTime = BestShellTime(sedServer + " > /dev/null", Repeat);
        const std::string copy = (temp / "copy.conf").string();
        const TTime cp = BestShellTime("cp " + qMap + " " + ShellQuote(copy), Repeat);
        // SaveToFile also flushes the file to the disk (fdatasync) before it replaces the old
        // one; cp leaves its copy in the page cache. This peer does both.
        const TTime cpSync = BestShellTime(
            "cp " + qMap + " " + ShellQuote(copy) + " && sync -d " + ShellQuote(copy), Repeat);

        const long baselineKb = std::stol(Child({"idle", Map})["peak"]);

        // Load: a fresh process per run.
        TBest total, file, scan, build;
        long loadPeakKb = 0;
        std::map<std::string, std::string> counts;
        for (int i = 0; i < Repeat; ++i) {
            counts = Child({"load", Map});
            total.Add(TimeValue(counts, "load.total"));
            file.Add(TimeValue(counts, "load.file"));
            scan.Add(TimeValue(counts, "load.scan"));
            build.Add(TimeValue(counts, "load.tree"));
            loadPeakKb = std::max(loadPeakKb, std::stol(counts["peak"]));
        }
        TRow load{"load (LoadFromFile+scan+tree)", total.Time, "grep -c Tag", grep, 10};
        load.PeakKb = loadPeakKb;
        load.MemoryTarget = 3;
        const std::string n = std::to_string(Repeat);
        const QByteArray oldUtf8 = deviceOld.toUtf8(), newUtf8 = deviceNew.toUtf8();
        const QByteArray serverOldUtf8 = serverOld.toUtf8(), serverNewUtf8 = serverNew.toUtf8();
        std::vector<TRow> rows = {
            load,
            {"  LoadFromFile", file.Time, "grep -c Tag", grep},
            {"  CollectDevicePaths", scan.Time, "grep -c Tag", grep},
            {"  BuildDeviceTree", build.Time, "grep -c Tag", grep},
            Measure("device rename: ReplaceAll",
                    {"replace", Map, oldUtf8.constData(), newUtf8.constData(), n}, "sed s///g",
                    sedDeviceTime, 1),
            Measure("device rename: Text/ReplaceEach/SetText",
                    {"naive", Map, oldUtf8.constData(), newUtf8.constData(), n}, "sed s///g",
                    sedDeviceTime, 0),
            Measure("server rename: ReplaceAll",
                    {"replace", Map, serverOldUtf8.constData(), serverNewUtf8.constData(), n},
                    "sed s///g", sedServerTime, 1),
            Measure("SaveToFile", {"save", Map, (temp / "saved.conf").string(), n}, "cp", cp, 3),
            Measure("SaveToFile", {"save", Map, (temp / "saved.conf").string(), n}, "cp + sync -d",
                    cpSync, 3),
        };

        // Correctness beside the peer: our rewrite must give sed's bytes.
        auto verify =
            Child({"verify", Map, oldUtf8.constData(), newUtf8.constData(), temp.string()});
        Shell(sedDevice + " > " + ShellQuote((temp / "sed.conf").string()));
        const bool sameAsSed =
            SameFiles((temp / "sed.conf").string(), (temp / "renamed.conf").string());
        const bool roundTrip = SameFiles(Map, (temp / "unchanged.conf").string());
        const bool sameAsReplaceEach = Value(verify, "verify.same_as_replace_each") == "1";
        const long long references = std::stoll(Value(verify, "verify.references"));

        std::printf("\nmodel_bench %s\n", Map.c_str());
        std::printf("  %lld bytes, %s lines, %s device paths, %s tree nodes; times best of %d; "
                    "peak memory per child process, x size = multiple of the UTF-8 map (%lld "
                    "bytes)\n",
                    FileSize(Map), Value(counts, "lines").c_str(), Value(counts, "paths").c_str(),
                    Value(counts, "nodes").c_str(), Repeat, referenceBytes);
        std::printf("  a child process that reads nothing peaks at %.1f MiB (libraries)\n",
                    baselineKb / 1024.0);
        std::printf("  device rename: %s -> %s (%lld references)\n", oldUtf8.constData(),
                    newUtf8.constData(), references);
        PrintTable(rows, referenceBytes);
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
        if (argc >= 3 && std::string(argv[1]) == "--child")
            return RunChildMode(argc - 2, argv + 2);
        // The code page of maps without a byte-order mark follows the locale: fix it (the C
        // locale reads them as windows-1251) so that every machine measures the same work.
        setenv("LC_ALL", "C.UTF-8", 1);
        const auto commandLine = bench::ParseCommandLine(argc, argv);
        if (!commandLine) {
            std::fprintf(stderr, "usage: model_bench [--repeat N] DIR (map.conf, names.txt)\n");
            return 2;
        }
        TDriver driver;
        driver.Dir = commandLine->Dir;
        driver.Repeat = commandLine->Repeat;
        return driver.Run();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "model_bench: %s\n", e.what());
        return 1;
    }
}
