#include "support/HugePageHeap.h"

#include <gtest/gtest.h>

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
