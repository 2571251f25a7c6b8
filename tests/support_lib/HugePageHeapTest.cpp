/*
 * Checks two decisions about a heap on huge pages: which glibc tunables string to set, given the
 * present one, and whether the files named on the command line make such a heap worthwhile. The
 * first test is a plain table of strings. The second creates real files in a temporary folder and
 * passes their paths as an argv array. Its sizes come from the constants in the header, so the
 * cases move with the bounds.
 */
#include "support/HugePageHeap.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

// An existing setting stays in front and the new one is joined with ':'. No value is wanted once
// hugetlb is named, whatever its number (0 counts too) and wherever it stands in the list.
TEST(HugePageHeap, TunablesAskForItUnlessTheEnvironmentDecided)
{
    const std::string on = "glibc.malloc.hugetlb=1";
    struct Case {
        const char *current;
        std::optional<std::string> wanted;
    } cases[] = {
        {nullptr, on},
        {"", on},
        {"glibc.malloc.arena_max=2", "glibc.malloc.arena_max=2:" + on},
        {"glibc.malloc.hugetlbx=1", "glibc.malloc.hugetlbx=1:" + on}, // another name
        {"glibc.malloc.hugetlb=0", std::nullopt},
        {"glibc.malloc.arena_max=2:glibc.malloc.hugetlb=2", std::nullopt},
        {"glibc.malloc.hugetlb=1:glibc.malloc.arena_max=2", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.current ? c.current : "(unset)");
        EXPECT_EQ(TunablesWithHugePageHeap(c.current), c.wanted);
    }
}

TEST(HugePageHeap, PaysUnlessEveryNamedFileIsSmall)
{
    namespace fs = std::filesystem;
    const fs::path dir = fs::path(::testing::TempDir()) / "maptags-huge-page-heap";
    // A run that was cut short may have left files here.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const std::string small = (dir / "small.conf").string();
    const std::string large = (dir / "large.conf").string();
    const std::string justBelow = (dir / "below.conf").string();
    std::ofstream(small) << "<Map>\r\n";
    std::ofstream(large).close();
    fs::resize_file(large, HugePageHeapMinBytes); // sparse: takes no room
    std::ofstream(justBelow).close();
    fs::resize_file(justBelow, HugePageHeapMinBytes - 1);
    const std::string folder = dir.string();
    // Only named, not created: alone it gives true, but together with small.conf it gives false.
    const std::string missing = (dir / "missing.conf").string();
    // Small maps beside configurations: one just large enough to pay, one just below.
    const auto beside = [&](const char *name, unsigned long long configurationBytes) {
        fs::create_directories(dir / name);
        std::ofstream((dir / name / "map.conf").string()) << "<Map>\r\n";
        std::ofstream((dir / name / "opcclient.conf").string()).close();
        // The map beside it holds a single short line, so the size of this neighbour alone decides
        // between the last two cases.
        fs::resize_file(dir / name / "opcclient.conf", configurationBytes);
        return (dir / name / "map.conf").string();
    };
    const std::string besideLarge = beside("large-config", HugePageHeapMinConfigurationBytes);
    const std::string besideSmall = beside("small-config", HugePageHeapMinConfigurationBytes - 1);

    struct Case {
        const char *name;
        std::vector<std::string> arguments;
        bool pays;
    } cases[] = {
        {"no argument: the remembered map may be large", {}, true},
        {"options only", {"--help"}, true},
        {"a small map", {small}, false},
        {"a command and a small map", {"check", small}, false},
        {"a map just below the bound", {justBelow}, false},
        {"a large map", {large}, true},
        {"a small script and a large map", {"--script", small, large}, true},
        {"a folder", {folder}, true},
        {"a missing file", {missing}, true},
        {"a missing file and a small map", {missing, small}, false},
        {"a small map beside a large configuration", {"check", besideLarge}, true},
        {"a small map beside a configuration just below its bound", {"check", besideSmall}, false},
    };
    // Not const, because argv needs char pointers into the arguments. They point at the strings of
    // c and program, which must therefore outlive the call; the closing null ends the list as in
    // main.
    for (Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::string program = "maptags";
        std::vector<char *> argv{program.data()};
        for (std::string &argument : c.arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        EXPECT_EQ(HugePageHeapCanPay(argv.data()), c.pays);
    }
    fs::remove_all(dir);
}
