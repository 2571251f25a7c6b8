/*
 * Checks which ANSI code page is chosen for a locale, first from a table of locale names and then
 * from the process environment. The environment test nests ScopedEnvironment objects, each of
 * which sets one variable and puts the old state back when its scope ends. It is left out on
 * Windows.
 */
#include "model/AnsiCodePage.h"
#include "model/MapDocument.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

TEST(AnsiCodePage, FollowsTheLanguageOfTheLocale)
{
    // The language usually decides, but a region or modifier can change the result: zh_CN and
    // zh_TW differ, and sr_RS@latin leaves Cyrillic, while @euro changes nothing. C, POSIX and an
    // empty name give windows-1251.
    struct Case {
        const char *locale, *codePage;
    } cases[] = {
        {"ru_RU.UTF-8", "windows-1251"},
        {"uk_UA", "windows-1251"},
        {"be_BY.UTF-8", "windows-1251"},
        {"bg_BG", "windows-1251"},
        {"sr_RS", "windows-1251"},
        {"sr_RS@latin", "windows-1250"},
        {"mk_MK", "windows-1251"},
        {"en_US.UTF-8", "windows-1252"},
        {"de_DE@euro", "windows-1252"},
        {"fr_FR", "windows-1252"},
        {"el_GR", "windows-1253"},
        {"tr_TR", "windows-1254"},
        {"az_AZ", "windows-1254"},
        {"he_IL", "windows-1255"},
        {"ar_EG", "windows-1256"},
        {"fa_IR", "windows-1256"},
        {"et_EE", "windows-1257"},
        {"lt_LT", "windows-1257"},
        {"vi_VN", "windows-1258"},
        {"pl_PL.UTF-8", "windows-1250"},
        {"cs_CZ", "windows-1250"},
        {"th_TH", "windows-874"},
        {"ja_JP.UTF-8", "Shift_JIS"},
        {"zh_CN.UTF-8", "GBK"},
        {"zh_TW", "Big5"},
        {"zh_HK", "Big5"},
        {"ko_KR", "windows-949"},
        {"C", "windows-1251"},
        {"POSIX", "windows-1251"},
        {"C.UTF-8", "windows-1251"},
        {"", "windows-1251"},
        {"hi_IN", "windows-1252"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.locale);
        EXPECT_EQ(AnsiCodePageForLocale(c.locale), c.codePage);
    }
}

#ifndef _WIN32
class ScopedEnvironment {
public:
    ScopedEnvironment(const char *name, const char *value) : FName(name)
    {
        // Copied before setenv, which may invalidate the pointer from getenv. FOld stays empty if
        // the variable was not set, so the destructor can tell that from an empty value.
        if (const char *old = std::getenv(name))
            FOld = old;
        setenv(name, value, 1);
    }
    ~ScopedEnvironment()
    {
        if (FOld)
            setenv(FName, FOld->c_str(), 1);
        else
            unsetenv(FName);
    }

private:
    // Only the pointer is kept, so the name must outlive the object, as a string literal does.
    const char *FName;
    std::optional<std::string> FOld;
};

TEST(AnsiCodePage, ReadFromTheEnvironmentLcAllFirst)
{
    ScopedEnvironment lang("LANG", "de_DE.UTF-8");
    ScopedEnvironment ctype("LC_CTYPE", "");
    {
        ScopedEnvironment all("LC_ALL", "el_GR.UTF-8");
        EXPECT_EQ(SystemAnsiCodePage(), "windows-1253");
        EXPECT_EQ(TMapDocument().AnsiCodePage(), "windows-1253");
    }
    // An empty value counts as not set: LC_ALL and LC_CTYPE are passed over and LANG's de_DE gives
    // windows-1252.
    ScopedEnvironment all("LC_ALL", "");
    EXPECT_EQ(SystemAnsiCodePage(), "windows-1252");
}
#endif

} // namespace
