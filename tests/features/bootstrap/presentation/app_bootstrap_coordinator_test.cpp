/*
 * Runs the coordinator through whole start-ups and resumes, judging it by the dialog on screen and
 * by the requests the test service counted. Each mount stands for a new run of the app, while the
 * container and its storage live on between mounts in a test. Time moves only through resumeAfter,
 * which advances the clock and reports the app as active, so intervals of hours are tested at
 * once. The service state and update channel have to be set before the mount or resume that should
 * see them.
 */
#include "core/storage/storage_service.h"
#include "features/bootstrap/application/bootstrap_providers.h"
#include "tests/features/bootstrap/presentation/bootstrap_coordinator_fixture.h"

#include <QKeyEvent>
#include <QLabel>

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::await;

const Json kAnnouncement{{"announcementId", "n1"}, {"title", "Maintenance"}, {"content", "Tonight"}, {"status", "PUBLISHED"}};

class BootstrapTest : public test::BootstrapCoordinatorTest {};

// The steps add up to the exact edge: 2900 ms is too early, and 100 ms more makes 3000 and sends
// the second request. That also shows that the refused resume did not restart the interval. From
// the second check, 2999 ms is again too early.
TEST_F(BootstrapTest, ResumesWithinThreeSecondsOfTheLastCheckSendNoRequest) {
    mount();
    EXPECT_EQ(bootstrapRequests(), 1) << "the first frame checks";
    resumeAfter(2900);
    EXPECT_EQ(bootstrapRequests(), 1);
    resumeAfter(100);
    EXPECT_EQ(bootstrapRequests(), 2);
    resumeAfter(2999);
    EXPECT_EQ(bootstrapRequests(), 2);
}

// The fixture starts on the "development" channel, and this test leaves it there. The policy does
// demand build 9 from build 1, so only the channel keeps the prompt away.
TEST_F(BootstrapTest, AForcedUpdateOnABuildWithoutWebsiteUpdatesShowsNothing) {
    setBootstrap({{"versionPolicy", {{"forceUpdate", true}, {"minimumBuildNumber", 9}, {"latestBuildNumber", 9}}}});
    mount();
    EXPECT_EQ(shownDialog(), QString());
    EXPECT_FALSE(coordinator_->forceUpdateRequired());
    EXPECT_EQ(manifestRequests(), 0);
}

