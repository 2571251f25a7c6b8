#include "support/HugePageHeap.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

constexpr const char *HeapTunable = "glibc.malloc.hugetlb";

} // namespace

std::optional<std::string> TunablesWithHugePageHeap(const char *current)
{
    const std::string setting = std::string(HeapTunable) + "=1";
    if (!current || !*current)
        return setting;
    // Tunables are name=value pairs joined by colons.
    const std::string tunables = current;
    for (size_t start = 0; start <= tunables.size();) {
        const size_t end = std::min(tunables.find(':', start), tunables.size());
        const std::string pair = tunables.substr(start, end - start);
        if (pair.compare(0, std::strlen(HeapTunable) + 1, std::string(HeapTunable) + "=") == 0)
            return std::nullopt;
        start = end + 1;
    }
    return tunables + ':' + setting;
}

bool HugePageHeapCanPay(char **argv)
{
    bool namesFile = false;
    for (char **argument = argv + 1; *argument; ++argument) {
        std::error_code error;
        const std::filesystem::path path(*argument);
        if (!std::filesystem::is_regular_file(path, error))
            continue; // an option, a word of a command, a folder or no file at all
        const std::uintmax_t size = std::filesystem::file_size(path, error);
        if (error || size >= HugePageHeapMinBytes)
            return true;
        // A map's load also reads the configuration beside it, whose tree takes many small
        // blocks per byte of the file.
        const std::uintmax_t configuration =
            std::filesystem::file_size(path.parent_path() / "opcclient.conf", error);
        if (!error && configuration >= HugePageHeapMinConfigurationBytes)
            return true;
        namesFile = true;
    }
    return !namesFile;
}
