// Advice to Linux about the pages of large buffers: huge pages behind them, and the unused tail
// given back.
#include "model/LargeText.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

void AdviseHugePages(void *data, qsizetype bytes)
{
    constexpr std::uintptr_t hugePage = std::uintptr_t(2) << 20;
    if (bytes < qsizetype(2 * hugePage))
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // Rounding the start up and the end down keeps the advice to whole huge pages inside the
    // buffer: 6 MiB starting at address 3 MiB gives 4 to 8 MiB.
    const std::uintptr_t first = (begin + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t last = (begin + std::uintptr_t(bytes)) & ~(hugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE); // only advice
}

void ReleaseUnusedTail(void *data, qsizetype used, qsizetype capacity)
{
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    // Rounded up, since MADV_DONTNEED discards contents and the page with the last used byte must
    // stay. With 4096-byte pages, an aligned start, 5000 used and 20000 capacity, offsets 8192 to
    // 16384 are given back.
    const std::uintptr_t first = (begin + std::uintptr_t(used) + page - 1) & ~(page - 1);
    const std::uintptr_t last = (begin + std::uintptr_t(capacity)) & ~(page - 1);
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_DONTNEED);
}
