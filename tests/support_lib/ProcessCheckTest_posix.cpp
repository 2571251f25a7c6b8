// The process check against real processes on Linux: /proc gives each one's executable and first
// argument.
#include "support/ProcessCheck.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

std::string FirstArgument(const std::string &cmdlinePath)
{
    std::ifstream in(cmdlinePath, std::ios::binary);
    std::string first;
    std::getline(in, first, '\0');
    return first;
}

// A sleeping child started from `executable` with `argv0` as its first argument; killed when the
// object goes.
class TChild {
public:
    TChild(const std::string &executable, const std::string &argv0)
    {
        std::string seconds = "30";
        char *argv[] = {const_cast<char *>(argv0.c_str()), seconds.data(), nullptr};
        if (posix_spawn(&FPid, executable.c_str(), nullptr, nullptr, argv, environ) != 0) {
            FPid = -1;
            return;
        }
        // The parent may resume before the kernel has put the new command line in place.
        const std::string cmdline = "/proc/" + std::to_string(FPid) + "/cmdline";
        for (int i = 0; i < 200 && FirstArgument(cmdline) != argv0; ++i)
            usleep(10000);
    }
    ~TChild()
    {
        if (FPid > 0) {
            kill(FPid, SIGKILL);
            waitpid(FPid, nullptr, 0);
        }
    }
    bool Started() const { return FPid > 0; }

private:
    pid_t FPid = -1;
};

// Names carry this test's process id, so runs in parallel do not see each other's children.
TEST(IsProcessRunningTest, FindsARealChildByExecutableOrFirstArgument)
{
    const std::string tag = std::to_string(getpid());
    const std::string wanted = "veltorn" + tag + ".exe";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string folder = dir.path().toStdString();

    const struct {
        const char *what;
        std::string fileName; // the copy of sleep that runs; empty: /bin/sleep itself
        std::string argv0;
        bool found;
    } cases[] = {
        {"executable name", "Veltorn" + tag + ".Exe", "sleep", true},
        {"first argument", "", "VELTORN" + tag + ".EXE", true},
        {"Windows path as under Wine", "", "C:\\Program Files\\App\\veltorn" + tag + ".exe", true},
        {"longer name", "veltorn" + tag + ".exe.bak", "veltorn" + tag + ".exe.bak", false},
        {"prefixed name", "myveltorn" + tag + ".exe", "myveltorn" + tag + ".exe", false},
    };
    EXPECT_FALSE(IsProcessRunning(wanted));
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        std::string executable = "/bin/sleep";
        if (!c.fileName.empty()) {
            executable = folder + "/" + c.fileName;
            std::filesystem::copy_file("/bin/sleep", executable);
        }
        {
            TChild child(executable, c.argv0);
            ASSERT_TRUE(child.Started());
            EXPECT_EQ(IsProcessRunning(wanted), c.found);
        }
        EXPECT_FALSE(IsProcessRunning(wanted));
    }
}

} // namespace
