// workflow_bench: times the window's workflows on a large map beside grep, sed and cp.
//
//   workflow_bench [--runs N] [--results FILE] DIR
//
// DIR holds map.conf, opcclient.conf and names.txt as gen_map writes them. Each run copies the
// map and the configuration into a fresh folder and drives, in one child process, the load, a
// server rename (then its undo and redo), a device rename, a move, twenty server renames kept
// for undo, the changes view over them (then they are taken back) and the close with save, through
// the real workflows and a scripted window that answers OK or Yes and types the new names; last,
// keystrokes in the window's tree filter over the edited tree. The child takes one step a command,
// and before each step the parent runs that step's peer (grep before the load, sed with the step's
// pattern before an edit, cp and cp + sync -d before the close), so that both see the same load of
// the machine. Every figure is the median of N runs (default 5) with its spread; the session's peak
// memory is the child's own high-water mark right after the close (the filter's view is not part of
// it), the largest of the N runs. The first run's saved files are checked: the map against
// sed's output of the same three replacements, the backup against the original, the
// configuration for the renamed and the deleted servers.

#include "BenchSupport.h"
#include "model/OPCTagHelper.h"
#include "support/HugePageHeap.h"
#include "window/ChangesDialog.h"
#include "window/ChangesModel.h"
#include "window/DeviceTreeModel.h"
#include "window/DeviceTreeView.h"
#include "window/ReferencesPanel.h"
#include "workflows/References.h"
#include "workflows/RenamePreview.h"
#include "workflows/Workflows.h"

#include <QApplication>
#include <QString>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <optional>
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

