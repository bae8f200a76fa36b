/*
 * Saves and restores scroll offsets through a real preferences store opened for each test, and
 * checks which key each kind of user ends up under. A save returns before its value is stored, so
 * the test waits for the value under the expected key before it restores.
 */
#include "core/utils/page_scroll_memory.h"

#include "core/di/provider.h"
#include "core/storage/preferences_store.h"
#include "core/storage/storage_providers.h"
#include "tests/support/async.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::await;

class PageScrollMemoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("VERDANE_HOME", home_.path().toUtf8());
        prefs_ = await(PreferencesStore::open());
    }
    void TearDown() override {
        // A save is fire and forget: its write holds the store until it has landed, which must be
        // before the application goes.
        EXPECT_TRUE(test::spinUntil([&] { return prefs_.use_count() == 1; })) << "a write never landed";
        prefs_.reset();
        qunsetenv("VERDANE_HOME");
    }
    QTemporaryDir home_;
    std::shared_ptr<PreferencesStore> prefs_;
};

TEST_F(PageScrollMemoryTest, EachSignedInUserKeepsOwnOffsetAndNobodySignedInSharesOne) {
    // Local to the test, so whatever hold it has on the store ends before TearDown() waits for a
    // single holder.
    ProviderContainer container({sharedPreferencesProvider.overrideWithValue(prefs_)});
    PageScrollMemory goals(container, QStringLiteral("goals"));
    struct Case {
        const char* name;
        std::optional<QString> user;
        const char* storedUnder;
    };
    const Case cases[] = {
        {"a signed-in user", QStringLiteral("42"), "scroll_position_user_42_goals"},
        {"the guest", QStringLiteral("guest"), "scroll_position_goals"},
        {"an empty id", QString(), "scroll_position_goals"},
        {"no id", std::nullopt, "scroll_position_goals"},
    };
    double offset = 10;
    for (const Case& c : cases) {
        // The cases save 11, 12, 13 and 14. Three of them share a key, and a new number each time
        // keeps an earlier value from passing for the current one.
        goals.save(c.user, ++offset);
        ASSERT_TRUE(test::spinUntil([&] { return prefs_->getDouble(QLatin1String(c.storedUnder)) == offset; }))
            << c.name;
        EXPECT_EQ(await(goals.restore(c.user)), offset) << c.name;
    }
    // The shared key has been written three times since, yet the user's 11 must still be there.
    EXPECT_EQ(await(goals.restore(QStringLiteral("42"))), 11.0) << "the shared offset is not the user's";
    EXPECT_EQ(await(PageScrollMemory(container, QStringLiteral("verdane")).restore(QStringLiteral("42"))), std::nullopt)
        << "another page";
}

}  // namespace
}  // namespace verdane
