// The plugin switches of one user on the real key-value store: what a load
// makes of what is stored, and how switching stores, refuses and rolls back.
#include "features/plugins/application/plugin_controller.h"
#include "features/plugins/domain/plugin_storage_keys.h"
#include "plugins/plugin_overrides.h"
#include "tests/support/async.h"
#include "tests/support/qt_printers.h"
#include "tests/support/faulty_storage.h"

#include <gtest/gtest.h>

#include <map>
#include <variant>

namespace verdane::test {
namespace {

namespace keys = plugin_storage_keys;

using Stored = std::variant<bool, QString>;

// Loads a PluginController for one user from a store that can fail or hold its operations, then
// switches plugins and compares the controller's map with what was stored. Ordinary plugins keep a
// bool under a key of their own and show a change before it is saved. The two practice variants
// share one text value, the practice mode, and show a change only once it is stored. The helpers
// go to storage->real(), so a test can prepare and inspect values past the injected failures.
class PluginControllerTest : public ::testing::Test {
protected:
    // The variant decides the stored type, so a test can put a text where the controller expects a
    // bool.
    void store(const QString& key, const Stored& value) {
        if (const bool* flag = std::get_if<bool>(&value)) {
            await(storage->real().set(key, *flag));
        } else {
            await(storage->real().set(key, std::get<QString>(value)));
        }
    }
    bool contains(const QString& key) { return await(storage->real().containsKey(key)); }
    // An empty result means nothing is stored, which is different from a stored false.
    std::optional<bool> flag(const QString& key) { return await(storage->real().get<bool>(key)); }

    // A controller whose load has finished.
    std::shared_ptr<PluginController> loaded(const QString& userId = QStringLiteral("u1")) {
        // The hooks capture the fixture, so a controller must not outlive the test that made it.
        auto controller =
            std::make_shared<PluginController>(storage, appPluginRegistry(), userId,
                                               PluginControllerHooks{.markSaving =
                                                                         [this](const QString& id, bool saving) {
                                                                             // Marks are kept in order and with their plugin id,
                                                                             // so a test sees both a missing end mark and a mark
                                                                             // for the wrong plugin.
                                                                             savingMarks.push_back({id, saving});
                                                                         },
                                                                     .clearAnalysisUnreadFlags = [this] {
                                                                         return countClear(unreadClears);
                                                                     }});
        // The map starts empty and gets one entry for each of the six registered plugins, so its
        // size tells when the load is done. It is EXPECT because ASSERT can only be used in a
        // function returning void.
        EXPECT_TRUE(spinUntil([&] { return controller->state().size() == 6; }));
        return controller;
    }
    // The counter is passed by reference and belongs to the fixture, so it is still there whenever
    // the coroutine runs.
    static QCoro::Task<> countClear(int& clears) {
        ++clears;
        co_return;
    }

