// workflow_bench: times the window's workflows on a large map beside grep, sed and cp.
//
//   workflow_bench [--repeat N] DIR
//
// DIR holds map.conf, opcclient.conf and names.txt as gen_map writes them. Each run copies the
// map and the configuration into a fresh folder and drives, in one child process, the load, a
// server rename (then its undo and redo), a device rename, a move and the close with save,
// through the real workflows and a scripted window that answers OK or Yes and types the new
// names; last, keystrokes in the window's tree filter over the edited tree. Times are the best of N
// runs (default 3); the peak memory is the largest of the whole child processes. The first run's
// saved files are checked: the map against sed's output of the same three replacements, the
// backup against the original, the configuration for the renamed and the deleted servers.

#include "BenchSupport.h"
#include "model/OPCTagHelper.h"
#include "window/DeviceTreeModel.h"
#include "window/DeviceTreeView.h"
#include "workflows/Workflows.h"

#include <QApplication>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace bench;
namespace fs = std::filesystem;

QString Q(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

// Answers every question with OK or Yes and every input query with the next queued name.
class TScriptedWindow : public IWindowOps {
public:
    explicit TScriptedWindow(QString mapPath) : FMapPath(std::move(mapPath)) {}

    std::deque<QString> Names;
    std::vector<QString> Log;
    int Questions = 0;

    QString MapPath() override { return FMapPath; }
    void ClearLog() override { Log.clear(); }
    void AppendLog(const QString &line) override { Log.push_back(line); }
    TMsgResult ShowMessage(const TMessageBox &box) override
    {
        ++Questions;
        return box.Buttons == TMsgButtons::YesNo ? TMsgResult::Yes : TMsgResult::OK;
    }
    std::optional<QString> InputQuery(const QString &, const QString &, const QString &) override
    {
        if (Names.empty())
            return std::nullopt;
        QString name = Names.front();
        Names.pop_front();
        return name;
    }
    std::shared_ptr<void> ShowBusyCursor() override { return nullptr; }
    void ExpandNode(TDeviceNode *) override {}

private:
    QString FMapPath;
};

TDeviceNode *Child(TDeviceNode *parent, const QString &text)
{
    for (TDeviceNode *node = parent ? parent->FirstChild() : nullptr; node;
         node = node->NextSibling())
        if (node->Text() == text)
            return node;
    throw std::runtime_error("no node " + text.toStdString());
}

// The child side: the whole session on the map in runDir.
int RunSession(const fs::path &runDir, const fs::path &namesFile)
{
    const auto names = ReadKeyValues(ReadFile(namesFile.string()));
    TEditingState state;
    TScriptedWindow window(Q((runDir / "map.conf").string()));
    auto step = [](const char *name, auto &&action) {
        TStopwatch watch;
        action();
        std::printf("%s", TimeLines(name, watch.Elapsed()).c_str());
    };

    step("load", [&] { RunLoad(state, window); });
    TDeviceNode *protocol = state.Tree.FirstNode();
    if (!protocol)
        throw std::runtime_error("the load gave no tree");

    TDeviceNode *server = Child(protocol, "[" + Q(Value(names, "server.old")) + "{...}]");
    window.Names.push_back(Q(Value(names, "server.new")));
    std::unique_ptr<TEdit> serverRename;
    step("server_rename", [&] { serverRename = RunRename(state, window, server); });
    if (!serverRename)
        throw std::runtime_error("the server rename was refused");
    step("server_undo", [&] { RunUndo(state, window, *serverRename); });
    step("server_redo", [&] { RunRedo(state, window, *serverRename); });

    TDeviceNode *device =
        Child(Child(protocol, Q(Value(names, "device.server"))), Q(Value(names, "device.old")));
    window.Names.push_back(Q(Value(names, "device.new")));
    step("device_rename", [&] { RunRename(state, window, device); });

    TDeviceNode *moved =
        Child(Child(protocol, Q(Value(names, "move.server"))), Q(Value(names, "move.device")));
    TDeviceNode *target = Child(protocol, Q(Value(names, "move.target")));
    if (!AcceptsDeviceDrop(moved, target))
        throw std::runtime_error("the move target is not accepted");
    step("move", [&] { RunMove(state, window, moved, target); });

    // Twenty server renames kept for undo, as the window keeps them: how far they raise the
    // peak memory, beside the lines they changed; then all taken back, so the save checks out.
    long peakRiseKb = 0;
    long long renamedLines = 0;
    {
        const long peakBefore = SelfPeakKb();
        std::vector<std::unique_ptr<TEdit>> kept;
        QString host = Q(Value(names, "server.new"));
        for (int i = 1; i <= 20; ++i) {
            TDeviceNode *node = Child(protocol, u'[' + host + QStringLiteral("{...}]"));
            host = Q(Value(names, "server.new")) + QStringLiteral("-r%1").arg(i);
            window.Names.push_back(host);
            std::unique_ptr<TEdit> edit = RunRename(state, window, node);
            if (!edit)
                throw std::runtime_error("a rename of the twenty was refused");
            renamedLines += edit->ChangedMapLines();
            kept.push_back(std::move(edit));
        }
        peakRiseKb = SelfPeakKb() - peakBefore;
        for (auto edit = kept.rbegin(); edit != kept.rend(); ++edit)
            RunUndo(state, window, **edit);
    }

    step("close", [&] { RunClose(state, window); });

    // The filter as the window runs it: the view's proxy over the item model, rows expanded.
    {
        int argc = 1;
        char name[] = "workflow_bench";
        char *argv[] = {name, nullptr};
        QApplication application(argc, argv);
        TDeviceTreeModel model(state.Tree);
        TDeviceTreeView view;
        view.SetDeviceModel(&model);
        view.resize(800, 340);
        const QString typed = Q(Value(names, "device.new"));
        TTime total{};
        int keys = 0;
        for (qsizetype n = 1; n <= std::min<qsizetype>(typed.size(), 4); ++n, ++keys) {
            TStopwatch watch;
            view.SetFilterText(typed.left(n));
            view.doItemsLayout();
            const TTime t = watch.Elapsed();
            total.Wall += t.Wall;
            total.Cpu += t.Cpu;
        }
        total.Wall /= std::max(keys, 1);
        total.Cpu /= std::max(keys, 1);
        std::printf("%s", TimeLines("filter_key", total).c_str());
    }
    std::printf("log_lines=%zu\nquestions=%d\n", window.Log.size(), window.Questions);
    std::printf("twenty_renames_peak_rise_kb=%ld\ntwenty_renames_changed_lines=%lld\n"
                "map_lines=%d\n",
                peakRiseKb, renamedLines, state.Map.Count());
    for (const QString &line : window.Log)
        std::printf("log=%s\n", line.toUtf8().constData());
    return 0;
}

struct TPatterns {
    QString ServerOld, ServerNew, DeviceOld, DeviceNew, MoveOld, MoveNew;
};

TPatterns Patterns(const std::map<std::string, std::string> &names)
{
    auto path = [&](const std::string &server, const std::string &device) {
        return ExpandServerId("DA." + Q(server) + "." + Q(device)) + ".";
    };
    TPatterns p;
    p.ServerOld = "DA.[" + Q(Value(names, "server.old")) + "{";
    p.ServerNew = "DA.[" + Q(Value(names, "server.new")) + "{";
    p.DeviceOld = path(Value(names, "device.server"), Value(names, "device.old"));
    p.DeviceNew = path(Value(names, "device.server"), Value(names, "device.new"));
    p.MoveOld = path(Value(names, "move.server"), Value(names, "move.device"));
    p.MoveNew = path(Value(names, "move.target"), Value(names, "move.device"));
    return p;
}

struct TDriver {
    fs::path Dir;
    int Repeat = 3;

    // Checks the files the first session saved; prints what failed.
    bool Check(const fs::path &runDir, const std::string &map, const std::string &sedAll,
               const std::map<std::string, std::string> &names)
    {
        bool ok = true;
        auto expect = [&](bool condition, const char *what) {
            std::printf("  check: %s: %s\n", what, condition ? "yes" : "NO");
            ok = ok && condition;
        };
        const std::string expected = (runDir.parent_path() / "expected.conf").string();
        Shell(sedAll + " > " + ShellQuote(expected));
        expect(SameFiles(expected, (runDir / "map.conf").string()),
               "saved map = sed output of the three replacements");
        bool backup = false;
        if (fs::exists(runDir / "backup"))
            for (auto &entry : fs::directory_iterator(runDir / "backup"))
                if (entry.path().filename().string().rfind("map_zobrit", 0) == 0)
                    backup = backup || SameFiles(entry.path().string(), map);
        expect(backup, "backup map_zobrit*.conf = original map");
        const std::string conf = ReadFile((runDir / "opcclient.conf").string());
        expect(conf.find("host=\"" + Value(names, "server.new") + "\"") != std::string::npos &&
                   conf.find("host=\"" + Value(names, "server.old") + "\"") == std::string::npos &&
                   conf.find("OPC-RESERVE1") == std::string::npos,
               "opcclient.conf: server renamed, unused servers deleted");
        return ok;
    }

    int Run()
    {
        const std::string map = (Dir / "map.conf").string();
        const fs::path namesFile = Dir / "names.txt";
        const auto names = ReadKeyValues(ReadFile(namesFile.string()));
        const TPatterns p = Patterns(names);
        fs::path utf8Map = Dir / ".." / "utf8" / "map.conf";
        const long long referenceBytes = FileSize(fs::exists(utf8Map) ? utf8Map.string() : map);

        fs::path temp = fs::temp_directory_path() / ("workflow_bench." + std::to_string(getpid()));
        fs::create_directories(temp);
        const std::string qMap = ShellQuote(map);
        Shell("cat " + qMap + " > /dev/null");

        auto sed = [&](std::initializer_list<std::pair<QString, QString>> pairs) {
            std::string command = "LC_ALL=C sed";
            for (auto &[from, to] : pairs)
                command +=
                    " -e " + ShellQuote(SedSubstitute(MapBytes(map, from), MapBytes(map, to)));
            return command + " " + qMap;
        };
        // grep stops at the first match when its output is /dev/null, so it writes to a file.
        const TTime grep = BestShellTime("LC_ALL=C grep -c Tag " + qMap + " > " +
                                             ShellQuote((temp / "grep.out").string()),
                                         Repeat);
        const TTime sedServer =
            BestShellTime(sed({{p.ServerOld, p.ServerNew}}) + " > /dev/null", Repeat);
        const TTime sedDevice =
            BestShellTime(sed({{p.DeviceOld, p.DeviceNew}}) + " > /dev/null", Repeat);
        const TTime sedMove = BestShellTime(sed({{p.MoveOld, p.MoveNew}}) + " > /dev/null", Repeat);
        const std::string copy = ShellQuote((temp / "copy.conf").string());
        const TTime cp = BestShellTime("cp " + qMap + " " + copy, Repeat);
        // Saving flushes each file to the disk before it replaces the old one; so does this peer.
        const TTime cpSync =
            BestShellTime("cp " + qMap + " " + copy + " && sync -d " + copy, Repeat);

        const char *steps[] = {"load",          "server_rename", "server_undo", "server_redo",
                               "device_rename", "move",          "close",       "filter_key"};
        std::map<std::string, TBest> best;
        long peak = 0;
        bool ok = true;
        for (int i = 0; i < Repeat; ++i) {
            const fs::path runDir = temp / ("run" + std::to_string(i));
            fs::create_directories(runDir);
            fs::copy_file(map, runDir / "map.conf");
            fs::copy_file(Dir / "opcclient.conf", runDir / "opcclient.conf");
            TChildRun run =
                RunChild({SelfPath(), "--session", runDir.string(), namesFile.string()});
            if (run.ExitCode != 0)
                throw std::runtime_error("the session failed");
            auto values = ReadKeyValues(run.Output);
            for (const char *s : steps)
                best[s].Add(TimeValue(values, s));
            peak = std::max(peak, run.PeakKb);
            if (i == 0) {
                std::printf("\nworkflow_bench %s\n", map.c_str());
                std::printf("%s", run.Output.substr(run.Output.find("log_lines=")).c_str());
                ok = Check(runDir, map,
                           sed({{p.ServerOld, p.ServerNew},
                                {p.DeviceOld, p.DeviceNew},
                                {p.MoveOld, p.MoveNew}}),
                           names);
            }
            fs::remove_all(runDir);
        }

        std::printf("  %lld bytes; times best of %d; peak memory of the whole session (one child "
                    "process), x size = multiple of the UTF-8 map (%lld bytes)\n",
                    FileSize(map), Repeat, referenceBytes);
        TRow session{"whole session (load .. close)", {}, "", {}, 0, peak, 3};
        for (const char *s : steps) {
            if (std::string(s) == "filter_key")
                continue; // a mean per keystroke, not a step of the session
            session.Ours.Wall += best[s].Time.Wall;
            session.Ours.Cpu += best[s].Time.Cpu;
        }
        PrintTable(
            {{"RunLoad", best["load"].Time, "grep -c Tag", grep, 10},
             {"RunRename server", best["server_rename"].Time, "sed s///g", sedServer, 1},
             {"RunUndo server rename", best["server_undo"].Time, "sed s///g", sedServer, 1},
             {"RunRedo server rename", best["server_redo"].Time, "sed s///g", sedServer, 1},
             {"RunRename device", best["device_rename"].Time, "sed s///g", sedDevice, 1},
             {"RunMove", best["move"].Time, "sed s///g", sedMove, 1},
             {"RunClose (backup copy + save)", best["close"].Time, "cp", cp, 3},
             {"RunClose (backup copy + save)", best["close"].Time, "cp + sync -d", cpSync, 3},
             {"filter keystroke (mean of 4)", best["filter_key"].Time, "grep -c Tag", grep, 1},
             session},
            referenceBytes);
        fs::remove_all(temp);
        return ok ? 0 : 1;
    }
};

} // namespace

int main(int argc, char **argv)
{
    try {
        // The code page of maps without a byte-order mark follows the locale: fix it (the C
        // locale reads them as windows-1251) so that every machine measures the same work.
        setenv("LC_ALL", "C.UTF-8", 1);
        setenv("QT_QPA_PLATFORM", "offscreen", 0); // the filter's view needs no display
        if (argc == 4 && std::string(argv[1]) == "--session")
            return RunSession(argv[2], argv[3]);
        const auto commandLine = bench::ParseCommandLine(argc, argv);
        if (!commandLine) {
            std::fprintf(stderr, "usage: workflow_bench [--repeat N] DIR (map.conf, "
                                 "opcclient.conf, names.txt)\n");
            return 2;
        }
        TDriver driver;
        driver.Dir = commandLine->Dir;
        driver.Repeat = commandLine->Repeat;
        return driver.Run();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "workflow_bench: %s\n", e.what());
        return 1;
    }
}
