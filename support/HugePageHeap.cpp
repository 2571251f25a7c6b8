#include "support/HugePageHeap.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#if defined(__linux__) && defined(__GLIBC__)
#include <sys/auxv.h>
#include <unistd.h>
#endif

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

void RestartWithHugePageHeap(char **argv)
{
#if defined(__linux__) && defined(__GLIBC__)
    // A program started with raised privileges gets its tunables filtered by glibc: it could
    // never see the setting and would start itself again and again.
    if (::getauxval(AT_SECURE) != 0)
        return;
    const char *current = std::getenv("GLIBC_TUNABLES");
    const std::optional<std::string> tunables = TunablesWithHugePageHeap(current);
    if (!tunables)
        return;
    const std::string before = current ? current : "";
    if (::setenv("GLIBC_TUNABLES", tunables->c_str(), 1) != 0)
        return;
    ::execv("/proc/self/exe", argv);
    // Not started again: go on as before, and leave the environment as it was for children.
    if (current)
        ::setenv("GLIBC_TUNABLES", before.c_str(), 1);
    else
        ::unsetenv("GLIBC_TUNABLES");
#else
    (void)argv;
#endif
}
