// The plugin entries of the container: the registry of this release, what
// counts as enabled, the saving marks, and that the switches belong to the
// signed-in account.
#include "features/plugins/application/plugin_providers.h"
#include "features/practice/domain/practice_type.h"
#include "plugins/plugin_overrides.h"
#include "tests/support/signed_in_service.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Checks the fixed plugin list against a table, then reads the plugin providers through a
// container while accounts sign in and switch plugins. The enabled list is the registry filtered
// by the switches of the current account's controller, so signing in as someone else replaces the
// controller and with it the list. Comparing ids as lists makes the order count as well as the
// contents.
QStringList idsOf(const AppPluginList& plugins) {
    QStringList ids;
    for (const auto& plugin : plugins) {
        ids << plugin->id();
    }
    return ids;
}

TEST(PluginRegistryTest, TheSixPluginsInTheirFixedOrder) {
    struct Row {
        const char* id;
        const char* name;
        const char* version;
        bool enabled;
    };
    // The last column is the plugin's built-in default, not a user's switch. A new user's loaded
    // map starts from the same values.
    const Row rows[] = {
        {"single_action_analysis", "vudo家", "1.0.0", true}, {"daily_summary", "zavo", "1.0.0", true},
        {"action_record_draft", "行为记录助手", "1.0.0", true}, {"six_times_book", "ziz", "1.4.3", false},
        {"custom_practice", "ziz", "1.4.3", false},          {"read_aloud", "语音朗读", "1.0.0", false},
    };
    const AppPluginList registry = appPluginRegistry();
    // Has to stop the test on a mismatch, because the loop runs over the registry and would read
    // past the end of rows if there were more plugins.
    ASSERT_EQ(registry.size(), std::size(rows));
    for (size_t i = 0; i < registry.size(); ++i) {
        SCOPED_TRACE(rows[i].id);
        EXPECT_EQ(registry[i]->id(), QString::fromLatin1(rows[i].id));
        // Some names hold Chinese characters, so they are read as UTF-8; the ids and versions are
        // plain ASCII.
        EXPECT_EQ(registry[i]->name(), QString::fromUtf8(rows[i].name));
        EXPECT_EQ(registry[i]->version(), QString::fromLatin1(rows[i].version));
        EXPECT_EQ(registry[i]->isEnabled(), rows[i].enabled);
        EXPECT_TRUE(registry[i]->routes().empty());
    }
    // The practice variants carry the wire texts of their practice types.
    EXPECT_EQ(practiceTypeOfPlugin(registry[3]->id()), PracticeType::standard);
    EXPECT_EQ(practiceTypeOfPlugin(registry[4]->id()), PracticeType::custom);
    // An ordinary plugin has no practice type, and the answer is empty and not a default type.
    EXPECT_EQ(practiceTypeOfPlugin(QStringLiteral("read_aloud")), std::nullopt);
}

class PluginProvidersTest : public SignedInServiceTest {
protected:
    // The plugin entries are only in the container through these overrides, so both tests open it
    // here before signing in.
    ProviderContainer& open() { return container(pluginOverrides()); }
};

TEST_F(PluginProvidersTest, EnabledPluginsFollowTheSwitchesOfTheSignedInAccount) {
    ProviderContainer& c = open();
    signIn(QStringLiteral("u1"));
    // Read after signing in, since the controller belongs to the account that is current at that
    // moment.
    const auto first = c.read(pluginControllerProvider);
    ASSERT_TRUE(spinUntil([&] { return first->state().size() == 6; }));
    EXPECT_EQ(idsOf(*c.read(enabledPluginsProvider)),
              (QStringList{"single_action_analysis", "daily_summary", "action_record_draft"}));
    EXPECT_TRUE(await(first->togglePlugin(QStringLiteral("read_aloud"), true)));
    EXPECT_TRUE(await(first->togglePlugin(QStringLiteral("custom_practice"), true)));
    EXPECT_TRUE(await(first->togglePlugin(QStringLiteral("daily_summary"), false)));
    // The order is that of the registry, not of the switching: read_aloud was turned on first but
    // comes last, after custom_practice.
    EXPECT_EQ(idsOf(*c.read(enabledPluginsProvider)),
              (QStringList{"single_action_analysis", "action_record_draft", "custom_practice", "read_aloud"}));

    signIn(QStringLiteral("u2"));
    const auto second = c.read(pluginControllerProvider);
    EXPECT_NE(first, second);
    // The test still holds the first controller, so it can see that the change of account has
    // disposed it.
    EXPECT_FALSE(first->mounted());
    // Until the new account's switches are loaded nothing is on.
    ASSERT_TRUE(spinUntil([&] { return second->state().size() == 6; }));
    // u2 gets the plain defaults, although u1 has just changed three switches in the same store.
    EXPECT_EQ(idsOf(*c.read(enabledPluginsProvider)),
              (QStringList{"single_action_analysis", "daily_summary", "action_record_draft"}));

    signIn(QStringLiteral("u1"));
    const auto again = c.read(pluginControllerProvider);
    ASSERT_TRUE(spinUntil([&] { return again->state().size() == 6; }));
    // The three changes of u1 are back after another load, so they were stored under the account
    // and survived the visit of u2.
    EXPECT_EQ(idsOf(*c.read(enabledPluginsProvider)),
              (QStringList{"single_action_analysis", "action_record_draft", "custom_practice", "read_aloud"}));
}

TEST_F(PluginProvidersTest, TheSavingMarkOfAPluginIsSetWhileItsSwitchIsStored) {
    ProviderContainer& c = open();
    signIn(QStringLiteral("u1"));
    const auto controller = c.read(pluginControllerProvider);
    ASSERT_TRUE(spinUntil([&] { return controller->state().size() == 6; }));
    std::vector<bool> marks;
    // Saving marks are kept per plugin id. The callback receives no value, so it reads the state
    // itself. The subscription is held in a variable so that it lasts through the save.
    ProviderSubscription watching = c.listen(pluginSavingProvider(QStringLiteral("read_aloud")), [&] {
        marks.push_back(c.read(pluginSavingProvider(QStringLiteral("read_aloud")))->state());
    });
    EXPECT_TRUE(await(controller->togglePlugin(QStringLiteral("read_aloud"), true)));
    // True when the save starts and false when it ends. There is no leading false, so listening
    // does not report the value it starts with.
    EXPECT_EQ(marks, (std::vector<bool>{true, false}));
}

}  // namespace
}  // namespace verdane::test
