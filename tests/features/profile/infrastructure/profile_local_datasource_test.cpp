/*
 * Checks the per-user cache of the profile and the avatar address, with time under the test's
 * control. The fixture opens the app and takes its storage, and each test then builds datasources
 * on that storage with a clock it can move. Entries are written through the datasource or straight
 * into storage, then read back to see whether they are returned, cleared or reported as a
 * CacheException.
 */
#include "core/error/app_exceptions.h"
#include "core/network/api/api_client.h"
#include "core/network/api/api_client_providers.h"
#include "core/storage/storage_providers.h"
#include "core/storage/storage_service.h"
#include "features/profile/infrastructure/profile_local_datasource_impl.h"
#include "tests/features/profile/profile_service_fixture.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

class ProfileLocalDatasourceTest : public ProfileServiceTest {
protected:
    void SetUp() override {
        ProfileServiceTest::SetUp();
        openProfileApp();
        storage = container().read(storageServiceProvider);
    }
    // The time callback reads `clock` through `this` at each call, so moving the clock also
    // affects datasources already built. They must not outlive the fixture.
    ProfileLocalDatasourceImpl cacheOf(const QString& userId) {
        return ProfileLocalDatasourceImpl(storage, userId, MediaUrlPolicy(container().read(apiClientProvider)->config()),
                                          [this] { return clock; });
    }
    // `query` is appended as it stands and has to bring its own question mark.
    QString mediaUrl(const QString& query = {}) const {
        return service().url(QStringLiteral("/media/avatars/a.png")) + query;
    }

    std::shared_ptr<StorageService> storage;
    // A whole second, so the signing time, which is formatted without milliseconds, equals the
    // clock exactly.
    QDateTime clock = QDateTime::fromMSecsSinceEpoch(1'765'000'000'000);
};

TEST_F(ProfileLocalDatasourceTest, AvatarUrlIsUsedOnlyWhileThePolicyAllows) {
    // The format below ends in a literal Z, so the time has to be UTC before it is formatted.
    const QDateTime signedAt = clock.toUTC();
    // This arg() fills %1 and leaves %2 open; each signed case fills in its own lifetime.
    const QString signature = QStringLiteral("?X-Amz-Date=%1&X-Amz-Expires=%2")
                                  .arg(signedAt.toString(QStringLiteral("yyyyMMddTHHmmssZ")));
    struct Case {
        const char* name;
        QString url;
        qint64 laterSeconds;
        bool usable;
    };
    // A 1000 s signature keeps a margin of a tenth, 100 s, so 899 s is still usable and 901 s is
    // not. By that rule a 30-day signature would last 27 days, so the refusal after 7 days comes
    // from the age of the entry itself.
    const std::vector<Case> cases{
        {"fresh unsigned", mediaUrl(), 60, true},
        {"stored 7 days ago with a 30-day signature", mediaUrl(signature.arg(30 * 86400)), 7 * 86400, false},
        {"inside the last tenth of a 1000 s signature", mediaUrl(signature.arg(1000)), 901, false},
        {"before the margin", mediaUrl(signature.arg(1000)), 899, true},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        ProfileLocalDatasourceImpl cache = cacheOf(QStringLiteral("u1"));
        await(cache.cacheAvatarUrl(each.url));
        clock = clock.addSecs(each.laterSeconds);
        const std::optional<QString> read = await(cache.getCachedAvatarUrl());
        EXPECT_EQ(read.has_value(), each.usable);
        if (!each.usable) {
            // A refused read must also delete both halves of the entry, the address and its
            // timestamp.
            EXPECT_FALSE(await(storage->get<QString>(cache.avatarUrlKey())));
            EXPECT_FALSE(await(storage->get<qint64>(cache.avatarUrlTimestampKey())));
        }
        // The signing time was taken once before the loop, so the clock has to return to it for
        // the next case.
        clock = clock.addSecs(-each.laterSeconds);
    }
}

TEST_F(ProfileLocalDatasourceTest, HalfAnAvatarEntryIsCleared) {
    ProfileLocalDatasourceImpl cache = cacheOf(QStringLiteral("u1"));
    // Stores the address without its timestamp; its age cannot be known, so the read finds nothing
    // and removes it.
    await(storage->set(cache.avatarUrlKey(), mediaUrl()));
    EXPECT_FALSE(await(cache.getCachedAvatarUrl()));
    EXPECT_FALSE(await(storage->get<QString>(cache.avatarUrlKey())));
    try {
        await(cache.cacheAvatarUrl(QStringLiteral("https://elsewhere.example/a.png")));
        ADD_FAILURE();
    } catch (const CacheException& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Failed to cache avatar URL: ")));
    }
}

TEST_F(ProfileLocalDatasourceTest, ProfilesAreKeptPerUser) {
    ProfileLocalDatasourceImpl ann = cacheOf(QStringLiteral("u1"));
    ProfileLocalDatasourceImpl bob = cacheOf(QStringLiteral("u2"));
    const UserProfile profile = UserProfile::fromJson({{"userId", "u1"}, {"phoneNumber", "1"}, {"bio", "hi"}});
    await(ann.cacheProfile(profile));
    EXPECT_EQ(ann.profileKey(), QStringLiteral("user_u1_cached_user_profile"));
    EXPECT_EQ(await(ann.getCachedProfile()), profile);
    EXPECT_FALSE(await(bob.getCachedProfile()));
    // Valid JSON but not an object: a damaged entry must raise an error, unlike the absent one
    // above, which reads as empty.
    await(storage->set(bob.profileKey(), QStringLiteral("[]")));
    try {
        await(bob.getCachedProfile());
        ADD_FAILURE();
    } catch (const CacheException& error) {
        EXPECT_TRUE(error.message().startsWith(QStringLiteral("Failed to get cached profile: ")));
    }
}

}  // namespace
}  // namespace verdane::test
