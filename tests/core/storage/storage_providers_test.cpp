/*
 * Checks how the storage providers are wired together, from the preferences that the program must
 * supply at start to the services built on them. Each test makes its own ProviderContainer,
 * usually overriding sharedPreferencesProvider with a store opened under a temporary home, then
 * reads a provider and compares its effects with that store.
 */
#include "core/storage/storage_providers.h"

#include "core/error/platform_errors.h"
#include "core/storage/preferences_store.h"
#include "core/storage/protected_storage_service.h"
#include "core/utils/scroll_position_service.h"
#include "tests/support/async.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::await;

class StorageProvidersTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("VERDANE_HOME", home_.path().toUtf8());
        prefs_ = await(PreferencesStore::open());
    }
    void TearDown() override { qunsetenv("VERDANE_HOME"); }
    QTemporaryDir home_;
    std::shared_ptr<PreferencesStore> prefs_;
};

TEST_F(StorageProvidersTest, PreferencesWithoutAStartValueFailWithTheMainMessage) {
    ProviderContainer container;
    try {
        container.read(sharedPreferencesProvider);
        ADD_FAILURE() << "read without a start value";
    } catch (const UnimplementedError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("SharedPreferences must be overridden in main()"));
    }
    // The storage service is built from the preferences, so the same error comes through when they
    // were not supplied.
    EXPECT_THROW(container.read(storageServiceProvider), UnimplementedError);
}

TEST_F(StorageProvidersTest, OneProtectedStorageServiceServesEveryReader) {
    ProviderContainer container({sharedPreferencesProvider.overrideWithValue(prefs_)});
    auto first = container.read(storageServiceProvider);
    // Compares pointers: both reads must return the same object, as two services would each keep
    // their own memory of the protected keys.
    EXPECT_EQ(first, container.read(storageServiceProvider));
    EXPECT_NE(std::dynamic_pointer_cast<ProtectedStorageService>(first), nullptr);
    // Building the service must not create its folder; that is left to the first use of a
    // protected key.
    EXPECT_FALSE(
        QDir(QDir(home_.path()).filePath(QStringLiteral("support/protected_storage"))).exists());  // no I/O yet

    await(first->set(QStringLiteral("language_code"), QStringLiteral("en")));
    EXPECT_EQ(prefs_->getString(QStringLiteral("language_code")), QStringLiteral("en"));
    await(first->set(QStringLiteral("access_token"), QStringLiteral("t")));
    EXPECT_FALSE(prefs_->containsKey(QStringLiteral("access_token")));
}

TEST_F(StorageProvidersTest, ScrollPositionsAreKeptPerSignedInUser) {
    ProviderContainer container({sharedPreferencesProvider.overrideWithValue(prefs_)});
    auto positions = container.read(scrollPositionServiceProvider);
    await(positions->saveScrollPosition(QStringLiteral("goals"), QStringLiteral("42"), 120.5));
    // The id "guest" is stored under the key without a user part, the same one used when no user
    // is given, so the read without a user below returns 7.0.
    await(positions->saveScrollPosition(QStringLiteral("goals"), QStringLiteral("guest"), 7.0));
    EXPECT_EQ(prefs_->getDouble(QStringLiteral("scroll_position_user_42_goals")), 120.5);
    EXPECT_EQ(prefs_->getDouble(QStringLiteral("scroll_position_goals")), 7.0);
    EXPECT_EQ(await(positions->getScrollPosition(QStringLiteral("goals"))), 7.0);
    EXPECT_EQ(await(positions->getScrollPosition(QStringLiteral("goals"), QStringLiteral("42"))), 120.5);
    EXPECT_EQ(await(positions->getScrollPosition(QStringLiteral("verdane"), QStringLiteral("42"))), std::nullopt);
}

TEST_F(StorageProvidersTest, ScrollPositionFailuresAreSwallowed) {
    ProviderContainer container({sharedPreferencesProvider.overrideWithValue(prefs_)});
    auto positions = container.read(scrollPositionServiceProvider);
    // Text under a key that is read as a number makes the lookup fail, and the caller sees no
    // position instead of an exception.
    await(prefs_->setString(QStringLiteral("scroll_position_verdane"), QStringLiteral("not a number")));
    EXPECT_EQ(await(positions->getScrollPosition(QStringLiteral("verdane"))), std::nullopt);

    // Needs shared_preferences.json to be a folder, but the setString above has already been saved
    // to a file of that name, so nothing can be stored here.
    auto blocked =
        await(PreferencesStore::open(QDir(home_.path()).filePath(QStringLiteral("support/shared_preferences.json/x"))));
    ProviderContainer failing({sharedPreferencesProvider.overrideWithValue(blocked)});
    // The check is that this await returns at all: an exception would fail the test.
    await(failing.read(scrollPositionServiceProvider)->saveScrollPosition(QStringLiteral("goals"), std::nullopt, 3.0));
    EXPECT_FALSE(QFileInfo(QDir(home_.path()).filePath(QStringLiteral("support/shared_preferences.json"))).isDir());
}

}  // namespace
}  // namespace verdane
