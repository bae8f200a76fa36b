/*
 * Exercises the profile controller and the membership display against a service whose stored
 * profile and answers the tests change as they go. Opening the app again stands for a restart: the
 * cache survives it, while the controller begins anew and reads silently. Most checks wait for a
 * state first and then compare request counts, since the avatar URL and the profile arrive at
 * different times. Clock and timers are moved by hand, so expiry is tested without real waiting.
 */
#include "core/storage/preferences_store.h"
#include "core/storage/storage_providers.h"
#include "core/storage/storage_service.h"
#include "features/profile/application/membership_display_controller.h"
#include "tests/features/profile/profile_service_fixture.h"

#include <QTemporaryDir>
#include <QImage>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

class ProfileControllerTest : public ProfileServiceTest {
protected:
    qsizetype requestCount(const QString& method, const QString& path) const {
        return service().requests(method, path).size();
    }
    // Waits until the controller's silent read has applied the service's profile.
    void waitForProfile(const std::function<bool(const ProfileState&)>& ready) {
        ASSERT_TRUE(spinUntil([&] { return ready(profileController()->state()); }));
    }
    // Registers an object under the name and returns that same name, so the call can stand inside
    // the profile data being seeded. An avatar that the service doesn't know would have no URL to
    // give.
    QString storedAvatar(const QString& name) {
        // Reads the current files and adds to them, so a picture registered earlier in the test
        // stays available beside the new one.
        Json files = service().state(QStringLiteral("files"));
        if (!files.is_object()) {
            files = Json::object();
        }
        files["objects"][name.toStdString()] = Json{{"bucket", "avatars"},
                                                   {"fileName", "a.png"},
                                                   {"contentType", "image/png"},
                                                   {"base64", ""}};
        service().setState(QStringLiteral("files"), files);
        return name;
    }
};

TEST_F(ProfileControllerTest, FirstStartShowsNothingUntilTheSilentReadAndNeverLoads) {
    openProfileApp();
    const std::shared_ptr<ProfileController> controller = profileController();
    bool sawLoading = false;
    // The listener is attached before the silent read is waited for. The flag keeps its value once
    // set, so a loading state that lasted only a moment is still noticed.
    controller->listen(controller.get(), [&](const ProfileState& state) { sawLoading = sawLoading || state.isLoading; });
    EXPECT_FALSE(controller->state().userProfile);
    waitForProfile([](const ProfileState& s) { return s.userProfile.has_value(); });
    EXPECT_EQ(controller->state().userProfile->username, QStringLiteral("Ann"));
    EXPECT_FALSE(sawLoading);
    // The provider for other parts of the app has to give the same profile as the controller's own
    // state.
    EXPECT_EQ(*container().read(currentUserProfileProvider), controller->state().userProfile);
}

TEST_F(ProfileControllerTest, TheCachedAvatarIsShownAndNotAskedForAgain) {
    seedProfile(QStringLiteral("u1"), {{"avatarName", storedAvatar(QStringLiteral("avatars/a.png")).toStdString()}});
    openProfileApp();
    waitForProfile([](const ProfileState& s) { return s.avatarUrl.has_value(); });
    // The URL appears in the state before it is sure to be in the cache. Waiting for the timestamp
    // entry makes certain that the restart below has something to find.
    ASSERT_TRUE(spinUntil([&] {
        return container().read(sharedPreferencesProvider)->containsKey(QStringLiteral("user_u1_cached_avatar_url_timestamp"));
    })) << "the URL is kept";
    const qsizetype urlReads = requestCount(QStringLiteral("GET"), QStringLiteral("/api/files/url"));
    EXPECT_EQ(urlReads, 1);

    openProfileApp();
    EXPECT_TRUE(spinUntil([&] { return profileController()->state().avatarUrl.has_value(); }));
    const qsizetype infoReads = requestCount(QStringLiteral("GET"), QStringLiteral("/api/user/info"));
    ASSERT_TRUE(spinUntil(
        [&] { return requestCount(QStringLiteral("GET"), QStringLiteral("/api/user/info")) >= infoReads; }));
    // Reads the profile again with an unchanged avatar name. Comparing with the count from before
    // the restart covers both the restart and this refresh.
    await(profileController()->refreshFromSignal());
    EXPECT_EQ(requestCount(QStringLiteral("GET"), QStringLiteral("/api/files/url")), urlReads)
        << "the same avatar name asks for no URL";

    // An expired cached URL is dropped at start and read again after the silent refresh.
    profileNow = profileNow.addDays(7);
    openProfileApp();
    waitForProfile([](const ProfileState& s) { return s.avatarUrl.has_value(); });
    // Exactly one more request: the expired URL is fetched anew, but not once for the start and
    // again for the refresh.
    EXPECT_EQ(requestCount(QStringLiteral("GET"), QStringLiteral("/api/files/url")), urlReads + 1);
}

