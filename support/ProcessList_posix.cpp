// The process check on Linux: every process's first argument and executable from /proc.
#include "support/ProcessCheck.h"

#include <dirent.h>
#include <fstream>
#include <limits.h>
#include <string>
#include <unistd.h>

namespace {

// argv[0]: the command line up to its first NUL. Empty for kernel threads and zombies.
std::string FirstArgument(const std::string &procDir)
{
    std::ifstream in(procDir + "/cmdline", std::ios::binary);
    std::string first;
    std::getline(in, first, '\0');
    return first;
}

// The file the process runs; empty when it cannot be read (another user's process).
std::string ExecutablePath(const std::string &procDir)
{
    char buffer[PATH_MAX];
    const ssize_t size = readlink((procDir + "/exe").c_str(), buffer, sizeof(buffer));
    return size > 0 ? std::string(buffer, size_t(size)) : std::string();
}

bool IsNumber(const char *text)
{
    if (*text == '\0')
        return false;
    for (; *text; ++text) {
        if (*text < '0' || *text > '9')
            return false;
    }
    return true;
}

} // namespace

bool IsProcessRunning(std::string_view name)
{
    DIR *proc = opendir("/proc");
    if (!proc)
        return false;
    bool found = false;
    while (!found) {
        const dirent *entry = readdir(proc);
        if (!entry)
            break;
        if (!IsNumber(entry->d_name))
            continue;
        const std::string dir = std::string("/proc/") + entry->d_name;
        const std::string argv0 = FirstArgument(dir);
        found = (!argv0.empty() && ProcessNameMatches(argv0, name));
        if (!found) {
            const std::string exe = ExecutablePath(dir);
            found = !exe.empty() && ProcessNameMatches(exe, name);
        }
    }
    closedir(proc);
    return found;
}
