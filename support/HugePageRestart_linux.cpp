// The restart with glibc's heap in huge pages.
#include "support/HugePageHeap.h"

#include <cstdlib>
#include <sys/auxv.h>
#include <unistd.h>

void RestartWithHugePageHeap(char **argv)
{
    // A program started with raised privileges gets its tunables filtered by glibc: it could
    // never see the setting and would start itself again and again.
    if (::getauxval(AT_SECURE) != 0)
        return;
    const char *current = std::getenv("GLIBC_TUNABLES");
    const std::optional<std::string> tunables = TunablesWithHugePageHeap(current);
    if (!tunables || !HugePageHeapCanPay(argv))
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
}
