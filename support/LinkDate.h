#pragma once

#include <cstdint>
#include <string>

// The date the running executable was linked, as "dd-mm-yyyy" (UTC). On Windows the time stamp
// of its PE file header; elsewhere the build's date. Throws std::runtime_error when it cannot be
// read.
std::string GetLinkDate();

// Seconds since 1970-01-01 00:00:00 UTC as the UTC date "dd-mm-yyyy".
std::string FormatLinkDate(std::uint32_t secondsSinceEpoch);
