// The process check against real processes on Windows: the tool-help snapshot names each one by
// its executable's file name.
#include "support/ProcessCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <string>
#include <windows.h>

namespace {

// Names carry this test's process id, so runs in parallel do not see each other's children.
TEST(IsProcessRunningTest, FindsARealChildByItsExecutableName)
{
    const std::string tag = std::to_string(QCoreApplication::applicationPid());
    const std::string wanted = "veltorn" + tag + ".exe";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());

    const struct {
        std::string fileName; // the copy of the sleeper that runs
        bool found;
    } cases[] = {
        {"Veltorn" + tag + ".Exe", true},
        {"VELTORN" + tag + ".EXE", true},
        {"veltorn" + tag + ".exe.bak", false},
        {"myveltorn" + tag + ".exe", false},
    };
    EXPECT_FALSE(IsProcessRunning(wanted));
    int folder = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.fileName);
        // A folder each: the file system takes names that differ only in case as one file.
        const QString copyFolder = dir.filePath(QString::number(++folder));
        ASSERT_TRUE(QDir().mkpath(copyFolder));
        const QString executable = copyFolder + u'/' + QString::fromStdString(c.fileName);
        ASSERT_TRUE(QFile::copy(QStringLiteral(MAPTAGS_SLEEPER), executable));
        {
            QProcess child;
            // Without a console: under Wine a console of its own is hosted by a conhost that
            // inherits this test's output and outlives a child killed as it starts, so that
            // ctest waits on the test's output until its time limit.
            child.setCreateProcessArgumentsModifier(
                [](QProcess::CreateProcessArguments *arguments) {
                    arguments->flags |= DETACHED_PROCESS;
                });
            child.start(executable, {QStringLiteral("30")});
            ASSERT_TRUE(child.waitForStarted());
            EXPECT_EQ(IsProcessRunning(wanted), c.found);
            child.kill();
            child.waitForFinished();
        }
        EXPECT_FALSE(IsProcessRunning(wanted));
    }
}

} // namespace
