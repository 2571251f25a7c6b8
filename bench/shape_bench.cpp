// shape_bench: the load on maps and configurations of hostile shapes, set beside the same work
// on the ordinary benchmark map per line.
//
//   shape_bench [--repeat N] DIR
//
// DIR holds the ordinary map.conf and opcclient.conf as gen_map writes them; the shapes are
// generated once into DIR/../shapes:
//   wide      100,000 devices under one server (100,000 lines)
//   servers   20,000 servers in opcclient.conf, 18,000 of them named by the map (one line each),
//             so that the load deletes 2,000 spread over the list
//   deep      one tag line of 10,000,000 path elements
//   entities  an opcclient.conf of 109 KB that declares nested entities (refused)
//   huge      an opcclient.conf of exactly 64 MiB (read and parsed) and one of 64 MiB + 1 byte
//             (refused unread)
// Each measurement runs in a child process of its own, so that its peak memory is its own.

#include "BenchSupport.h"
#include "model/DevicePaths.h"
#include "model/DeviceTree.h"
#include "model/MapDocument.h"
#include "opcclient/XMLErrors.h"
#include "workflows/Workflows.h"

#include <QFile>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

using namespace bench;
namespace fs = std::filesystem;

// The class identifier put after the server name in each generated tag, braces included: server
// srv0 and device Dev7 give DA.[srv0{...}].Dev7.State.
const std::string Id = "{6C1F4A97-3E05-4D9B-B2C3-91A7F0D5E26B}";

// Lets RunLoad run with no display and no user: a Yes/No question gets Yes, other boxes get OK,
// and an input query counts as cancelled. No call waits, so the measured time holds no idle time.
class TScriptedWindow : public IWindowOps {
public:
    explicit TScriptedWindow(QString mapPath) : FMapPath(std::move(mapPath)) {}
    // Lines appended since the last ClearLog; their text is dropped. The runload mode prints this
    // count as deleted=.
    int Logged = 0;
    QString MapPath() override { return FMapPath; }
    void ClearLog() override { Logged = 0; }
    void AppendLog(const QString &) override { ++Logged; }
    TMsgResult ShowMessage(const TMessageBox &box) override
    {
        return box.Buttons == TMsgButtons::YesNo ? TMsgResult::Yes : TMsgResult::OK;
    }
    std::optional<QString> InputQuery(const QString &, const QString &, const QString &) override
    {
        return std::nullopt;
    }
    std::shared_ptr<void> ShowBusyCursor() override { return nullptr; }
    void ExpandNode(TDeviceNode *) override {}

private:
    QString FMapPath;
};

// The child side: one measurement; prints key=value lines.
int RunChildMode(const std::string &mode, const std::string &path)
{
    const QString file = QString::fromStdString(path);
    // Does no work, so the child's peak is that of the program and its libraries alone. It prints
    // no load time, which is why Measure does not look for one in this mode.
    if (mode == "idle")
        return 0;
    if (mode == "mapload") {
        TStopwatch watch;
        TMapDocument map;
        // On the heap, so that reset() below can free the tree at a chosen moment and be timed
        // apart from the load.
        auto tree = std::make_unique<TDeviceTree>();
        map.LoadFromFile(file);
        BuildDeviceTree(*tree, map);
        // The elapsed time is taken before the counts are asked for, so neither counting nor
        // printing falls into the load.
        std::printf("%s", TimeLines("load", watch.Elapsed()).c_str());
        std::printf("lines=%d\nnodes=%d\n", map.Count(), tree->Count());
        TStopwatch freeing;
        tree.reset();
        std::printf("%s", TimeLines("free", freeing.Elapsed()).c_str());
        return 0;
    }
    if (mode == "runload") {
        TEditingState state;
        // RunLoad takes no path of its own; it gets the map's path through the window.
        TScriptedWindow window(file);
        TStopwatch watch;
        RunLoad(state, window);
        std::printf("%s", TimeLines("load", watch.Elapsed()).c_str());
        std::printf("lines=%d\nnodes=%d\ndeleted=%d\n", state.Map.Count(), state.Tree.Count(),
                    window.Logged);
        return 0;
    }
    if (mode == "opcload") {
        TStopwatch watch;
        std::string outcome = "loaded";
        // A refusal is a result here, not a failure: the child still prints its time and exits
        // with 0, so Measure accepts the run.
        try {
            LoadOpcclient(file);
        } catch (const EXMLError &error) {
            // Keeps the text before the first CRLF, at most 60 characters, so that the outcome
            // fits the one-line key=value output.
            outcome = error.Message().section(QStringLiteral("\r\n"), 0, 0).left(60).toStdString();
        }
        std::printf("%s", TimeLines("load", watch.Elapsed()).c_str());
        std::printf("outcome=%s\n", outcome.c_str());
        return 0;
    }
    // An unknown mode; Measure throws on any exit code but 0.
    return 2;
}

