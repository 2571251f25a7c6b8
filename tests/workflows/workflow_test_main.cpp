#include <QByteArray>
#include <gtest/gtest.h>

namespace {

// A map without a byte-order mark is read in the ANSI code page of the user's locale: the
// workflow tests run as on a Russian desktop.
class TRussianLocale : public ::testing::Environment {
public:
    void SetUp() override { qputenv("LC_ALL", "ru_RU.UTF-8"); }
};

} // namespace

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new TRussianLocale);
    return RUN_ALL_TESTS();
}
