#include "support/ProcessCheck.h"

#ifdef _WIN32
#include <tlhelp32.h>
#include <windows.h>
#else
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <limits.h>
#include <unistd.h>
#endif

namespace {

bool EqualAsciiUpper(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; };
    for (size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i]))
            return false;
    }
    return true;
}

std::string_view FileNamePart(std::string_view path)
{
    const size_t cut = path.find_last_of("\\/:");
    return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

} // namespace

bool ProcessNameMatches(std::string_view exeName, std::string_view name)
{
    return EqualAsciiUpper(FileNamePart(exeName), name) || EqualAsciiUpper(exeName, name);
}

#ifdef _WIN32

namespace {
std::string ToUtf8(const wchar_t *text)
{
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string result(size_t(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    return result;
}
} // namespace

bool IsProcessRunning(std::string_view name)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    bool found = false;
    BOOL read = Process32FirstW(snapshot, &entry);
    while (read && !found) {
        found = ProcessNameMatches(ToUtf8(entry.szExeFile), name);
        if (!found)
            read = Process32NextW(snapshot, &entry);
    }
    CloseHandle(snapshot);
    return found;
}

#else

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

#endif
