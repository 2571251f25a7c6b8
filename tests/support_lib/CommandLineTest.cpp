#include "support/CommandLine.h"

#include <gtest/gtest.h>

namespace {

TWindowCommandLine Parse(std::vector<const char *> arguments)
{
    std::vector<char *> argv;
    for (const char *argument : arguments)
        argv.push_back(const_cast<char *>(argument));
    return ParseWindowCommandLine(int(argv.size()), argv.data());
}

TEST(WindowCommandLineParse, TheMapArgumentIsOpenedInsteadOfTheDefault)
{
    const TWindowCommandLine withMap = Parse({"maptags", "plant/карта.conf"});
    EXPECT_FALSE(withMap.ExitCode);
    EXPECT_EQ(withMap.MapPath, QStringLiteral("plant/карта.conf"));

    const TWindowCommandLine bare = Parse({"maptags"});
    EXPECT_FALSE(bare.ExitCode);
    EXPECT_FALSE(bare.MapPath);
}

} // namespace
