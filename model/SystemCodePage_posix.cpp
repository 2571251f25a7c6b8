// The ANSI code page where the system has none: the one Windows gives the user's locale.
#include "model/AnsiCodePage.h"

#include <cstdlib>

std::string SystemAnsiCodePage()
{
    for (const char *variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
        const char *value = std::getenv(variable);
        if (value && *value)
            return AnsiCodePageForLocale(value);
    }
    return AnsiCodePageForLocale("");
}