// The child side: the whole session on the map in runDir, one step a command (the step's name);
// each answer holds the step's time. An empty answer first says that the child has started.
int RunSession(const fs::path &runDir, const fs::path &namesFile)
{
    const auto names = ReadKeyValues(ReadFile(namesFile.string()));
    TEditingState state;
    TScriptedWindow window(Q((runDir / "map.conf").string()));
    std::string extra; // further lines of the next answer
    Answer("");        // started: the first peer runs after this, not beside the start-up
    auto step = [&extra](const std::string &name, auto &&action) {
        const auto command = ReadCommand();
        if (!command || command->front() != name)
            throw std::runtime_error("expected the step " + name);
        TStopwatch watch;
        action();
        Answer(TimeLines("time", watch.Elapsed()) + extra);
        extra.clear();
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
    std::unique_ptr<TEdit> deviceRename, move;
    step("device_rename", [&] { deviceRename = RunRename(state, window, device); });

    TDeviceNode *moved =
        Child(Child(protocol, Q(Value(names, "move.server"))), Q(Value(names, "move.device")));
    TDeviceNode *target = Child(protocol, Q(Value(names, "move.target")));
    if (!AcceptsDeviceDrop(moved, target))
        throw std::runtime_error("the move target is not accepted");
    step("move", [&] { move = RunMove(state, window, moved, target); });

    // The references panel filled for the renamed server, as the window fills it on selection.
    step("refs", [&] {
        TDeviceNode *renamed = Child(protocol, "[" + Q(Value(names, "server.new")) + "{...}]");
        TReferencesModel model;
        model.Show(&state.Map, NodePatterns(state.Map, *renamed));
        extra = "refs.lines=" + std::to_string(model.rowCount()) + "\n";
    });

    // The rename preview of the renamed device: the previewer made as the question opens, then
    // each keystroke of a new name.
    step("preview", [&] {
        TDeviceNode *renamed =
            Child(Child(protocol, Q(Value(names, "device.server"))), Q(Value(names, "device.new")));
        TStopwatch opening;
        const TRenamePreviewer previewer(state, *renamed);
        const TTime open = opening.Elapsed();
        const QString typed = Q(Value(names, "device.old"));
        TTime total{};
        int keys = 0;
        for (qsizetype n = 1; n <= typed.size(); ++n, ++keys) {
            TStopwatch watch;
            const TRenamePreview preview = previewer.For(typed.left(n));
            const TTime t = watch.Elapsed();
            total.Wall += t.Wall;
            total.Cpu += t.Cpu;
            if (preview.MapLines == 0 && preview.Refusal.isEmpty() && !preview.Unchanged)
                throw std::runtime_error("the preview found no line");
        }
        total.Wall /= std::max(keys, 1);
        total.Cpu /= std::max(keys, 1);
        extra = TimeLines("preview.open", open) + TimeLines("preview.key", total);
    });

    // Twenty server renames kept for undo, as the window keeps them: how far they raise the
    // peak memory, beside the lines they changed; then all taken back, so the save checks out.
    std::vector<std::unique_ptr<TEdit>> kept;
    step("twenty", [&] {
        const long peakBefore = SelfPeakKb();
        long long renamedLines = 0;
        QString host = Q(Value(names, "server.new"));
        TStopwatch renames;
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
        TTime each = renames.Elapsed();
        each.Wall /= 20;
        each.Cpu /= 20;
        extra = TimeLines("twenty.each", each) +
                "twenty.peak_rise_kb=" + std::to_string(SelfPeakKb() - peakBefore) +
                "\ntwenty.changed_lines=" + std::to_string(renamedLines) + "\n";
    });

    // The changes view over the twenty renames and the three edits before them, as Ctrl+D opens it:
    // the model read from the journals, the dialog shown and painted once. Then the twenty are
    // taken back (timed on their own, part of the session), so the save checks out.
    int argc = 1;
    char name[] = "workflow_bench";
    char *argv[] = {name, nullptr};
    std::optional<QApplication> application;
    step("changes_view", [&] {
        application.emplace(argc, argv);
        std::vector<const TEdit *> edits{serverRename.get(), deviceRename.get(), move.get()};
        for (const auto &edit : kept)
            edits.push_back(edit.get());
        // The window's widgets are up when Ctrl+D is pressed: the first dialog of the process
        // (styles, fonts) is shown untimed.
        {
            TChangesDialog warm(state, {});
            warm.show();
            warm.grab();
        }
        const long peakBefore = SelfPeakKb();
        TStopwatch open;
        int rows = 0;
        {
            TChangesDialog dialog(state, edits);
            dialog.show();
            dialog.grab(); // lays out and paints the visible rows
            rows = dialog.Model()->rowCount();
        }
        extra = TimeLines("changes_view.open", open.Elapsed()) +
                "changes_view.rows=" + std::to_string(rows) +
                "\nchanges_view.peak_rise_kb=" + std::to_string(SelfPeakKb() - peakBefore) + "\n";
        TStopwatch undo;
        for (auto edit = kept.rbegin(); edit != kept.rend(); ++edit)
            RunUndo(state, window, **edit);
        extra += TimeLines("twenty.undo", undo.Elapsed());
    });

    step("close", [&] { RunClose(state, window); });
    // The peak of the whole session, load to close; the filter's view below adds its own.
    Answer("session_peak_kb=" + std::to_string(SelfPeakKb()) + "\n");

    // The filter as the window runs it: the view's proxy over the item model, rows expanded.
    step("filter", [&] {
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
        extra = TimeLines("filter.key", total);
    });
    std::printf("log_lines=%zu\nquestions=%d\nmap_lines=%d\n", window.Log.size(), window.Questions,
                state.Map.Count());
    for (const QString &line : window.Log)
        std::printf("log=%s\n", line.toUtf8().constData());
    return 0;
}

// The references the edits rewrite; a device's and a move's under both class identifiers the
// generated map uses (the fixed one and gen_map's other one), as the workflows rewrite them.
struct TPatterns {
    QString ServerOld, ServerNew, DeviceOld, DeviceNew, MoveOld, MoveNew;
    QString OtherDeviceOld, OtherDeviceNew, OtherMoveOld, OtherMoveNew;
};

TPatterns Patterns(const std::map<std::string, std::string> &names)
{
    auto path = [&](const std::string &server, const std::string &device) {
        return ExpandServerId("DA." + Q(server) + "." + Q(device)) + ".";
    };
    auto other = [](QString reference) {
        return reference.replace(FixedServerId.toString(),
                                 QStringLiteral("{F8582CF2-88FB-11D0-B850-00C0F0104305}"));
    };
    TPatterns p;
    p.ServerOld = "DA.[" + Q(Value(names, "server.old")) + "{";
    p.ServerNew = "DA.[" + Q(Value(names, "server.new")) + "{";
    p.DeviceOld = path(Value(names, "device.server"), Value(names, "device.old"));
    p.DeviceNew = path(Value(names, "device.server"), Value(names, "device.new"));
    p.MoveOld = path(Value(names, "move.server"), Value(names, "move.device"));
    p.MoveNew = path(Value(names, "move.target"), Value(names, "move.device"));
    p.OtherDeviceOld = other(p.DeviceOld);
    p.OtherDeviceNew = other(p.DeviceNew);
    p.OtherMoveOld = other(p.MoveOld);
    p.OtherMoveNew = other(p.MoveNew);
    return p;
}

struct TDriver {
    fs::path Dir;
    int Runs = 5;
    std::string Results;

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
        const long long fileBytes = FileSize(map);

        fs::path temp = fs::temp_directory_path() / ("workflow_bench." + std::to_string(getpid()));
        fs::create_directories(temp);
        const std::string qMap = ShellQuote(map);
        // Every measurement starts from a warm cache, and with the write-back of earlier work
        // (such as the last benchmark's saved files) done.
        Shell("cat " + qMap + " > /dev/null && sync");

        auto sed = [&](std::initializer_list<std::pair<QString, QString>> pairs) {
            std::string command = "LC_ALL=C sed";
            for (auto &[from, to] : pairs)
                command +=
                    " -e " + ShellQuote(SedSubstitute(MapBytes(map, from), MapBytes(map, to)));
            return command + " " + qMap;
        };
        // grep stops at the first match when its output is /dev/null, so it writes to a file.
        const std::string grep =
            "LC_ALL=C grep -c Tag " + qMap + " > " + ShellQuote((temp / "grep.out").string());
        const std::string sedServer = sed({{p.ServerOld, p.ServerNew}}) + " > /dev/null";
        const std::string sedDevice =
            sed({{p.DeviceOld, p.DeviceNew}, {p.OtherDeviceOld, p.OtherDeviceNew}}) +
            " > /dev/null";
        const std::string sedMove =
            sed({{p.MoveOld, p.MoveNew}, {p.OtherMoveOld, p.OtherMoveNew}}) + " > /dev/null";
        // The peer reads the original map, where the renamed server still has its old host.
        const std::string grepRefs = "LC_ALL=C grep -n -F -e " +
                                     ShellQuote(MapBytes(map, p.ServerOld)) + " " + qMap + " > " +
                                     ShellQuote((temp / "grep_n.out").string());
        const std::string copy = ShellQuote((temp / "copy.conf").string());
        // Each copy is a new file that replaces the last one, as a save writes one (over an
        // existing file, ext4 would also start writing a truncated and rewritten file back).
        const std::string cp = "rm -f " + copy + " && cp " + qMap + " " + copy;
        // Saving flushes each file to the disk before it replaces the old one; so does this peer.
        const std::string cpSync = cp + " && sync -d " + copy;

        // The session's steps in order, each with the peers that run just before it.
        struct TStep {
            const char *Name;
            std::vector<std::string> Peers;
        };
        const std::vector<TStep> steps = {{"load", {grep}},
                                          {"server_rename", {sedServer}},
                                          {"server_undo", {sedServer}},
                                          {"server_redo", {sedServer}},
                                          {"device_rename", {sedDevice}},
                                          {"move", {sedMove}},
                                          {"refs", {grepRefs}},
                                          {"preview", {}},
                                          {"twenty", {}},
                                          {"changes_view", {}},
                                          {"close", {cp, cpSync}},
                                          {"filter", {}}};
        std::map<std::string, TSamples> ours;
        std::map<std::string, std::vector<TSamples>> peers;
        TSamples session;
        long sessionPeakKb = 0, childPeakKb = 0;
        std::map<std::string, std::string> twenty, changesView;
        bool ok = true;
        for (int i = 0; i < Runs; ++i) {
            const fs::path runDir = temp / ("run" + std::to_string(i));
            fs::create_directories(runDir);
            fs::copy_file(map, runDir / "map.conf");
            fs::copy_file(Dir / "opcclient.conf", runDir / "opcclient.conf");
            // On the disk before the session starts, so that their write-back falls into no step.
            Shell("sync " + ShellQuote((runDir / "map.conf").string()) + " " +
                  ShellQuote((runDir / "opcclient.conf").string()));
            TChildProcess child({SelfPath(), "--session", runDir.string(), namesFile.string()});
            child.Read();
            TTime total{};
            for (const TStep &s : steps) {
                peers[s.Name].resize(s.Peers.size());
                for (size_t k = 0; k < s.Peers.size(); ++k)
                    peers[s.Name][k].Add(ShellTime(s.Peers[k]));
                auto values = child.Ask({s.Name});
                const TTime t = TimeValue(values, "time");
                if (std::string(s.Name) == "twenty") {
                    ours["twenty.each"].Add(TimeValue(values, "twenty.each"));
                    twenty = values;
                }
                if (std::string(s.Name) == "preview") {
                    ours["preview.open"].Add(TimeValue(values, "preview.open"));
                    ours["preview.key"].Add(TimeValue(values, "preview.key"));
                    continue; // the question's own work, not a step of the session
                }
                if (std::string(s.Name) == "refs") {
                    ours["refs"].Add(t);
                    continue; // only reads
                }
                if (std::string(s.Name) == "changes_view") {
                    ours["changes_view"].Add(TimeValue(values, "changes_view.open"));
                    changesView = values;
                    const TTime undo = TimeValue(values, "twenty.undo");
                    total.Wall += undo.Wall;
                    total.Cpu += undo.Cpu;
                    continue; // the view is not a step of the session; the undos are
                }
                if (std::string(s.Name) == "filter") {
                    ours["filter"].Add(TimeValue(values, "filter.key"));
                    continue; // a mean per keystroke, not a step of the session
                }
                ours[s.Name].Add(t);
                total.Wall += t.Wall;
                total.Cpu += t.Cpu;
                if (std::string(s.Name) == "close")
                    sessionPeakKb =
                        std::max(sessionPeakKb, std::stol(Value(child.Read(), "session_peak_kb")));
            }
            session.Add(total);
            TChildRun run = child.Finish();
            if (run.ExitCode != 0)
                throw std::runtime_error("the session failed");
            childPeakKb = std::max(childPeakKb, run.PeakKb);
            if (i == 0) {
                std::printf("\nworkflow_bench %s\n", map.c_str());
                const std::string output = run.Output.substr(0, run.Output.rfind("peak_kb="));
                std::printf("%s", output.c_str());
                ok = Check(runDir, map,
                           sed({{p.ServerOld, p.ServerNew},
                                {p.DeviceOld, p.DeviceNew},
                                {p.OtherDeviceOld, p.OtherDeviceNew},
                                {p.MoveOld, p.MoveNew},
                                {p.OtherMoveOld, p.OtherMoveNew}}),
                           names);
            }
            fs::remove_all(runDir);
        }

        std::printf("  twenty server renames kept for undo: %s lines changed, peak raised by %s "
                    "KiB\n",
                    Value(twenty, "twenty.changed_lines").c_str(),
                    Value(twenty, "twenty.peak_rise_kb").c_str());
        std::printf(
            "  changes view over the first three edits and the twenty: %s rows, peak raised "
            "by %s KiB\n",
            Value(changesView, "changes_view.rows").c_str(),
            Value(changesView, "changes_view.peak_rise_kb").c_str());
        std::printf("  %lld bytes; median of %d runs, each step beside a run of its peer, "
                    "(min-max) of the wall-clock times; peak memory of the session (load .. close, "
                    "one child process, largest of the runs), x file = multiple of this map file; "
                    "with the filter's view the child peaks at %.1f MiB\n",
                    fileBytes, Runs, childPeakKb / 1024.0);
        PrintTable(
            {{"RunLoad", ours["load"], "grep -c Tag", peers["load"][0], 4},
             {"RunRename server", ours["server_rename"], "sed s///g", peers["server_rename"][0],
              0.25},
             {"RunUndo server rename", ours["server_undo"], "sed s///g", peers["server_undo"][0],
              0.25},
             {"RunRedo server rename", ours["server_redo"], "sed s///g", peers["server_redo"][0],
              0.25},
             {"RunRename device", ours["device_rename"], "sed s///g", peers["device_rename"][0],
              0.25},
             {"RunMove", ours["move"], "sed s///g", peers["move"][0], 0.25},
             {"references of the server (panel)", ours["refs"], "grep -n -F", peers["refs"][0], 2},
             {"rename preview: question opens", ours["preview.open"], "", {}},
             {"rename preview: keystroke", ours["preview.key"], "", {}},
             {"20 server renames kept (each)", ours["twenty.each"], "", {}},
             {"RunClose (backup copy + save)", ours["close"], "cp", peers["close"][0]},
             {"RunClose (backup copy + save)", ours["close"], "cp + sync -d", peers["close"][1], 2},
             {"changes view after the 20 (open)", ours["changes_view"], "", {}},
             {"filter keystroke (mean of 4)", ours["filter"], "", {}},
             {"whole session (load .. close)", session, "", {}, 0, sessionPeakKb, 1.3}},
            fileBytes, Results, "workflow_bench " + map);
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
        if (argc == 4 && std::string(argv[1]) == "--session") {
            RestartWithHugePageHeap(argv); // as the program's main() starts
            const int code = RunSession(argv[2], argv[3]);
            ReportPeak();
            return code;
        }
        const auto commandLine = bench::ParseCommandLine(argc, argv);
        if (!commandLine) {
            std::fprintf(stderr, "usage: workflow_bench [--runs N] [--results FILE] DIR (map.conf, "
                                 "opcclient.conf, names.txt)\n");
            return 2;
        }
        TDriver driver;
        driver.Dir = commandLine->Dir;
        driver.Runs = commandLine->Runs;
        driver.Results = commandLine->Results;
        return driver.Run();
    } catch (const std::exception &e) {
        std::fprintf(stderr, "workflow_bench: %s\n", e.what());
        return 1;
    }
}
