/*
 * Formats a count of seconds since 1970 as a DD-MM-YYYY date, which GetLinkDate feeds from one of
 * two sources. On Windows that is the time stamp in the header of the running executable's image,
 * and a failure to map the image becomes an exception; elsewhere it is the constant
 * kMaptagsBuildTime.
 */
#include "app/LinkDate.h"

#include <cstdio>
#include <stdexcept>

#ifdef _WIN32
#include <imagehlp.h>
#include <windows.h>
#else
#include "app/LinkStamp.h"
#endif

std::string FormatLinkDate(std::uint32_t secondsSinceEpoch)
{
    // Days to a civil date (proleptic Gregorian), counted from 1970-01-01.
    const std::int64_t z = std::int64_t(secondsSinceEpoch / 86400) + 719468;
    // Years here begin on 1 March, so a leap day falls last, and 146097 days make 400 years. For 0
    // seconds z is 719468, era 4, dayOfEra 135080, yearOfEra 369, dayOfYear 306 and mp 10, giving
    // 01-01-1970.
    const std::int64_t era = z / 146097;
    const std::int64_t dayOfEra = z - era * 146097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t mp = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * mp + 2) / 5 + 1);
    const int month = int(mp < 10 ? mp + 3 : mp - 9);
    const int year = int(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));

    char text[32];
    std::snprintf(text, sizeof(text), "%02d-%02d-%04d", day, month, year);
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
    // FileHeader points into the mapped image, so the stamp is copied before the unmapping.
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
