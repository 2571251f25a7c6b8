/*
 * Checks on page-aligned memory that ReleaseUnusedTail keeps the used bytes and the rest of their
 * last page, while whole pages after them read back as zero.
 */
#include "model/LargeText.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

TEST(ReleaseUnusedTail, KeepsEveryUsedByteAndTheRestOfItsPage)
{
    const auto page = qsizetype(sysconf(_SC_PAGESIZE));
    const qsizetype capacity = 8 * page;
    struct Case {
        qsizetype offset; // of the buffer from a page start
        qsizetype used;
    } cases[] = {
        {0, 0},        {0, 1},        {0, page - 1},       {0, page},
        {0, page + 1}, {100, page},   {100, 3 * page + 5}, {0, capacity - 1},
        {0, capacity}, {page - 1, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << ", used " << c.used);
        // The size is nine whole pages because aligned_alloc wants a multiple of the alignment.
        const std::unique_ptr<char, decltype(&std::free)> block(
            static_cast<char *>(std::aligned_alloc(size_t(page), size_t(capacity + page))),
            &std::free);
        ASSERT_TRUE(block);
        char *const data = block.get() + c.offset;
        const qsizetype room = capacity - c.offset;
        // A non-zero fill tells kept bytes from released ones, which must read as zero.
        std::fill(data, data + room, 'x');

        ReleaseUnusedTail(data, c.used, room);

        // Whatever shares a page with a used byte is kept; only whole pages after them go.
        const qsizetype keptUpTo = (c.offset + c.used + page - 1) / page * page - c.offset;
        // Stays -1 if all bytes match. With 4096-byte pages, offset 100 and used 4096 round up to
        // 8192, so zeros start at index 8092.
        qsizetype firstWrong = -1;
        for (qsizetype i = 0; i < room && firstWrong < 0; ++i)
            if (data[i] != (i < keptUpTo ? 'x' : 0))
                firstWrong = i;
        EXPECT_EQ(firstWrong, -1) << "kept up to " << keptUpTo;
    }
}

} // namespace
