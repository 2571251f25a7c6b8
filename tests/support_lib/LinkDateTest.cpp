/*
 * Checks the conversion of a link time stamp to a day-month-year date in UTC, and the form of the
 * running program's own date.
 */
#include "support/LinkDate.h"

#include <gtest/gtest.h>
#include <regex>

namespace {

TEST(LinkDateTest, FormatsTheUtcDate)
{
    const struct {
        // Unsigned, so 4294967295 is the last second in 2106; read as signed it would be -1, in
        // 1969.
        std::uint32_t seconds;
        const char *date;
    } cases[] = {
        {0, "01-01-1970"},          {1669194424, "23-11-2022"}, // 09:07:04 UTC
        {1669247999, "23-11-2022"}, // 23:59:59 UTC, whatever the local zone
        {1669248000, "24-11-2022"}, {951825600, "29-02-2000"},  {4294967295u, "07-02-2106"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(FormatLinkDate(c.seconds), c.date);
    }
}

TEST(LinkDateTest, TheRunningProgramHasADate)
{
    EXPECT_TRUE(std::regex_match(GetLinkDate(), std::regex(R"(\d\d-\d\d-\d{4})")));
}

} // namespace
