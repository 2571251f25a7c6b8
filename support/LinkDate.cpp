#include "support/LinkDate.h"

#include <chrono>
#include <cstdio>
#include <stdexcept>

#ifdef _WIN32
#include <imagehlp.h>
#include <windows.h>
#else
#include "support/LinkStamp.h"
#endif

std::string FormatLinkDate(std::uint32_t secondsSinceEpoch)
{
    using namespace std::chrono;
    const year_month_day date{floor<days>(sys_seconds{seconds{secondsSinceEpoch}})};
    char text[32];
    std::snprintf(text, sizeof(text), "%02u-%02u-%04d", unsigned(date.day()),
                  unsigned(date.month()), int(date.year()));
    return text;
}

#ifdef _WIN32

namespace {
[[noreturn]] void RaiseLastOSError()
{
    const DWORD code = GetLastError();
    if (code == 0)
        throw std::runtime_error("A call to an OS function failed");
    char *text = nullptr;
    FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                       FORMAT_MESSAGE_IGNORE_INSERTS,
                   nullptr, code, 0, reinterpret_cast<char *>(&text), 0, nullptr);
    std::string message = "System Error.  Code: " + std::to_string(code) + ".\r\n";
    if (text) {
        message += text;
        LocalFree(text);
    }
    throw std::runtime_error(message);
}
} // namespace

std::string GetLinkDate()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    LOADED_IMAGE image{};
    if (!MapAndLoad(path, nullptr, &image, FALSE, TRUE))
        RaiseLastOSError();
    const std::uint32_t stamp = image.FileHeader->FileHeader.TimeDateStamp;
    UnMapAndLoad(&image);
    return FormatLinkDate(stamp);
}

#else

std::string GetLinkDate()
{
    return FormatLinkDate(kMaptagsBuildTime);
}

#endif
