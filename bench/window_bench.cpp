// window_bench: times the window program from its process start to the device tree on screen,
// beside grep on the same map.
//
//   window_bench [--repeat N] DIR
//
// DIR holds map.conf and opcclient.conf as gen_map writes them. Each run starts this program
// again (--child MAP) under the offscreen platform; the child runs the window program's own start
// (RunWindowProgram with the map on its command line, as `maptags MAP` does) and watches it from
// outside, through an application-wide event filter and the window's signals. It reports, on
// the steady clock the parent shares, when the window is shown and first painted, when its load
// starts, when the device tree model has rows and when the tree's viewport has painted them;
// then it ends without answering the load's question. The parent subtracts the moment it started
// the child, so every figure counts from the process start (exec, libraries and Qt included), as
// grep's time does. Runs alternate with `grep -c Tag` (grep, ours, grep, ours...); the figures
// are medians of N runs (default 5) with their spread.

#include "BenchSupport.h"
#include "app/WindowProgram.h"
#include "support/HugePageHeap.h"
#include "window/DeviceTreeView.h"
#include "window/MainWindow.h"

#include <QAbstractItemModel>
#include <QCoreApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using namespace bench;
namespace fs = std::filesystem;

// Seconds on CLOCK_MONOTONIC, which every process of the machine shares.
double SteadySeconds()
{
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The moments of one start: the window shown, its automatic load event, its first paint (any of
// its widgets: the moment the user first sees it), the load's start, the model filled. The tree's
// first paint with rows counts twice: when the viewport's paint event arrives and when the view has
// handled it.
constexpr const char *Moments[] = {"shown",  "auto_load", "window_paint", "load",
                                   "filled", "paint",     "painted"};

// Watches the real window from outside: installed on the application as it is constructed, it
// finds the main window when it is first shown and follows its tree model and tree viewport.
class TStartWatcher : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!FWindow && event->type() == QEvent::Show) {
            if (auto *window = qobject_cast<TMainWindow *>(watched))
                Attach(window);
        } else if (FWindow && watched == FWindow && event->type() == AutoLoadEvent) {
            Mark("auto_load");
        }
        if (FWindow && !FWindowPainted && event->type() == QEvent::Paint &&
            (watched == FWindow || FWindow->isAncestorOf(qobject_cast<QWidget *>(watched)))) {
            FWindowPainted = true;
            Mark("window_paint");
        }
        if (FWindow && !FPaintSeen && event->type() == QEvent::Paint &&
            watched == FWindow->DeviceTreeView->viewport() &&
            FWindow->DeviceTreeView->model()->rowCount() > 0) {
            FPaintSeen = true;
            Mark("paint");
            // The view paints inside this delivery, through the scroll area's filter on its
            // viewport: deliver the event here, without this filter, to see when it is done.
            QCoreApplication::instance()->removeEventFilter(this);
            QCoreApplication::sendEvent(watched, event);
            Mark("painted");
            Report();
        }
        return false;
    }

private:
    void Attach(TMainWindow *window)
    {
        FWindow = window;
        Mark("shown");
        // The load's first step on the window clears the change log.
        connect(window->ChangeLog, &QPlainTextEdit::textChanged, this, [this] {
            if (!FLoadSeen) {
                FLoadSeen = true;
                Mark("load");
            }
        });
        QAbstractItemModel *model = window->TreeModel();
        auto filled = [this, model] {
            if (!FFilled && model->rowCount() > 0) {
                FFilled = true;
                Mark("filled");
            }
        };
        connect(model, &QAbstractItemModel::modelReset, this, filled);
        connect(model, &QAbstractItemModel::rowsInserted, this, filled);
    }

    void Mark(const char *moment) { FMoments.emplace_back(moment, SteadySeconds()); }

    // Prints the moments and ends the process at once: the load's question may be open, and
    // nothing after the first paint is measured.
    void Report()
    {
        for (const auto &[moment, seconds] : FMoments)
            std::printf("%s=%.6f\n", moment.c_str(), seconds);
        std::printf("nodes=%d\n", FWindow->State().Tree.Count());
        ReportPeak();
        std::fflush(stdout);
        std::_Exit(0);
    }

    TMainWindow *FWindow = nullptr;
    bool FLoadSeen = false;
    bool FFilled = false;
    bool FPaintSeen = false;
    bool FWindowPainted = false;
    std::vector<std::pair<std::string, double>> FMoments;
};

void InstallStartWatcher()
{
    QCoreApplication *app = QCoreApplication::instance();
    app->installEventFilter(new TStartWatcher(app));
}

int RunChildMode(const std::string &map)
{
    // A start that never paints its tree (a box waiting for an answer) ends here.
    alarm(600);
    qAddPreRoutine(InstallStartWatcher);
    std::string program = "maptags", mapArgument = map;
    char *argv[] = {program.data(), mapArgument.data(), nullptr};
    int argc = 2;
    RunWindowProgram(argc, argv);
    std::fprintf(stderr, "window_bench: the window program ended before its tree was painted\n");
    return 1;
}