    std::shared_ptr<FaultyStorage> storage = std::make_shared<FaultyStorage>();
    std::vector<std::pair<QString, bool>> savingMarks;
    int unreadClears = 0;
};

TEST_F(PluginControllerTest, LoadMakesTheMapFromWhatIsStored) {
    // What a user with nothing stored gets. Both practice variants are off here, because no mode
    // is stored.
    const PluginSwitches defaults{{"single_action_analysis", true}, {"daily_summary", true},
                                  {"action_record_draft", true},   {"six_times_book", false},
                                  {"custom_practice", false},       {"read_aloud", false}};
    struct Case {
        const char* name;
        QString userId;
        std::map<QString, Stored> stored;
        PluginSwitches changes;  // over the defaults
    };
    // Modes are matched exactly, so "standard" in lower case selects neither variant. The text
    // "false" under daily_summary is not a bool and is not converted: the switch keeps its
    // default, true.
    const QList<Case> cases = {
        {"a new user", "u1", {}, {}},
        {"the guest", "guest", {}, {}},
        {"stored switches win over the defaults",
         "u1",
         {{"user_u1_plugin_daily_summary_enabled", false}, {"user_u1_plugin_read_aloud_enabled", true}},
         {{"daily_summary", false}, {"read_aloud", true}}},
        {"another user's switches are not read", "u1", {{"user_u2_plugin_read_aloud_enabled", true}}, {}},
        {"the standard practice mode", "u1", {{"user_u1_practice_home_mode", QStringLiteral("STANDARD")}},
         {{"six_times_book", true}}},
        {"the custom practice mode", "u1", {{"user_u1_practice_home_mode", QStringLiteral("CUSTOM")}},
         {{"custom_practice", true}}},
        {"any other mode is neither", "u1", {{"user_u1_practice_home_mode", QStringLiteral("standard")}}, {}},
        {"a switch stored under a practice id has no effect",
         "u1",
         {{"user_u1_plugin_six_times_book_enabled", true}, {"user_u1_practice_home_mode", QStringLiteral("CUSTOM")}},
         {{"custom_practice", true}}},
        {"a value of another type counts as nothing stored",
         "u1",
         {{"user_u1_plugin_daily_summary_enabled", QStringLiteral("false")}},
         {}},
        {"the older shared switch is not carried over", "u1", {{"plugin_read_aloud_enabled", true}}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a store of its own, or keys from an earlier case would leak in. Values
        // have to be stored before loaded(), which reads them.
        storage = std::make_shared<FaultyStorage>();
        for (const auto& [key, value] : c.stored) {
            store(key, value);
        }
        PluginSwitches expected = defaults;
        for (auto it = c.changes.begin(); it != c.changes.end(); ++it) {
            // insert() replaces the value of an existing key, so a change overrides its default
            // and the map keeps its six entries.
            expected.insert(it.key(), it.value());
        }
        EXPECT_EQ(loaded(c.userId)->state(), expected);
    }
}

TEST_F(PluginControllerTest, TheOlderSharedSwitchIsDeletedForSignedInUsersOnly) {
    store(QStringLiteral("plugin_read_aloud_enabled"), true);
    store(QStringLiteral("plugin_daily_summary_enabled"), false);
    store(QStringLiteral("user_u1_plugin_daily_summary_enabled"), true);
    // The guest's load leaves the shared key alone; the same key goes away when u1 loads.
    loaded(QStringLiteral("guest"));
    EXPECT_TRUE(contains(QStringLiteral("plugin_read_aloud_enabled")));
    loaded(QStringLiteral("u1"));
    EXPECT_FALSE(contains(QStringLiteral("plugin_read_aloud_enabled")));
    // Only where the user has no value of their own.
    EXPECT_TRUE(contains(QStringLiteral("plugin_daily_summary_enabled")));
}

TEST_F(PluginControllerTest, ReadFailuresGiveTheDefaultsAndTurnBothPracticeVariantsOff) {
    store(QStringLiteral("user_u1_plugin_read_aloud_enabled"), true);
    store(QStringLiteral("user_u1_practice_home_mode"), QStringLiteral("STANDARD"));
    // The stored values alone would turn read_aloud and six_times_book on. Finding them off shows
    // that a failed read falls back, and that it does not keep the load from finishing.
    storage->failingReads << QStringLiteral("user_u1_plugin_read_aloud_enabled")
                          << QStringLiteral("user_u1_practice_home_mode");
    const auto controller = loaded();
    EXPECT_FALSE(controller->state().value(QStringLiteral("read_aloud")));
    EXPECT_FALSE(controller->state().value(QStringLiteral("six_times_book")));
    EXPECT_FALSE(controller->state().value(QStringLiteral("custom_practice")));
}

TEST_F(PluginControllerTest, ThePracticeVariantsShareOneStoredMode) {
    const auto controller = loaded();
    const QString mode = keys::practiceModeKey(QStringLiteral("u1"));
    struct Step {
        const char* id;
        bool enabled;
        std::optional<QString> storedMode;
        bool standard, custom;
    };
    // The steps build on each other: each starts from the state the previous one left. Switching
    // either variant on overwrites the mode, which turns the other off. Switching one off removes
    // the mode altogether, so nothing is left to say which was on.
    const Step steps[] = {
        {"custom_practice", true, QStringLiteral("CUSTOM"), false, true},
        {"six_times_book", true, QStringLiteral("STANDARD"), true, false},
        // Switching the custom variant off while the standard one is on turns both off.
        {"custom_practice", false, std::nullopt, false, false},
        {"six_times_book", true, QStringLiteral("STANDARD"), true, false},
        {"six_times_book", false, std::nullopt, false, false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.id) + (step.enabled ? " on" : " off"));
        EXPECT_TRUE(await(controller->togglePlugin(QString::fromLatin1(step.id), step.enabled)));
        EXPECT_EQ(await(storage->real().get<QString>(mode)), step.storedMode);
        EXPECT_EQ(controller->isEnabled(QStringLiteral("six_times_book")), step.standard);
        EXPECT_EQ(controller->isEnabled(QStringLiteral("custom_practice")), step.custom);
    }
    // The practice variants live in the mode alone. No switch key is written for them and the
    // saving hook is not called.
    EXPECT_FALSE(contains(keys::switchKey(QStringLiteral("u1"), QStringLiteral("six_times_book"))));
    EXPECT_TRUE(savingMarks.empty());
}

TEST_F(PluginControllerTest, APluginSwitchIsShownAtOnceStoredAndMarkedWhileSaving) {
    const auto controller = loaded();
    // From here a write waits inside the store until release(), which gives the test time to look
    // at the state in the middle of a save.
    storage->holdWrites = true;
    bool done = false;
    bool result = false;
    // Not awaited, because the save cannot finish before release(). The callback writes to locals
    // by reference, so the test has to wait for done before it ends.
    controller->togglePlugin(QStringLiteral("read_aloud"), true).then([&](bool r) {
        result = r;
        done = true;
    });
    ASSERT_TRUE(spinUntil([&] { return storage->held() == 1; }));
    EXPECT_TRUE(controller->isEnabled(QStringLiteral("read_aloud")));
    // A second change of the same plugin while its save runs is ignored and reports true.
    EXPECT_TRUE(await(controller->togglePlugin(QStringLiteral("read_aloud"), false)));
    EXPECT_TRUE(controller->isEnabled(QStringLiteral("read_aloud")));
    storage->release();
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_TRUE(result);
    EXPECT_EQ(flag(QStringLiteral("user_u1_plugin_read_aloud_enabled")), true);
    // A single write: the ignored second change never reached the store.
    EXPECT_EQ(storage->mutations, QStringList{"user_u1_plugin_read_aloud_enabled"});
    // One start and one end, both from the first change; the ignored one set no mark of its own.
    EXPECT_EQ(savingMarks, (std::vector<std::pair<QString, bool>>{{"read_aloud", true}, {"read_aloud", false}}));
    EXPECT_EQ(unreadClears, 0);
}

TEST_F(PluginControllerTest, ASecondPracticeChangeWhileOneIsSavedIsRefused) {
    const auto controller = loaded();
    storage->holdWrites = true;
    bool done = false;
    controller->togglePlugin(QStringLiteral("six_times_book"), true).then([&](bool) { done = true; });
    ASSERT_TRUE(spinUntil([&] { return storage->held() == 1; }));
    // Nothing shows before the mode is stored.
    EXPECT_FALSE(controller->isEnabled(QStringLiteral("six_times_book")));
    // Both variants write the same mode key, so a running save of one blocks the other. Here the
    // answer is false, while a repeated change of an ordinary plugin reports true.
    EXPECT_FALSE(await(controller->togglePlugin(QStringLiteral("custom_practice"), true)));
    storage->release();
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_TRUE(controller->isEnabled(QStringLiteral("six_times_book")));
    EXPECT_FALSE(controller->isEnabled(QStringLiteral("custom_practice")));
}

TEST_F(PluginControllerTest, SwitchingTheAnalysisOffClearsTheUnreadMarksAfterStoringIt) {
    const auto controller = loaded();
    // The analysis is on by default. Switching it on again succeeds and does not touch the unread
    // marks.
    EXPECT_TRUE(await(controller->togglePlugin(QStringLiteral("single_action_analysis"), true)));
    EXPECT_EQ(unreadClears, 0);
    EXPECT_TRUE(await(controller->togglePlugin(QStringLiteral("single_action_analysis"), false)));
    EXPECT_EQ(unreadClears, 1);
    EXPECT_EQ(flag(QStringLiteral("user_u1_plugin_single_action_analysis_enabled")), false);
}

TEST_F(PluginControllerTest, AFailedSaveRestoresThePreviousValueEverywhere) {
    const auto controller = loaded();
    const QString analysis = QStringLiteral("user_u1_plugin_single_action_analysis_enabled");
    // Only writes to this key fail; the load before it has already finished.
    storage->failingWrites << analysis;
    EXPECT_FALSE(await(controller->togglePlugin(QStringLiteral("single_action_analysis"), false)));
    // The switch went off at once and was set back to its earlier value, true, when the save
    // failed.
    EXPECT_TRUE(controller->isEnabled(QStringLiteral("single_action_analysis")));
    // The marks are cleared only when the new value was stored, so a failed save leaves them as
    // they were.
    EXPECT_EQ(unreadClears, 0);
    // Putting the previous value back fails the same way: nothing is stored.
    EXPECT_FALSE(contains(analysis));

    const QString mode = keys::practiceModeKey(QStringLiteral("u1"));
    storage->failingWrites << mode;
    EXPECT_FALSE(await(controller->togglePlugin(QStringLiteral("custom_practice"), true)));
    // A practice variant is shown only after its mode is stored, so after a failure there is
    // nothing to take back.
    EXPECT_FALSE(controller->isEnabled(QStringLiteral("custom_practice")));
    EXPECT_FALSE(contains(mode));
}

// Does not use loaded(), whose wait for six entries would never end well with an empty registry.
// The controller is also made without hooks, so toggling has to work when none are given.
TEST_F(PluginControllerTest, AFailedSaveOfAPluginTheMapLacksRemovesItAgain) {
    // A registry without the plugin: the map never holds a value for it.
    auto controller = std::make_shared<PluginController>(storage, AppPluginList{}, QStringLiteral("u1"));
    storage->failingWrites << QStringLiteral("user_u1_plugin_read_aloud_enabled");
    EXPECT_FALSE(await(controller->togglePlugin(QStringLiteral("read_aloud"), true)));
    // Asks for the key and not for isEnabled(), since a leftover false entry would look the same
    // as no entry there. Rolling back means removing what was absent before.
    EXPECT_FALSE(controller->state().contains(QStringLiteral("read_aloud")));
}

TEST_F(PluginControllerTest, ADisposedControllerRefusesAndPublishesNothingMore) {
    const auto controller = loaded();
    storage->holdWrites = true;
    bool done = false;
    bool result = false;
    controller->togglePlugin(QStringLiteral("daily_summary"), false).then([&](bool r) {
        result = r;
        done = true;
    });
    ASSERT_TRUE(spinUntil([&] { return storage->held() == 1; }));
    // Disposed while the write is still held, so the rest of the save runs on a controller that
    // may no longer publish.
    controller->dispose();
    storage->release();
    ASSERT_TRUE(spinUntil([&] { return done; }));
    // The save still lands.
    EXPECT_TRUE(result);
    EXPECT_EQ(flag(QStringLiteral("user_u1_plugin_daily_summary_enabled")), false);
    // Only the start mark was reported; the end mark would have come after the disposal.
    EXPECT_EQ(savingMarks.size(), 1u);
    EXPECT_FALSE(await(controller->togglePlugin(QStringLiteral("read_aloud"), true)));
}

}  // namespace
}  // namespace verdane::test
