// The process check on Windows: the tool-help snapshot of the process list.
#include "support/ProcessCheck.h"

#include <windows.h>

#include <string>
#include <tlhelp32.h>

namespace {

// UTF-8 of a process entry's name, so that it compares with the wanted name byte by byte: ASCII
// letters alone differ in case, and UTF-8 never puts an ASCII byte inside another character.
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
        // The name field holds 260 characters; the last is kept a NUL whatever the entry says.
        entry.szExeFile[MAX_PATH - 1] = L'\0';
        found = ProcessNameMatches(ToUtf8(entry.szExeFile), name);
        if (!found)
            read = Process32NextW(snapshot, &entry);
    }
    CloseHandle(snapshot);
    return found;
}
