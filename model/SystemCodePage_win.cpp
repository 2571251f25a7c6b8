// The ANSI code page Windows uses for programs without Unicode.
#include "model/AnsiCodePage.h"

#include <windows.h>

std::string SystemAnsiCodePage()
{
    return CodePageName(GetACP());
}
