/*
 * Tests how an error reaches the user: the program title made from the executable's path, the
 * final dot added to a message, and the guard that runs a handler and shows what it throws. The
 * guard's expected texts already carry the dot, so they depend on the message rule as well.
 */
#include "support/ErrorGuard.h"
#include "model/Errors.h"
#include "support/AppTitle.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

TEST(AppTitleTest, FromTheExecutablePath)
{
    // Either kind of slash ends the folder part, and the name is cut at its first dot:
    // "TagEdit.Run.exe" gives "TagEdit", ".hidden" gives nothing. The first letter keeps its case
    // and the rest become lower case, so "TagEdit" ends as "Tagedit".
    const struct {
        const char *path;
        const char *title;
    } cases[] = {
        {"/usr/local/bin/maptags", "maptags"},
        {"D:\\Bin\\TagEdit.Run.exe", "Tagedit"},
        {"C:\\Maptags.exe", "Maptags"},
        {"/opt/x/MAPTAGS", "Maptags"},
        {"/opt/x/mAPTAGS", "maptags"},
        {"/opt/ПРОГРАММА.exe", "Программа"},
        {"/opt/x/.hidden", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(AppTitleFromPath(QString::fromUtf8(c.path)), QString::fromUtf8(c.title));
    }
}

TEST(AppTitleTest, TheTestProgramsOwnTitle)
{
    // Tied to the name of the test executable; renaming that breaks this test.
    EXPECT_EQ(ApplicationTitle(), QStringLiteral("support_tests"));
}

TEST(GeneralErrorTextTest, AppendsADotAfterCharactersAboveIt)
{
    // The last character's code is compared with that of '.', 46: '/' is 47 and gets a dot, '-' is
    // 45 and does not. A line feed is 10, so a text ending in a line break stays as it is, as does
    // an empty one.
    const struct {
        const char *message;
        const char *shown;
    } cases[] = {
        {"Cannot open file", "Cannot open file."},
        {"Done.", "Done."},
        {"Why?", "Why?."},        // '?' is above '.'
        {"Stop!", "Stop!"},       // '!' is below '.'
        {"a-b -", "a-b -"},       // '-' is below '.'
        {"C:/", "C:/."},          // '/' is above '.'
        {"(code 5)", "(code 5)"}, // ')' is below '.'
        {"Файл не найден", "Файл не найден."},
        {"line\r\n", "line\r\n"},
        {"", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(GeneralErrorText(QString::fromUtf8(c.message)), QString::fromUtf8(c.shown));
    }
}

TEST(RunGuardedTest, ShowsWhatTheHandlerThrowsAndGoesOn)
{
    // The thrown 42 is no std::exception and carries no message, so a fixed text stands in for it.
    const struct {
        std::function<void()> handler;
        const char *shown;
    } cases[] = {
        {[] { throw EFOpenError(QStringLiteral("Cannot open file \"map.conf\". Нет доступа")); },
         "Cannot open file \"map.conf\". Нет доступа."},
        {[] { throw std::runtime_error("System Error.  Code: 2"); }, "System Error.  Code: 2."},
        {[] { throw 42; }, "Unknown error."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shown);
        QStringList shown;
        EXPECT_FALSE(RunGuarded(c.handler, [&](const QString &text) { shown << text; }));
        // Comparing the whole list also proves that the text was shown exactly once.
        EXPECT_EQ(shown, QStringList{QString::fromUtf8(c.shown)});
    }
}

TEST(RunGuardedTest, ACompletedHandlerShowsNothing)
{
    bool ran = false;
    QStringList shown;
    // The result tells the caller whether the handler finished: true here, false after any of the
    // throws above.
    EXPECT_TRUE(RunGuarded([&] { ran = true; }, [&](const QString &text) { shown << text; }));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(shown.isEmpty());
}

} // namespace