void WriteText(const fs::path &path, const std::string &text)
{
    fs::create_directories(path.parent_path());
    // Binary mode writes the bytes as given, which the exact sizes of the huge files rely on. The
    // temporary stream is flushed and closed at the end of this statement.
    std::ofstream(path, std::ios::binary) << text;
}

// Declares srv0 up to srv(servers - 1), all enabled. The maps must use the same names: Config(1)
// declares just srv0, the server that the wide and deep maps refer to.
std::string Config(int servers)
{
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<opcclient "
                      "OnlineTimeout=\"5\">\r\n<opc_da_server_list>\r\n";
    for (int i = 0; i < servers; ++i)
        xml += "<server host=\"srv" + std::to_string(i) +
               "\" catid=\"\" clsid=\"\" enabled=\"1\"><authInfo/></server>\r\n";
    return xml + "</opc_da_server_list>\r\n</opcclient>\r\n";
}

void GenerateShapes(const fs::path &dir)
{
    // The marker is written after all the shapes, so an interrupted generation starts again from
    // the beginning. After a change to a shape, delete the marker, or the old files stay in use.
    if (fs::exists(dir / "done"))
        return;
    std::printf("generating the shapes in %s\n", dir.c_str());
    // Marks the maps as UTF-8, so that their reading does not depend on the locale's code page.
    const std::string bom = "\xEF\xBB\xBF";
    {
        std::string map = bom;
        for (int i = 0; i < 100000; ++i)
            map += "<Item><Tag>DA.[srv0" + Id + "].Dev" + std::to_string(i) +
                   ".State</Tag></Item>\r\n";
        WriteText(dir / "wide/map.conf", map);
        WriteText(dir / "wide/opcclient.conf", Config(1));
    }
    {
        std::string map = bom;
        // Every tenth server is left out: srv0, srv10 and so on to srv19990, 2,000 in all. The
        // configuration still declares them, which leaves them unused and spread evenly over the
        // list.
        for (int i = 0; i < 20000; ++i)
            if (i % 10 != 0)
                map +=
                    "<Item><Tag>DA.[srv" + std::to_string(i) + Id + "].Dev.State</Tag></Item>\r\n";
        WriteText(dir / "servers/map.conf", map);
        WriteText(dir / "servers/opcclient.conf", Config(20000));
    }
    {
        std::string line = bom + "<Item><Tag>DA.[srv0" + Id + "]";
        // Each ".a" takes two bytes, so the 10,000,000 elements need 20,000,000; reserving them at
        // once spares the loop repeated regrowth.
        line.reserve(line.size() + 20000000 + 64);
        for (int i = 0; i < 10000000; ++i)
            line += ".a";
        WriteText(dir / "deep/map.conf", line + ".State</Tag></Item>\r\n");
        WriteText(dir / "deep/opcclient.conf", Config(1));
    }
    {
        // Ten levels of ten references over 100 KB of text: expanded, 10^10 times that.
        std::string xml = "<?xml version=\"1.0\"?>\n<!DOCTYPE opcclient [\n<!ENTITY e0 \"" +
                          std::string(100000, 'x') + "\">\n";
        // Each level refers ten times to the one below: e1 stands for 1,000,000 characters, e2 for
        // 10,000,000, and e10 for 10^15.
        for (int level = 1; level <= 10; ++level) {
            xml += "<!ENTITY e" + std::to_string(level) + " \"";
            for (int i = 0; i < 10; ++i)
                xml += "&e" + std::to_string(level - 1) + ";";
            xml += "\">\n";
        }
        // The single use of e10 is in an attribute value, so a parser that expands entities would
        // need the whole text to deliver host.
        xml += "]>\n<opcclient><opc_da_server_list><server host=\"&e10;\"/></opc_da_server_list>"
               "</opcclient>\n";
        WriteText(dir / "entities/opcclient.conf", xml);
    }
    for (const auto &[name, size] : {std::pair{"huge/opcclient.conf", 64LL << 20},
                                     std::pair{"huge/over.conf", (64LL << 20) + 1}}) {
        // One server whose host fills the file: a single line, read and parsed whole.
        const std::string head = "<opcclient><opc_da_server_list><server host=\"";
        const std::string tail = "\"/></opc_da_server_list></opcclient>\n";
        // The filler is the size less the markup around it, so the file has exactly the wanted
        // length: 67,108,864 bytes, or one more for over.conf.
        WriteText(dir / name,
                  head + std::string(size_t(size) - head.size() - tail.size(), 'h') + tail);
    }
    WriteText(dir / "done", "");
}

