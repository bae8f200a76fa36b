/*
 * Follows the daily reward from the status read through the claim to the balance in the profile,
 * against a scripted service. Each test starts with a loaded profile, then opens a dialog
 * controller whose status has already been read. The dialog and the profile controller share one
 * container, so a claim made in the first shows up in the state of the second. The tests count
 * requests as well as states, because a claim must not be sent twice even when its answer is lost.
 */
#include "core/error/app_exceptions.h"
#include "features/profile/application/daily_reward_dialog_controller.h"
#include "features/profile/application/daily_reward_providers.h"
#include "tests/features/profile/profile_service_fixture.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

class DailyRewardTest : public ProfileServiceTest {
protected:
    void SetUp() override {
        ProfileServiceTest::SetUp();
        openProfileApp();
        // The tests read the profile through its optional without checking it, so setup doesn't
        // end before there is one.
        ASSERT_TRUE(spinUntil([&] { return profileController()->state().userProfile.has_value(); }));
    }
    // Returns after the status read has ended, whether or not it was accepted; a refused status
    // leaves the dialog without one.
    std::unique_ptr<DailyRewardDialogController> openDialog() {
        auto dialog = std::make_unique<DailyRewardDialogController>(container());
        await(dialog->loadStatus());
        return dialog;
    }
    // Counts what the service received, which tells a claim sent twice from one whose result is
    // merely shown again.
    qsizetype claims() const {
        return service().requests(QStringLiteral("POST"), QStringLiteral("/api/user/daily-reward/claim")).size();
    }
};

TEST_F(DailyRewardTest, AClaimAppliesTheReturnedProfileOnce) {
    auto dialog = openDialog();
    ASSERT_TRUE(dialog->state().status);
    EXPECT_TRUE(dialog->state().status->claimable);
    await(dialog->claim());
    EXPECT_TRUE(dialog->state().claimedNow);
    ASSERT_TRUE(dialog->state().claim);
    EXPECT_EQ(dialog->state().claim->pointsAmount, 5.0);
    EXPECT_EQ(profileController()->state().userProfile->balance, 5.0);
    ASSERT_TRUE(dialog->state().status);
    EXPECT_TRUE(dialog->state().status->alreadyClaimed) << "the status is read again after the claim";
    EXPECT_FALSE(dialog->state().status->claimable);
    EXPECT_GT(dialog->state().status->nextClaimAt, QDateTime::currentDateTime()) << "the next check-in is tomorrow";
    await(dialog->claim());
    EXPECT_EQ(claims(), 1) << "a claimed dialog sends no second claim";
}

TEST_F(DailyRewardTest, ALostAnswerEndsInTheSuccessViewAfterTheStatusRead) {
    // Set before the claim is sent. The service still books the reward, as the balance of 5 below
    // shows, so the dialog can learn of its success only by reading again.
    service().setState(QStringLiteral("profile_settings"), Json{{"dropClaimAnswer", true}});
    auto dialog = openDialog();
    await(dialog->claim());
    EXPECT_EQ(claims(), 1) << "the claim is never repeated";
    EXPECT_TRUE(dialog->state().claimedNow);
    EXPECT_TRUE(dialog->state().claim.has_value());
    EXPECT_FALSE(dialog->state().claiming);
    EXPECT_EQ(profileController()->state().userProfile->balance, 5.0) << "the profile was read again";
}

