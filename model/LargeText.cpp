#include "model/LargeText.h"

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <cstdint>

void AdviseHugePages([[maybe_unused]] void *data, [[maybe_unused]] qsizetype bytes)
{
#ifdef __linux__
    constexpr std::uintptr_t hugePage = std::uintptr_t(2) << 20;
    if (bytes < qsizetype(2 * hugePage))
        return;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + hugePage - 1) & ~(hugePage - 1);
    const std::uintptr_t last = (begin + std::uintptr_t(bytes)) & ~(hugePage - 1);
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_HUGEPAGE); // only advice
#endif
}

void ReleaseUnusedTail([[maybe_unused]] void *data, [[maybe_unused]] qsizetype used,
                       [[maybe_unused]] qsizetype capacity)
{
#ifdef __linux__
    const std::uintptr_t page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + std::uintptr_t(used) + page - 1) & ~(page - 1);
    const std::uintptr_t last = (begin + std::uintptr_t(capacity)) & ~(page - 1);
    if (last > first)
        madvise(reinterpret_cast<void *>(first), last - first, MADV_DONTNEED);
#endif
}

void ReserveLargeText(QString &text, qsizetype chars)
{
    text.reserve(chars);
    AdviseHugePages(text.data(), text.capacity() * qsizetype(sizeof(QChar)));
}

void ReserveLargeBytes(QByteArray &bytes, qsizetype count)
{
    bytes.reserve(count);
    AdviseHugePages(bytes.data(), bytes.capacity());
}
