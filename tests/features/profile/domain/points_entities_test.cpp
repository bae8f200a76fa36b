/*
 * Fixes how balance and daily reward data are read from JSON, and the two follow opposite rules.
 * Balance overviews and ledgers are lenient: a field of the wrong type mostly gets a default, and
 * the rest is still read. Rewards are strict and stop at the first bad field, with a message
 * naming it, so the order of reading is part of what is tested. The helper functions build a valid
 * policy and status, and the cases change single fields of them.
 */
#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"
#include "features/profile/domain/entities/balance_entities.h"
#include "features/profile/domain/entities/daily_reward_entities.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace verdane::test {
namespace {

TEST(BalanceEntitiesTest, OverviewFallsBackFieldByField) {
    struct Case {
        const char* name;
        Json input;
        double permanent, limited, available;
        QString timezone;
    };
    // Available is total minus reserved, as in 120 - 20 = 100, and may go below zero, as in 5 - 8
    // = -3. A missing permanent balance takes the total, but a null one counts as 0 and leaves all
    // 50 as limited. With 80 permanent out of 50 the limited part is 0 and not -30. The text
    // "12.50" is read as a number, while "x" gives 0.
    const std::vector<Case> cases{
        {"only total and reserved", {{"balance", 120}, {"reservedBalance", 20}}, 120, 0, 100, "Asia/Shanghai"},
        {"permanent above total", {{"balance", 50}, {"permanentBalance", 80}}, 80, 0, 50, "Asia/Shanghai"},
        {"present null permanent", {{"balance", 50}, {"permanentBalance", nullptr}}, 0, 50, 50, "Asia/Shanghai"},
        {"numbers as texts", {{"balance", "12.50"}, {"reservedBalance", "x"}, {"timezone", nullptr}}, 12.5, 0, 12.5,
         "Asia/Shanghai"},
        {"negative available kept", {{"balance", 5}, {"reservedBalance", 8}, {"timezone", "UTC"}}, 5, 0, -3, "UTC"},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        const BalanceOverview overview = BalanceOverview::fromJson(each.input);
        EXPECT_DOUBLE_EQ(overview.permanentBalance, each.permanent);
        EXPECT_DOUBLE_EQ(overview.limitedBalance, each.limited);
        EXPECT_DOUBLE_EQ(overview.availableBalance, each.available);
        EXPECT_EQ(overview.timezone, each.timezone);
    }
}

TEST(BalanceEntitiesTest, LedgerReadsLeniently) {
    // One odd entry of each kind: an id as text, an id with a fraction, and a plain number where
    // an object belongs.
    const BalanceLedgerPage page = BalanceLedgerPage::fromJson(
        {{"content", Json::array({{{"logId", "17"}, {"amount", true}, {"description", ""}}, {{"logId", 3.9}}, 5})},
         {"last", "true"}});
    ASSERT_EQ(page.content.size(), 3);
    EXPECT_EQ(page.content[0].logId, 17);
    // A boolean isn't taken for the number 1, so the amount falls back to 0.
    EXPECT_EQ(page.content[0].amount, 0.0);
    EXPECT_FALSE(page.content[0].description);
    // The fraction is cut off and not rounded, so 3.9 becomes 3.
    EXPECT_EQ(page.content[1].logId, 3);
    // The entry that is no object is kept as an empty one and not skipped, so the page still has
    // three entries.
    EXPECT_EQ(page.content[2], BalanceLedgerEntry::fromJson(Json::object()));
    EXPECT_EQ(page.content[2].createdAt, QDateTime::fromMSecsSinceEpoch(0, Qt::UTC).toLocalTime());
    // The text "true" doesn't count as a boolean here; the real one is tested further down.
    EXPECT_FALSE(page.last);
    // Neither this number nor the size was sent: the first follows from the entries read, the
    // second is a default.
    EXPECT_EQ(page.numberOfElements, 3);
    EXPECT_EQ(page.size, 20);
    EXPECT_TRUE(BalanceLedgerPage::fromJson({{"content", "x"}, {"last", true}}).content.isEmpty());
    EXPECT_TRUE(BalanceLedgerPage::fromJson({{"last", true}}).last);
    // An impossible time is the exception to the lenient reading: it throws and isn't replaced by
    // a default.
    EXPECT_THROW(BalanceLedgerEntry::fromJson({{"createdAt", 9'000'000'000'000'000}}), ArgumentError);
}

TEST(BalanceEntitiesTest, ExpiringBalanceWritesWhatItReads) {
    const ExpiringBalance read =
        ExpiringBalance::fromJson({{"expiresOn", "2026-02-01"}, {"expiresAt", 1'769'900'000'000}, {"amount", 7}});
    const Json written = read.toJson();
    // Comparing the text also fixes the order of the fields and shows that the amount 7 is written
    // as a floating-point number.
    EXPECT_EQ(json::dump(written), QStringLiteral(R"({"expiresOn":"2026-02-01","expiresAt":1769900000000,"amount":7.0})"));
    EXPECT_EQ(ExpiringBalance::fromJson(written), read);
}

// Valid although three values are unusual: 30.9 days are read as 30, and the texts "1" and "5" as
// numbers. Strict reading therefore refuses wrong kinds of value, not numbers written as text.
Json rewardPolicy() {
    return {{"membershipRewardEnabled", true},
            {"membershipDurationDays", 30.9},
            {"vipLevel", "1"},
            {"pointsRewardEnabled", true},
            {"pointsRewardAmount", "5"}};
}

// Each change replaces a whole top-level value, so a changed reward has to be a complete policy,
// and a null is stored as null. By default the server time lies 3,600,000 ms before the next
// claim, which is one hour.
Json rewardStatus(Json changes = Json::object()) {
    Json status{{"claimDate", "2026-12-16"},   {"rewardEnabled", true},      {"alreadyClaimed", false},
                {"claimable", true},           {"nextClaimAt", 1'000'000},   {"reward", rewardPolicy()},
                {"serverTime", 1'000'000 - 3'600'000}};
    for (auto& [key, value] : changes.items()) {
        status[key] = value;
    }
    return status;
}

TEST(DailyRewardEntitiesTest, ReadsStrictlyInTableOrder) {
    const DailyRewardStatus status = DailyRewardStatus::fromJson(rewardStatus());
    EXPECT_EQ(status.reward.membershipDurationDays, 30);
    EXPECT_EQ(status.reward.vipLevel, 1);
    EXPECT_EQ(status.reward.pointsRewardAmount, 5.0);
    // The policy doesn't contain this field, so 3 is the default. A claim without it has no value
    // instead, as the last test shows.
    EXPECT_EQ(status.reward.pointsValidityDays, 3);
    EXPECT_FALSE(status.todayClaim);

    struct Failing {
        const char* name;
        Json input;
        QString message;
    };
    Json badPolicy = rewardPolicy();
    badPolicy["pointsRewardAmount"] = true;
    // Some inputs have two faults, and the expected message tells which is read first: the policy
    // comes before the claim date, and rewardEnabled before claimable.
    const std::vector<Failing> failing{
        {"no policy before anything", {{"claimDate", ""}}, "Missing daily reward policy"},
        {"null policy", rewardStatus({{"reward", nullptr}}), "Missing daily reward policy"},
        {"empty claim date", rewardStatus({{"claimDate", ""}}), "Expected non-empty string field: claimDate"},
        {"first bad field wins", rewardStatus({{"rewardEnabled", 1}, {"claimable", "x"}}),
         "Expected boolean field: rewardEnabled"},
        {"points as boolean", rewardStatus({{"reward", badPolicy}}), "Expected numeric field: pointsRewardAmount"},
        {"bad today claim", rewardStatus({{"todayClaim", {{"claimId", "c"}}}}),
         "Expected non-empty string field: claimDate"},
    };
    for (const Failing& each : failing) {
        SCOPED_TRACE(each.name);
        try {
            DailyRewardStatus::fromJson(each.input);
            // Reached only when nothing was thrown; without it a case that reads successfully
            // would pass unnoticed.
            ADD_FAILURE() << "read";
        } catch (const FormatException& error) {
            EXPECT_EQ(error.message(), each.message);
        }
    }
    EXPECT_THROW(DailyRewardStatus::fromJson(rewardStatus({{"nextClaimAt", true}})), DataFormatException);
}

TEST(DailyRewardEntitiesTest, NextRefreshIsCappedAndNeverZero) {
    // The device clock stands at 0, so a mix-up with the server time changes the result. In the
    // first case the server time gives one hour, while the device time would give 1,000 seconds.
    const QDateTime device = QDateTime::fromMSecsSinceEpoch(0);
    struct Case {
        const char* name;
        Json changes;
        std::chrono::milliseconds expected;
    };
    // Two days are cut to 24 hours. A claim time 4 seconds in the past gives 60 seconds, yet a
    // true wait of 30 seconds is kept, so 60 is a substitute and not a lower limit. Without a
    // server time, 30,000 - 0 on the device clock gives those 30 seconds.
    const std::vector<Case> cases{
        {"one hour ahead of the server", {}, 1h},
        {"two days ahead", {{"nextClaimAt", 2 * 86'400'000 + 1'000}, {"serverTime", 1'000}}, 24h},
        {"in the past", {{"nextClaimAt", 1'000}, {"serverTime", 5'000}}, 60s},
        {"device time without server time", {{"nextClaimAt", 30'000}, {"serverTime", nullptr}}, 30s},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        EXPECT_EQ(DailyRewardStatus::fromJson(rewardStatus(each.changes)).untilNextRefresh(device), each.expected);
    }
}

TEST(DailyRewardEntitiesTest, ClaimResultNeedsBothObjects) {
    try {
        // The claim is empty and the user is missing. The message is about the result as a whole,
        // so both objects are looked for before the fields of the claim are read.
        DailyRewardClaimResult::fromJson({{"claim", Json::object()}});
        ADD_FAILURE();
    } catch (const FormatException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Invalid daily reward claim result"));
    }
    const Json claim{{"claimId", "c1"},          {"claimDate", "2026-12-16"}, {"claimedAt", 1},
                     {"policyVersion", 2},       {"membershipRewarded", false}, {"membershipDurationDays", 0},
                     {"vipLevelBefore", 0},      {"vipLevelAfter", 0},        {"pointsRewarded", true},
                     {"pointsAmount", 5},        {"balanceBefore", 1},        {"balanceAfter", 6}};
    const DailyRewardClaimResult result = DailyRewardClaimResult::fromJson(
        {{"claim", claim}, {"user", {{"userId", "u1"}, {"phoneNumber", "1"}, {"vip_level", 2}}}});
    EXPECT_FALSE(result.claim.pointsValidityDays);
    // The user's level is sent under vip_level here and still has to reach the profile.
    EXPECT_EQ(result.user.vipLevel, 2);
}

}  // namespace
}  // namespace verdane::test
