/*
 * Converts a time stamp to a date by whole UTC days: 86399 gives "01-01-1970", 86400 gives
 * "02-01-1970".
 */
#include "support/LinkDate.h"

#include <chrono>
#include <cstdio>

std::string FormatLinkDate(std::uint32_t secondsSinceEpoch)
{
    using namespace std::chrono;
    const year_month_day date{floor<days>(sys_seconds{seconds{secondsSinceEpoch}})};
    char text[32];
    std::snprintf(text, sizeof(text), "%02u-%02u-%04d", unsigned(date.day()),
                  unsigned(date.month()), int(date.year()));
    return text;
}