TEST_F(DailyRewardTest, RefusalsAndForeignAnswersKeepTheCheckInView) {
    // The refusal is scripted for one request. The second claim of the same dialog therefore meets
    // the next script and not this one.
    service().script({.method = QStringLiteral("POST"),
                      .path = QStringLiteral("/api/user/daily-reward/claim"),
                      .times = 1,
                      .envelope = Envelope{.code = 409, .message = "limit",
                                           .errorCode = "DAILY_REWARD_BALANCE_LIMIT_EXCEEDED"}});
    auto dialog = openDialog();
    await(dialog->claim());
    EXPECT_FALSE(dialog->state().claimedNow);
    EXPECT_EQ(dailyRewardErrorKind(dialog->state().error), DailyRewardErrorKind::balanceLimit);
    ASSERT_TRUE(dialog->state().status);
    EXPECT_TRUE(dialog->state().status->claimable);

    // The answer is complete and well formed, and only its user differs from the one signed in.
    // The claim thus fails on the owner check and not while the fields are read.
    Json claimed = Json::parse(R"({"claim":{"claimId":"c","claimDate":"2026-12-16","claimedAt":1,"policyVersion":1,
        "membershipRewarded":false,"membershipDurationDays":0,"vipLevelBefore":0,"vipLevelAfter":0,
        "pointsRewarded":true,"pointsAmount":5,"balanceBefore":0,"balanceAfter":5},
        "user":{"userId":"u2","phoneNumber":"2"}})");
    service().script({.method = QStringLiteral("POST"),
                      .path = QStringLiteral("/api/user/daily-reward/claim"),
                      .times = 1,
                      .envelope = Envelope{.data = claimed}});
    await(dialog->claim());
    EXPECT_FALSE(dialog->state().claimedNow);
    // The dialog keeps the error as an exception pointer, so it has to be thrown again to reach
    // its type and text. An error of another type isn't caught here and fails the test.
    try {
        std::rethrow_exception(dialog->state().error);
    } catch (const FormatException& error) {
        EXPECT_EQ(error.message(), QStringLiteral("Daily reward response owner mismatch"));
    }
    EXPECT_NE(profileController()->state().userProfile->userId, QStringLiteral("u2"));
}

TEST_F(DailyRewardTest, AnInconsistentStatusIsRefusedByTheDialogOnly) {
    // Already claimed and claimable at once contradict each other. The dialog refuses such a
    // status, while the availability provider below takes the claimable flag as it stands.
    Json status = Json::parse(R"({"claimDate":"2026-12-16","rewardEnabled":true,"alreadyClaimed":true,
        "claimable":true,"nextClaimAt":1,"reward":{"membershipRewardEnabled":false,"membershipDurationDays":0,
        "vipLevel":0,"pointsRewardEnabled":true,"pointsRewardAmount":5}})");
    service().script({.path = QStringLiteral("/api/user/daily-reward/status"), .envelope = Envelope{.data = status}});
    auto dialog = openDialog();
    EXPECT_FALSE(dialog->state().status);
    // The subscription is held until the end of the test, while the state is polled and the timers
    // are inspected.
    ProviderSubscription keep = container().listen(dailyRewardAvailableProvider, [] {});
    const auto available = container().read(dailyRewardAvailableProvider);
    ASSERT_TRUE(spinUntil([&] { return !available->state().isLoading(); }));
    EXPECT_TRUE(dailyRewardClaimable(available->state()));
    // After an accepted status at least one timer has to be waiting.
    EXPECT_EQ(profileTimers().pendingDelays().size() >= 1, true);
}

TEST_F(DailyRewardTest, SigningOutClosesTheDialogAndDropsALateAnswer) {
    auto dialog = openDialog();
    // Started but not awaited, so the change of user below happens while the claim is under way.
    auto claiming = startTask(dialog->claim());
    signIn(QStringLiteral("u2"));
    EXPECT_TRUE(dialog->state().ownerGone);
    // The old claim runs to its end before the profile is checked. Otherwise its answer might
    // simply not have arrived yet, and the last check would prove nothing.
    finish(claiming);
    ASSERT_TRUE(spinUntil([&] { return profileController()->state().userProfile.has_value(); }));
    EXPECT_EQ(profileController()->state().userProfile->userId, QStringLiteral("u2")) << "Ann's answer never reaches Bob";
}

TEST_F(DailyRewardTest, ASignedOutUserAsksNothing) {
    // Signing out comes before the provider is listened to and read, so the test sees what it does
    // without a user.
    signOut();
    ProviderSubscription keep = container().listen(dailyRewardAvailableProvider, [] {});
    EXPECT_FALSE(dailyRewardClaimable(container().read(dailyRewardAvailableProvider)->state()));
    EXPECT_TRUE(service().requests(QStringLiteral("GET"), QStringLiteral("/api/user/daily-reward/status")).isEmpty());
}

}  // namespace
}  // namespace verdane::test