TEST_F(ProfileControllerTest, ANewAvatarNameReplacesTheShownUrl) {
    seedProfile(QStringLiteral("u1"), {{"avatarName", storedAvatar(QStringLiteral("avatars/a.png")).toStdString()}});
    openProfileApp();
    waitForProfile([](const ProfileState& s) { return s.avatarUrl && s.avatarUrl->contains(QStringLiteral("a.png")); });
    seedProfile(QStringLiteral("u1"), {{"avatarName", storedAvatar(QStringLiteral("avatars/b.png")).toStdString()}});
    // Waits for the profile but not for the new URL, which is why the old picture can still be
    // checked on the next line and the new one needs a wait of its own.
    await(profileController()->refreshFromSignal());
    EXPECT_TRUE(profileController()->state().avatarUrl->contains(QStringLiteral("a.png")))
        << "the old URL stays until the new one arrives";
    waitForProfile([](const ProfileState& s) { return s.avatarUrl && s.avatarUrl->contains(QStringLiteral("b.png")); });

    // A profile without an avatar drops the URL and its cache.
    seedProfile(QStringLiteral("u1"), {{"avatarName", ""}});
    await(profileController()->refreshFromSignal());
    // Needs no wait, unlike the change of picture: there is nothing to fetch, so the URL is gone
    // when the refresh returns.
    EXPECT_FALSE(profileController()->state().avatarUrl);
    const std::shared_ptr<StorageService> storage = container().read(storageServiceProvider);
    // If the stored URL stayed behind, the next start could show a picture that the profile no
    // longer has.
    EXPECT_FALSE(await(storage->get<QString>(QStringLiteral("user_u1_cached_avatar_url"))));
}

TEST_F(ProfileControllerTest, UpdatesReportThroughTheState) {
    openProfileApp();
    const std::shared_ptr<ProfileController> controller = profileController();
    waitForProfile([](const ProfileState& s) { return s.userProfile.has_value(); });

    await(controller->updateProfile({.location = QStringLiteral("Hangzhou")}));
    EXPECT_EQ(controller->state().successMessage, profileOutcome::profileUpdated);
    EXPECT_EQ(controller->state().userProfile->location, QStringLiteral("Hangzhou"));
    EXPECT_FALSE(controller->state().isLoading);

    // The state still holds the message of the update before. This checks that a silent update
    // clears it as well as adding none of its own.
    await(controller->updateProfile({.occupation = QStringLiteral("x"), .showSuccessMessage = false}));
    EXPECT_FALSE(controller->state().successMessage);

    // Taken just before the refused update, so the comparison below counts only requests caused by
    // the failure.
    const qsizetype reads = requestCount(QStringLiteral("GET"), QStringLiteral("/api/user/info"));
    service().script({.method = QStringLiteral("POST"),
                      .path = QStringLiteral("/api/user/updateProfile"),
                      .times = 1,
                      .envelope = Envelope{.code = 400, .message = "昵称不可用"}});
    await(controller->updateProfile({.username = QStringLiteral("taken")}));
    ASSERT_TRUE(controller->state().failure);
    // The text of the service reaches the state unchanged, wrapped in a server failure.
    EXPECT_EQ(*controller->state().failure, Failure(ServerFailure{.message = QStringLiteral("昵称不可用")}));
    EXPECT_EQ(requestCount(QStringLiteral("GET"), QStringLiteral("/api/user/info")), reads) << "no reload";
    controller->clearError();

    await(controller->updateBio(QStringLiteral("hello")));
    EXPECT_EQ(controller->state().successMessage, profileOutcome::bioUpdated);
    EXPECT_EQ(controller->state().userProfile->bio, QStringLiteral("hello"));

    // A copy of the whole state, so the comparison after the cancelled pick covers messages and
    // flags as well as the profile.
    const ProfileState before = controller->state();
    // One pick that returns an empty list stands for a picker closed without a choice.
    imagePicker().picks = {QStringList{}};
    await(controller->pickAndUploadAvatar());
    EXPECT_EQ(controller->state(), before) << "a cancelled pick changes nothing";

    QTemporaryDir folder;
    const QString picture = folder.filePath(QStringLiteral("me.png"));
    // A small but real PNG is written, so the upload has an existing file to read. The image is
    // filled because a new QImage has undefined pixels.
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    imagePicker().picks = {QStringList{picture}};
    await(controller->pickAndUploadAvatar());
    EXPECT_EQ(controller->state().successMessage, profileOutcome::avatarUploaded);
    EXPECT_FALSE(controller->state().isUploading);
    EXPECT_TRUE(controller->state().userProfile->avatarName.has_value());
}

