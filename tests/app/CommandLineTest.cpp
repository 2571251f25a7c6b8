// The window program's command line, run as a process: help, version and errors need no display.
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

struct TRun {
    // -1 stands for a process that crashed, so it can't pass for the 0 or 2 the tests expect.
    int ExitCode = -1;
    QString Out;
    QString Err;
};

// Runs maptags where no display can be reached: opening a window would fail the run.
TRun RunMaptags(const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Replaces an inherited value such as offscreen, under which a window could open without a
    // display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(MAPTAGS_EXECUTABLE), arguments);
    // EXPECT rather than ASSERT: the fatal form returns without a value, so it compiles only in
    // void functions.
    EXPECT_TRUE(process.waitForFinished(30000));
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAllStandardOutput()),
            QString::fromUtf8(process.readAllStandardError())};
}

TEST(WindowCommandLine, HelpPrintsTheUsage)
{
    for (const char *option : {"--help", "-h"}) {
        SCOPED_TRACE(option);
        const TRun run = RunMaptags({QString::fromLatin1(option)});
        EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
        // The program by its name, not the path it was started from.
        EXPECT_TRUE(run.Out.startsWith(QStringLiteral("Usage: maptags [options] [MAP]\n")))
            << run.Out.toStdString();
        EXPECT_TRUE(run.Out.contains(QStringLiteral("Shows the devices of a ВЕЛТОРН map")));
        EXPECT_TRUE(run.Out.contains(QStringLiteral("--version")));
        // Help that was asked for goes to standard output; the usage printed after an error goes
        // to standard error, as the last test checks.
        EXPECT_TRUE(run.Err.isEmpty()) << run.Err.toStdString();
    }
}

TEST(WindowCommandLine, VersionPrintsVersionAndBuildDate)
{
    const TRun run = RunMaptags({QStringLiteral("--version")});
    EXPECT_EQ(run.ExitCode, 0) << run.Err.toStdString();
    // Anchored at the start: "maptags 1.2.3" passes only when the build date, as two, two and four
    // digits in brackets, and a line break follow.
    const QRegularExpression expected(
        QStringLiteral(R"(^maptags \d+\.\d+\.\d+ \(built \d\d-\d\d-\d\d\d\d\)\n$)"));
    EXPECT_TRUE(expected.match(run.Out).hasMatch()) << run.Out.toStdString();
}

TEST(WindowCommandLine, UnknownOptionOrSecondMapIsAUsageError)
{
    const struct {
        QStringList arguments;
        QString error;
    } cases[] = {
        {{QStringLiteral("--frobnicate")}, QStringLiteral("Unknown option 'frobnicate'.")},
        {{QStringLiteral("a/map.conf"), QStringLiteral("b/map.conf")},
         QStringLiteral("Only one map can be opened.")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        const TRun run = RunMaptags(c.arguments);
        // 2 is the exit code for a usage error, apart from the -1 of a crash.
        EXPECT_EQ(run.ExitCode, 2);
        // The message must be the first line by itself, with nothing such as a Qt warning before
        // it.
        EXPECT_TRUE(run.Err.startsWith(c.error + u'\n')) << run.Err.toStdString();
        // The leading line break makes the usage start a line of its own below the error.
        EXPECT_TRUE(run.Err.contains(QStringLiteral("\nUsage: maptags [options] [MAP]\n")))
            << run.Err.toStdString();
        EXPECT_TRUE(run.Out.isEmpty());
    }
}

} // namespace
