/*
 * Tests the guards that change the program's cursor and put the former one back when released.
 * Most checks look at both sides: the value TScreenCursor holds and the override cursor Qt really
 * shows. That state is shared by the whole process, so the fixture demands the default cursor
 * before a test and restores it afterwards.
 */
#include "support/CursorHelper.h"

#include <QCursor>
#include <QGuiApplication>
#include <gtest/gtest.h>
#include <optional>
#include <stdexcept>

namespace {

// The shape Qt shows for the program's cursor, or none when no override is in force.
std::optional<Qt::CursorShape> OverrideShape()
{
    // Null when Qt's stack of override cursors is empty.
    const QCursor *cursor = QGuiApplication::overrideCursor();
    if (!cursor)
        return std::nullopt;
    return cursor->shape();
}

class CursorHelperTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(TScreenCursor::Get(), crDefault); }
    void TearDown() override
    {
        // Needed by tests that end on another cursor, such as the out-of-order release, which
        // finishes with the hourglass.
        TScreenCursor::Set(crDefault);
        EXPECT_EQ(OverrideShape(), std::nullopt);
    }
};

TEST_F(CursorHelperTest, HourglassUntilTheGuardGoes)
{
    {
        // The guard needs a name: a discarded temporary would restore the cursor at once.
        auto guard = TCursorHelper::ChangeToHourglass();
        EXPECT_EQ(TScreenCursor::Get(), crHourGlass);
        EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
    }
    EXPECT_EQ(TScreenCursor::Get(), crDefault);
    EXPECT_EQ(OverrideShape(), std::nullopt);
}

TEST_F(CursorHelperTest, ReverseReleaseRestoresTheFirstCursor)
{
    auto first = TCursorHelper::ChangeToHourglass();
    auto second = TCursorHelper::ChangeToSqlWait();
    EXPECT_EQ(TScreenCursor::Get(), crSQLWait);
    // The SQL cursor maps to a different Qt shape than the hourglass, so the checks can tell which
    // guard is in force.
    EXPECT_EQ(OverrideShape(), Qt::BusyCursor);
    second.reset();
    EXPECT_EQ(TScreenCursor::Get(), crHourGlass);
    EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
    first.reset();
    EXPECT_EQ(TScreenCursor::Get(), crDefault);
    EXPECT_EQ(OverrideShape(), std::nullopt);
}

TEST_F(CursorHelperTest, OutOfOrderReleaseLeavesWhatTheLastReleasedSaved)
{
    auto first = TCursorHelper::ChangeToHourglass();
    auto second = TCursorHelper::ChangeToSqlWait();
    first.reset(); // restores the default it saved
    EXPECT_EQ(TScreenCursor::Get(), crDefault);
    EXPECT_EQ(OverrideShape(), std::nullopt);
    second.reset(); // restores the hourglass it saved
    EXPECT_EQ(TScreenCursor::Get(), crHourGlass);
    EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
}

TEST_F(CursorHelperTest, CopiesShareOneGuard)
{
    auto guard = TCursorHelper::Change(crHourGlass);
    auto copy = guard;
    // Drops one of two holders, so nothing is restored until the copy goes too.
    guard.reset();
    EXPECT_EQ(TScreenCursor::Get(), crHourGlass);
    copy.reset();
    EXPECT_EQ(TScreenCursor::Get(), crDefault);
}

TEST_F(CursorHelperTest, AnErrorStillRestoresTheCursor)
{
    auto work = [] {
        // Destroyed while the exception leaves the lambda, so the cursor is already back when
        // EXPECT_THROW has caught it.
        auto guard = TCursorHelper::ChangeToHourglass();
        throw std::runtime_error("load failed");
    };
    EXPECT_THROW(work(), std::runtime_error);
    EXPECT_EQ(TScreenCursor::Get(), crDefault);
}

TEST_F(CursorHelperTest, LeavesForeignOverrideCursorsAlone)
{
    // Set through Qt directly, behind TScreenCursor's back. The guard may remove only its own
    // override, so that the cross shows again.
    QGuiApplication::setOverrideCursor(QCursor(Qt::CrossCursor));
    {
        auto guard = TCursorHelper::ChangeToHourglass();
        EXPECT_EQ(OverrideShape(), Qt::WaitCursor);
    }
    EXPECT_EQ(OverrideShape(), Qt::CrossCursor);
    // Must be undone here, because TearDown expects no override to remain.
    QGuiApplication::restoreOverrideCursor();
}

} // namespace