void PrintRow(const char *name, const TSpread &ours, const TSpread &grep)
{
    std::printf("%-34s %8.1f %17s %8.1f %17s %7.2fx\n", name, ours.Median * 1000,
                ("(" + std::to_string(int(ours.Min * 1000 + 0.5)) + "-" +
                 std::to_string(int(ours.Max * 1000 + 0.5)) + ")")
                    .c_str(),
                grep.Median * 1000,
                ("(" + std::to_string(int(grep.Min * 1000 + 0.5)) + "-" +
                 std::to_string(int(grep.Max * 1000 + 0.5)) + ")")
                    .c_str(),
                ours.Median / grep.Median);
}

int RunDriver(const std::string &dir, int repeat)
{
    const std::string map = (fs::path(dir) / "map.conf").string();
    const long long mapBytes = FileSize(map);
    const std::string qMap = ShellQuote(map);
    fs::path temp = fs::temp_directory_path() / ("window_bench." + std::to_string(getpid()));
    fs::create_directories(temp);
    Shell("cat " + qMap + " > /dev/null");
    // grep stops at the first match when its output is /dev/null, so it writes to a file.
    const std::string grepCommand =
        "LC_ALL=C grep -c Tag " + qMap + " > " + ShellQuote((temp / "grep.out").string());

    std::vector<double> grepTimes, grepCpu, cpu, peaks;
    std::vector<std::vector<double>> moments(std::size(Moments));
    std::string nodes;
    for (int i = 0; i < repeat; ++i) {
        const TChildRun grep = RunChild({"/bin/sh", "-c", grepCommand});
        if (grep.ExitCode != 0)
            throw std::runtime_error("command failed: " + grepCommand);
        grepTimes.push_back(grep.Time.Wall);
        grepCpu.push_back(grep.Time.Cpu);

        const double start = SteadySeconds();
        const TChildRun run = RunChild({SelfPath(), "--child", map});
        if (run.ExitCode != 0)
            throw std::runtime_error("the child failed on " + map);
        const auto values = ReadKeyValues(run.Output);
        for (size_t m = 0; m < std::size(Moments); ++m)
            moments[m].push_back(NumberValue(values, Moments[m]) - start);
        cpu.push_back(run.Time.Cpu);
        peaks.push_back(double(run.PeakKb) * 1024);
        nodes = Value(values, "nodes");
    }
    fs::remove_all(temp);

    const TSpread grep = Spread(grepTimes);
    const TSpread peak = Spread(peaks);
    auto at = [&](std::string_view moment) {
        const size_t m =
            size_t(std::find(std::begin(Moments), std::end(Moments), moment) - std::begin(Moments));
        return Spread(moments.at(m));
    };

    std::printf("\nwindow_bench %s\n", map.c_str());
    std::printf("  %lld bytes, %s tree nodes; %d runs interleaved with grep -c Tag; medians "
                "(min-max), times from the process start\n",
                mapBytes, nodes.c_str(), repeat);
    std::printf("%-34s %8s %17s %8s %17s %8s\n", "moment", "ours ms", "(min-max)", "grep ms",
                "(min-max)", "ratio");
    PrintRow("tree model filled", at("filled"), grep);
    PrintRow("tree viewport painted with rows", at("painted"), grep);
    std::printf("  on the way (medians, ms): window shown %.1f, its load event %.1f, window "
                "first painted %.1f, load starts (change log cleared) %.1f, model filled %.1f, "
                "tree paint event %.1f, tree paint done %.1f\n",
                at("shown").Median * 1000, at("auto_load").Median * 1000,
                at("window_paint").Median * 1000, at("load").Median * 1000,
                at("filled").Median * 1000, at("paint").Median * 1000, at("painted").Median * 1000);
    // The child ends as soon as its tree is painted: its processor time is the start's.
    const double ourCpu = Spread(cpu).Median, theirCpu = Spread(grepCpu).Median;
    std::printf("  processor time (user + system, medians): %.1f ms to the painted tree, grep "
                "%.1f ms, %.2fx\n",
                ourCpu * 1000, theirCpu * 1000, ourCpu / theirCpu);
    std::printf("  peak memory of the child: %.1f MiB = %.2fx the map file (%.2fx-%.2fx)\n",
                peak.Median / (1024 * 1024), peak.Median / double(mapBytes),
                peak.Min / double(mapBytes), peak.Max / double(mapBytes));
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    try {
        if (argc == 3 && std::string(argv[1]) == "--child") {
            RestartWithHugePageHeap(argv); // as the program's main() starts
            return RunChildMode(argv[2]);
        }
        // The window draws without a display. The code page of maps without a byte-order mark
        // follows the locale: the C locale reads them as windows-1251 on every machine.
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("LC_ALL", "C.UTF-8", 1);
        const auto commandLine = bench::ParseCommandLine(argc, argv, 5);
        if (!commandLine) {
            std::fprintf(stderr, "usage: window_bench [--repeat N] DIR (map.conf, "
                                 "opcclient.conf)\n");
            return 2;
        }
        return RunDriver(commandLine->Dir, commandLine->Runs);
    } catch (const std::exception &e) {
        std::fprintf(stderr, "window_bench: %s\n", e.what());
        return 1;
    }
}