TEST_F(BootstrapTest, AForcedUpdateStaysInFrontAndStopsTheWebsiteCheck) {
    useChannel(QStringLiteral("website"));
    setBootstrap({{"versionPolicy",
                   {{"forceUpdate", true}, {"minimumBuildNumber", 9}, {"minimumVersion", "1.9.0"}, {"updateUrl", "::"}}}});
    mount();
    ASSERT_EQ(shownDialog(), QStringLiteral("app-update-dialog"));
    AppDialogRoute* route = test::shownRoute();
    // A forced prompt has no button for putting it off, and the Escape key below must not offer
    // another way out.
    EXPECT_EQ(route->findChild<QPushButton*>(QStringLiteral("app-update-dialog-later")), nullptr);
    EXPECT_EQ(route->findChild<QLabel*>(QStringLiteral("app-update-dialog-versions"))->text(),
              QStringLiteral("Current 1.0.0 (build 1)\nTarget 1.9.0 (build 9)"));
    EXPECT_TRUE(coordinator_->forceUpdateRequired());
    EXPECT_TRUE(coordinator_->dialogShowing());

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(route, &escape);
    // Spins for the full 50 ms, as the condition stays false. A route that had begun to close
    // would have time to do so before the next check.
    test::spinUntil([] { return false; }, 50);
    EXPECT_EQ(test::shownRoute(), route) << "going back closed a forced prompt";

    // "Update now" opens the update page whatever the address says; the prompt is back once it closes.
    route->findChild<QPushButton*>(QStringLiteral("app-update-dialog-update"))->click();
    EXPECT_TRUE(test::spinUntil([route] { return route->isVisible() && !route->closing(); }));
    // Ten seconds is well past the three-second interval, so it is the open prompt that holds the
    // check back.
    resumeAfter(10'000);
    EXPECT_EQ(bootstrapRequests(), 1) << "a check started while a prompt is open";
    EXPECT_EQ(manifestRequests(), 0);
}

TEST_F(BootstrapTest, AnAnnouncementComesFirstAndTheOptionalUpdateAtTheNextCheckOnlyOnce) {
    useChannel(QStringLiteral("website"));
    // The website holds nothing newer than this build.
    service().control("POST", QStringLiteral("/__control/updates/manifest"),
                      json::dump(Json{{"artifacts", Json::array({test::windowsRelease(1000, 1, "1.0.0")})}}).toUtf8());
    setBootstrap({{"announcement", kAnnouncement}, {"versionPolicy", {{"latestBuildNumber", 5}, {"latestVersion", "1.5.0"}}}});
    app();
    signIn(QStringLiteral("u1"));
    goTo("/verdane");
    mount();
    ASSERT_EQ(shownDialog(), QStringLiteral("app-announcement-dialog"));
    press("app-announcement-later");
    EXPECT_EQ(shownDialog(), QString());

    resumeAfter(3000);
    ASSERT_EQ(shownDialog(), QStringLiteral("app-update-dialog")) << "the announcement was shown again in this run";
    press("app-update-dialog-later");
    // The offered build is remembered, and this is what keeps the next check from prompting for 5
    // again.
    EXPECT_EQ(coordinator_->lastPromptedBuild(), 5);

    resumeAfter(3000);
    EXPECT_EQ(shownDialog(), QString()) << "the same build was offered twice";
    // One request from the mount and one from each of the two resumes.
    EXPECT_EQ(bootstrapRequests(), 3);
    EXPECT_EQ(manifestRequests(), 1) << "the website check runs once in six hours";
}

// The announcement arrives with the first check but is held until both conditions are met: a
// signed-in user and the home route. The change of route alone then brings it up, with no resume
// and no second request.
TEST_F(BootstrapTest, AnAnnouncementWaitsForASignedInUserOnTheHomePageAndDismissedStaysHidden) {
    setBootstrap({{"announcement", kAnnouncement}});
    mount();
    EXPECT_EQ(shownDialog(), QString()) << "shown to a signed-out user";
    signIn(QStringLiteral("u1"));
    goTo("/goals");
    test::spinUntil([] { return false; }, 50);
    EXPECT_EQ(shownDialog(), QString()) << "shown outside the home page";
    goTo("/verdane");
    ASSERT_TRUE(test::spinUntil([this] { return !shownDialog().isEmpty(); }));
    EXPECT_EQ(shownDialog(), QStringLiteral("app-announcement-dialog"));
    EXPECT_EQ(bootstrapRequests(), 1) << "the kept announcement is shown without asking again";
    press("app-announcement-dismiss");
    auto storage = app().read(storageServiceProvider);
    EXPECT_EQ(await(storage->get<QString>(QString::fromLatin1(kDismissedAnnouncementKey))), QStringLiteral("n1"));

    // A new coordinator over the same storage finds n1 stored as dismissed. The dismissal goes by
    // id, so the same text under n2 is shown.
    mount();
    EXPECT_EQ(shownDialog(), QString()) << "a dismissed announcement came back in a new run";
    Json other = kAnnouncement;
    other["announcementId"] = "n2";
    setBootstrap({{"announcement", other}});
    mount();
    EXPECT_EQ(shownDialog(), QStringLiteral("app-announcement-dialog"));
    press("app-announcement-later");
}

TEST_F(BootstrapTest, TheWebsiteManifestIsReadAtMostEverySixHoursAndItsBuildOfferedOnce) {
    useChannel(QStringLiteral("website"));
    service().control("POST", QStringLiteral("/__control/updates/manifest"),
                      json::dump(Json{{"artifacts", Json::array({test::windowsRelease(1000, 2, "1.0.1")})}}).toUtf8());
    mount();
    ASSERT_EQ(shownDialog(), QStringLiteral("app-update-dialog"));
    EXPECT_EQ(test::shownRoute()->findChild<QLabel*>(QStringLiteral("app-update-dialog-versions"))->text(),
              QStringLiteral("Current 1.0.0 (build 1)\nTarget 1.0.1 (build 2)"));
    press("app-update-dialog-later");
    EXPECT_EQ(manifestRequests(), 1);

    resumeAfter(3000);
    EXPECT_EQ(manifestRequests(), 1);
    // Together with the 3000 ms before it, this reaches three seconds short of six hours
    // (21,597,000 of 21,600,000 ms). The bootstrap check runs again, but the manifest is left
    // alone until the next resume lands on the limit.
    resumeAfter(6LL * 3600 * 1000 - 6000);
    EXPECT_EQ(bootstrapRequests(), 3);
    EXPECT_EQ(manifestRequests(), 1);
    resumeAfter(3000);
    EXPECT_EQ(manifestRequests(), 2);
    EXPECT_EQ(shownDialog(), QString()) << "the same build was offered again";
}

}  // namespace
}  // namespace verdane
