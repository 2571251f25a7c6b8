/*
 * Checks that ParseWindowCommandLine takes the argument after the program name as the map path,
 * non-ASCII letters included, and reports no path without one.
 */
#include "support/CommandLine.h"

#include <gtest/gtest.h>

namespace {

TEST(WindowCommandLineParse, TheMapArgumentIsOpenedInsteadOfTheDefault)
{
    const TWindowCommandLine withMap =
        ParseWindowCommandLine({QStringLiteral("maptags"), QStringLiteral("plant/карта.conf")});
    EXPECT_FALSE(withMap.ExitCode);
    EXPECT_EQ(withMap.MapPath, QStringLiteral("plant/карта.conf"));

    const TWindowCommandLine bare = ParseWindowCommandLine({QStringLiteral("maptags")});
    EXPECT_FALSE(bare.ExitCode);
    EXPECT_FALSE(bare.MapPath);
}

} // namespace