// The result of repeated runs: Time is the best run's and PeakKb the largest, while Values holds
// what the last run printed.
struct TMeasure {
    TTime Time;
    long PeakKb = 0;
    std::map<std::string, std::string> Values;
};

TMeasure Measure(const std::string &mode, const std::string &path, int repeat)
{
    TMeasure result;
    TBest best;
    for (int i = 0; i < repeat; ++i) {
        // Starts this same program again, whose main() hands the mode and the path to
        // RunChildMode.
        const TChildRun run = RunChild({SelfPath(), "--child", mode, path});
        if (run.ExitCode != 0)
            throw std::runtime_error("child failed: " + mode + " " + path);
        result.Values = ReadKeyValues(run.Output);
        if (mode != "idle")
            best.Add(TimeValue(result.Values, "load"));
        result.PeakKb = std::max(result.PeakKb, run.PeakKb);
    }
    result.Time = best.Time;
    return result;
}

} // namespace

int main(int argc, char **argv)
{
    // Tested before the ordinary command line is parsed, since a child's arguments do not follow
    // the usage text.
    if (argc >= 4 && std::string(argv[1]) == "--child") {
        const int code = RunChildMode(argv[2], argv[3]);
        // Called after the measurement, so that the peak covers it.
        ReportPeak();
        return code;
    }
    const auto commandLine = ParseCommandLine(argc, argv, 3);
    if (!commandLine) {
        std::fprintf(stderr, "usage: shape_bench [--repeat N] DIR\n");
        return 2;
    }
    const fs::path dir = commandLine->Dir;
    const fs::path shapes = fs::absolute(dir).parent_path() / "shapes";
    GenerateShapes(shapes);
    const int repeat = commandLine->Runs;
    const double idleMiB = double(Measure("idle", "", 1).PeakKb) / 1024;

    const std::string ordinaryMap = (dir / "map.conf").string();
    const TMeasure ordinary = Measure("mapload", ordinaryMap, repeat);
    const TMeasure ordinaryRun = Measure("runload", ordinaryMap, repeat);
    const double ordinaryLines = NumberValue(ordinary.Values, "lines");
    // Two reference costs, because RunLoad does other work than the plain load; each row is
    // compared with the one of its own mode.
    const double perLine = ordinary.Time.Wall / ordinaryLines;
    const double perLineRun = ordinaryRun.Time.Wall / ordinaryLines;

    std::printf("shape_bench: times best of %d; peak memory per child process (libraries alone: "
                "%.1f MiB); ordinary map %s\n",
                repeat, idleMiB, ordinaryMap.c_str());
    std::printf("%-44s %10s %12s %10s %9s %9s %8s\n", "operation", "ms", "units", "us/unit",
                "x ordinary", "peak MiB", "x file");
    // Prints one line of the table. With 0.5 s for 100,000 units and a reference of 2.5 us, it
    // shows 5.000 us/unit and 2.00x. A reference of 0 means there is nothing to compare with and
    // leaves "-".
    const auto row = [&](const std::string &name, const TMeasure &m, double units,
                         const std::string &unitName, double reference, const std::string &file) {
        const double perUnit = m.Time.Wall / units;
        const double fileBytes = double(FileSize(file));
        char ratio[32] = "-";
        if (reference > 0)
            std::snprintf(ratio, sizeof ratio, "%.2fx", perUnit / reference);
        // The peak is the whole process's, with the libraries' share not subtracted, so "x file"
        // comes out high for small files.
        std::printf("%-44s %10.1f %8.6g %-3s %10.3f %9s %9.1f %7.2fx\n", name.c_str(),
                    m.Time.Wall * 1000, units, unitName.c_str(), perUnit * 1e6, ratio,
                    double(m.PeakKb) / 1024, double(m.PeakKb) * 1024 / fileBytes);
    };
    row("ordinary map: load (file, scan, tree)", ordinary, ordinaryLines, "ln", perLine,
        ordinaryMap);
    row("ordinary map: RunLoad", ordinaryRun, ordinaryLines, "ln", perLineRun, ordinaryMap);

    const std::string wide = (shapes / "wide/map.conf").string();
    const TMeasure wideLoad = Measure("mapload", wide, repeat);
    row("100,000 devices under one server: load", wideLoad, NumberValue(wideLoad.Values, "lines"),
        "ln", perLine, wide);
    const TMeasure wideRun = Measure("runload", wide, repeat);
    row("100,000 devices under one server: RunLoad", wideRun, NumberValue(wideRun.Values, "lines"),
        "ln", perLineRun, wide);

    const std::string servers = (shapes / "servers/map.conf").string();
    const TMeasure serversRun = Measure("runload", servers, repeat);
    std::printf("  20,000 servers: %s deleted\n", Value(serversRun.Values, "deleted").c_str());
    // Counted per declared server here and per map line in the next row: the same time over 20,000
    // and then over 18,000. The file column refers to the map alone, without its configuration.
    row("20,000 servers, 2,000 deleted: RunLoad", serversRun, 20000, "ent", perLineRun, servers);
    row("  the same per map line", serversRun, NumberValue(serversRun.Values, "lines"), "ln",
        perLineRun, servers);

    const std::string deep = (shapes / "deep/map.conf").string();
    const TMeasure deepLoad = Measure("mapload", deep, repeat);
    // The unit is a path element but the reference is an ordinary line, so the ratio sets one
    // element against one whole line.
    row("one line of 10,000,000 elements: load", deepLoad, 10000000, "el", perLine, deep);
    // The node count and the freeing time come from the last run, not from the best one.
    std::printf("  nodes %s; freeing the tree: %.1f ms\n", Value(deepLoad.Values, "nodes").c_str(),
                TimeValue(deepLoad.Values, "free").Wall * 1000);
    const TMeasure deepRun = Measure("runload", deep, repeat);
    row("one line of 10,000,000 elements: RunLoad", deepRun, 10000000, "el", perLineRun, deep);

    // These files have no map lines to compare with, so their rows count MiB and pass 0 as the
    // reference.
    for (const char *name : {"entities/opcclient.conf", "huge/opcclient.conf", "huge/over.conf"}) {
        const std::string file = (shapes / name).string();
        const TMeasure m = Measure("opcload", file, repeat);
        row(std::string("LoadOpcclient ") + name, m, double(FileSize(file)) / (1 << 20), "MiB", 0,
            file);
        std::printf("  outcome: %s\n", Value(m.Values, "outcome").c_str());
    }
    return 0;
}
