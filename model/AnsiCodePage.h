#pragma once

#include <string>
#include <string_view>

// The code page a map file without a byte-order mark is read and written in. Plain C++ so that
// it builds and tests on its own on either platform.

// The Windows ANSI code page that belongs to a POSIX locale name such as "ru_RU.UTF-8",
// "sr_RS@latin" or "zh_TW", as a codec name ("windows-1251", "Shift_JIS", "GBK", "Big5", ...).
// A locale without a language ("", "C", "POSIX", "C.UTF-8") gives "windows-1251": the
// installations whose maps this program edits are Cyrillic.
std::string AnsiCodePageForLocale(std::string_view localeName);

// A Windows code page's number as the converters name it: "windows-1251", "Shift_JIS", ...
std::string CodePageName(unsigned codePage);

// This platform's ANSI code page: GetACP() on Windows; elsewhere the code page of the locale
// named by LC_ALL, LC_CTYPE or LANG (the first one set).
std::string SystemAnsiCodePage();