TEST_F(ProfileControllerTest, RewardProfileClearsOutcomesAndADisposedControllerAppliesNothing) {
    openProfileApp();
    const std::shared_ptr<ProfileController> controller = profileController();
    waitForProfile([](const ProfileState& s) { return s.userProfile.has_value(); });
    // A single refused update puts a failure into the state, so there is an outcome for the reward
    // to clear.
    service().script({.method = QStringLiteral("POST"),
                      .path = QStringLiteral("/api/user/updateBio"),
                      .times = 1,
                      .envelope = Envelope{.code = 500, .message = "bad"}});
    await(controller->updateBio(QStringLiteral("x")));
    ASSERT_TRUE(controller->state().failure);
    // Copied from the shown profile, so it has the same owner and differs in the balance alone.
    UserProfile rewarded = *controller->state().userProfile;
    rewarded.balance = 5;
    await(controller->applyDailyRewardProfile(rewarded));
    EXPECT_FALSE(controller->state().failure);
    EXPECT_EQ(controller->state().userProfile->balance, 5.0);

    // The refresh is under way when the provider is invalidated. The local pointer keeps the old
    // controller alive, so the task can run to its end on an object that is no longer in use.
    auto refreshing = startTask(controller->refreshFromSignal());
    container().invalidate(profileControllerProvider);
    finish(refreshing);
    // The optional has to hold false: the task did finish, and it reports that nothing was
    // applied. An empty optional would mean that it never ended.
    EXPECT_EQ(refreshing.value(), std::optional<bool>(false));
}

TEST_F(ProfileControllerTest, AnotherUserGetsAnotherControllerAndCache) {
    openProfileApp();
    waitForProfile([](const ProfileState& s) { return s.userProfile.has_value(); });
    signIn(QStringLiteral("u2"));
    // Fetched after the sign-in, so this is the controller of the new user. It has to start empty,
    // even though a profile was loaded for the user before.
    const std::shared_ptr<ProfileController> bob = profileController();
    EXPECT_FALSE(bob->state().userProfile) << "Ann's cached profile is not Bob's";
    waitForProfile([](const ProfileState& s) { return s.userProfile.has_value(); });
    EXPECT_EQ(bob->state().userProfile->userId, QStringLiteral("u2"));
}

TEST_F(ProfileControllerTest, TheMembershipDisplayRefreshesOnceAtExpiry) {
    // The membership ends 3600 seconds after the test clock, which is exactly the hour that the
    // clock and the timers are moved by below.
    seedProfile(QStringLiteral("u1"), {{"vipLevel", 2}, {"vipExpireTime", profileNow.addSecs(3600).toMSecsSinceEpoch()}});
    openProfileApp();
    waitForProfile([](const ProfileState& s) { return s.userProfile.has_value(); });
    const std::shared_ptr<MembershipDisplayController> display = container().read(membershipDisplayProvider);
    ProviderSubscription keep = container().listen(membershipDisplayProvider, [] {});
    display->didChangeAppLifecycleState(Qt::ApplicationActive);
    EXPECT_EQ(display->state().vipLevel, 2);
    // A single hour is left, and a remainder below one day still shows as 1 and not as 0.
    EXPECT_EQ(display->state().daysLeft, 1);
    ASSERT_TRUE(display->expiryTimerActive());

    const qsizetype reads = requestCount(QStringLiteral("GET"), QStringLiteral("/api/user/info"));
    // The clock and the timers are separate, and the clock goes first. If the timer fired before
    // the clock had moved, the membership would still look valid.
    profileNow = profileNow.addSecs(3600);
    profileTimers().advance(std::chrono::hours(1));
    // The display turns to free as soon as the timer fires, without waiting for the answer of the
    // service.
    EXPECT_EQ(display->state(), MembershipStatus::free());
    ASSERT_TRUE(spinUntil(
        [&] { return requestCount(QStringLiteral("GET"), QStringLiteral("/api/user/info")) == reads + 1; }));
    // The service still returns the same expired membership, so its answer must not bring the old
    // level back.
    ASSERT_TRUE(spinUntil([&] { return display->state() == MembershipStatus::free(); }));
    ASSERT_TRUE(spinUntil([&] { return !display->refreshing(); }));
    // Gives a surplus request the chance to be sent before the count is compared again.
    runPendingEvents();
    EXPECT_EQ(requestCount(QStringLiteral("GET"), QStringLiteral("/api/user/info")), reads + 1)
        << "the same expired membership is not asked for again";

    // Coming back from the background allows one more read, even though the expired membership was
    // already asked about once.
    display->didChangeAppLifecycleState(Qt::ApplicationSuspended);
    display->didChangeAppLifecycleState(Qt::ApplicationActive);
    ASSERT_TRUE(spinUntil(
        [&] { return requestCount(QStringLiteral("GET"), QStringLiteral("/api/user/info")) == reads + 2; }));
}

}  // namespace
}  // namespace verdane::test
