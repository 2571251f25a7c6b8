/*
 * Checks by table how the name of a process entry is compared with a wanted name, without starting
 * a process.
 */
#include "support/ProcessCheck.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(ProcessNameMatchesTest, FileNamePartOrWholeNameInAnyAsciiCase)
{
    // The part after the last slash, backslash or drive colon must equal the wanted name, or else
    // the whole entry must. A longer, prefixed or cut name fails, so "myveltorn.exe" is no match
    // for "veltorn.exe".
    const struct {
        const char *entry;
        const char *wanted;
        bool matches;
    } cases[] = {
        {"veltorn.exe", "veltorn.exe", true},
        {"VELTORN.EXE", "veltorn.exe", true},
        {"Veltorn.Exe", "veltorn.exe", true},
        {"C:\\App\\veltorn.exe", "veltorn.exe", true},
        {"/home/u/.wine/drive_c/veltorn.exe", "veltorn.exe", true},
        {"C:veltorn.exe", "veltorn.exe", true},
        {"C:\\App\\veltorn.exe", "C:\\APP\\VELTORN.EXE", true}, // the whole entry
        {"veltorn.exe.bak", "veltorn.exe", false},
        {"myveltorn.exe", "veltorn.exe", false},
        {"veltorn.ex", "veltorn.exe", false},
        {"", "veltorn.exe", false},
        {"велторн.exe", "велторн.EXE", true},
        {"ВЕЛТОРН.exe", "велторн.exe", false}, // only ASCII letters ignore case
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.entry) + " / " + c.wanted);
        EXPECT_EQ(ProcessNameMatches(c.entry, c.wanted), c.matches);
    }
}

} // namespace
