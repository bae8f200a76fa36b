/*
 * Pins the two ways a membership is worked out from level, expiry and current time. The plain
 * status keeps the level of an expired membership, while the display status turns it into the free
 * one. Days left appear only below fifteen days, and a fixed time keeps each limit exact.
 */
#include "features/profile/domain/membership_status.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

TEST(MembershipStatusTest, DaysLeftOnlyNearTheEnd) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'765'000'000'000);
    struct Case {
        const char* name;
        std::optional<qint64> level;
        std::optional<QDateTime> expiry;
        MembershipStatus expected;
    };
    // 14 * 24 + 23 is 359 hours, one short of fifteen days. Whole days are counted, so 14 is
    // shown, while at 360 hours no number appears.
    const QDateTime almost15 = now.addSecs((14 * 24 + 23) * 3600);
    const QDateTime exactly15 = now.addDays(15);
    const QDateTime threeHours = now.addSecs(3 * 3600);
    const QDateTime past = now.addSecs(-60);
    const std::vector<Case> cases{
        {"14 days 23 hours", 2, almost15, {2, almost15, 14}},
        {"exactly 15 days", 2, exactly15, {2, exactly15, std::nullopt}},
        {"three hours", 2, threeHours, {2, threeHours, 1}},
        {"free with a future expiry", 0, threeHours, MembershipStatus::free()},
        {"missing level", std::nullopt, threeHours, MembershipStatus::free()},
        {"no expiry", 3, std::nullopt, {3, std::nullopt, std::nullopt}},
        {"expired keeps its level", 2, past, {2, past, std::nullopt}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(resolveMembershipStatus(each.expiry, each.level, now), each.expected);
    }
}

TEST(MembershipStatusTest, TheDisplayDropsAnExpiredLevel) {
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'765'000'000'000);
    // An expiry equal to the current time already counts as expired. The time comes first here,
    // but last in the function above.
    EXPECT_EQ(resolveMembershipDisplayStatus(now, now, 3), MembershipStatus::free());
    EXPECT_EQ(resolveMembershipDisplayStatus(now, now.addSecs(-1), 3), MembershipStatus::free());
    EXPECT_EQ(resolveMembershipDisplayStatus(now, now.addSecs(3600), 3).vipLevel, 3);
    EXPECT_EQ(membershipLevelName(3), QStringLiteral("Pro+"));
    // Levels outside the known range fall back to the free name.
    EXPECT_EQ(membershipLevelName(5), QStringLiteral("Free"));
    EXPECT_EQ(membershipLevelName(-1), QStringLiteral("Free"));
}

}  // namespace
}  // namespace verdane::test
