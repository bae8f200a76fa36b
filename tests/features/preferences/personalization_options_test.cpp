// The two personalization options over the real preference store: the home
// image preview and the feature menu of the expanded side navigation.
#include "features/main_scaffold/application/main_scaffold_providers.h"
#include "features/preferences/application/feature_menu_visibility_controller.h"
#include "features/preferences/application/personalization_options_controller.h"
#include "features/preferences/application/personalization_providers.h"
#include "features/preferences/application/user_preference_providers.h"
#include "features/preferences/infrastructure/user_preference_local_datasource.h"
#include "features/preferences/infrastructure/user_preference_repository_impl.h"
#include "tests/support/async.h"
#include "tests/support/qt_printers.h"
#include "tests/support/faulty_storage.h"
#include "tests/support/signed_in_service.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Runs the two option controllers over a real preference repository whose storage can be told to
// hold or fail its writes and to fail its reads, then checks them per account through the
// providers. Both options live under this one storage key for user u1, so a fault set on it hits
// either of them. Controllers load asynchronously, and the helpers hand them out only once loading
// is over. Tests compare what a controller shows with what a separate repository reads back from
// storage.
const QString preferencesKey = QStringLiteral("user_u1_user_preferences");

class PersonalizationTest : public ::testing::Test {
protected:
    // Each call builds a new repository over the current `storage`. What `read` returns therefore
    // comes from the stored text and not from a controller's memory, and a test that replaces
    // `storage` starts empty.
    std::shared_ptr<UserPreferenceRepository> repository() {
        return std::make_shared<UserPreferenceRepositoryImpl>(
            std::make_shared<UserPreferenceLocalDatasourceImpl>(storage, QStringLiteral("u1")));
    }
    void stored(const QString& key, const QString& value) { await(repository()->setPreference(key, value)); }
    std::optional<QString> read(const QString& key) {
        const auto preference = await(repository()->getPreference(key));
        return preference ? std::optional(preference->value) : std::nullopt;
    }
    std::shared_ptr<PersonalizationOptionsController> previewController() {
        // The callback records each change of the saving state in order. The list belongs to the
        // fixture, so marks from several controllers in one test add up.
        auto controller = std::make_shared<PersonalizationOptionsController>(
            repository(), [this](bool saving) { savingMarks.push_back(saving); });
        // Loading also ends when the read fails, so a caller that needs a value has to check for
        // one.
        EXPECT_TRUE(spinUntil([&] { return !controller->state().isLoading(); }));
        return controller;
    }
    std::shared_ptr<FeatureMenuVisibilityController> menuController() {
        auto controller = std::make_shared<FeatureMenuVisibilityController>(repository());
        EXPECT_TRUE(spinUntil([&] { return !controller->state().isLoading(); }));
        return controller;
    }

    std::shared_ptr<FaultyStorage> storage = std::make_shared<FaultyStorage>();
    std::vector<bool> savingMarks;
};

TEST_F(PersonalizationTest, TheStoredImagePreviewTextIsReadLeniently) {
    // Surrounding white space and letter case do not matter: "\tFALSE\n" hides the preview just as
    // "0" and "No" do. Text that is neither a yes nor a no, such as "maybe", counts as shown, like
    // a missing entry.
    const std::pair<std::optional<QString>, bool> cases[] = {
        {std::nullopt, true},
        {QStringLiteral(" YES "), true},
        {QStringLiteral("1"), true},
        {QStringLiteral("true"), true},
        {QStringLiteral("0"), false},
        {QStringLiteral("No"), false},
        {QStringLiteral("\tFALSE\n"), false},
        {QStringLiteral("maybe"), true},
        {QString(), true},
    };
    for (const auto& [text, shown] : cases) {
        SCOPED_TRACE(text.value_or(QStringLiteral("<absent>")).toStdString());
        // A fresh storage for each case, so no text is left over from the case before.
        storage = std::make_shared<FaultyStorage>();
        if (text) {
            stored(verdaneHomeImagePreviewKey, *text);
        }
        const auto controller = previewController();
        ASSERT_TRUE(controller->state().hasValue());
        EXPECT_EQ(controller->state().value(), shown);
    }
}

TEST_F(PersonalizationTest, SwitchingThePreviewOffShowsAtOnceAndStoresFalse) {
    const auto controller = previewController();
    // Held writes stop the save halfway, which gives the test time to look at the state between
    // the change and its storing.
    storage->holdWrites = true;
    bool done = false;
    bool result = false;
    controller->setShowVerdaneHomeImagePreview(false).then([&](bool r) {
        result = r;
        done = true;
    });
    // One held write means that the save has reached the storage. Only then do the next checks
    // describe a save in progress.
    ASSERT_TRUE(spinUntil([&] { return storage->held() == 1; }));
    EXPECT_FALSE(controller->showsImagePreview());
    EXPECT_EQ(savingMarks, std::vector<bool>{true});
    // A second call while the save runs changes nothing and writes nothing.
    EXPECT_TRUE(await(controller->setShowVerdaneHomeImagePreview(true)));
    // The call made during the save answers true although it is ignored: the preview stays off,
    // and the single mutation checked below shows that it wrote nothing.
    EXPECT_FALSE(controller->showsImagePreview());
    storage->release();
    ASSERT_TRUE(spinUntil([&] { return done; }));
    EXPECT_TRUE(result);
    EXPECT_EQ(read(verdaneHomeImagePreviewKey), QStringLiteral("false"));
    // The list of mutations is compared whole, so a second write of the same key would fail here
    // too.
    EXPECT_EQ(storage->mutations, QStringList{preferencesKey});
    EXPECT_EQ(savingMarks, (std::vector<bool>{true, false}));
}

TEST_F(PersonalizationTest, AFailedPreviewSaveRollsBackAndAFailedReadCountsAsShown) {
    const auto controller = previewController();
    // With the write failing, the call answers false and the preview goes back to shown. The
    // saving mark must still return to false, or the option would look busy for good.
    storage->failingWrites << preferencesKey;
    EXPECT_FALSE(await(controller->setShowVerdaneHomeImagePreview(false)));
    EXPECT_TRUE(controller->showsImagePreview());
    EXPECT_EQ(savingMarks, (std::vector<bool>{true, false}));

    storage->failingReads << preferencesKey;
    // A new controller is needed because the first one has already loaded. Its state holds an
    // error and no value, yet the preview still counts as shown.
    const auto unreadable = previewController();
    EXPECT_TRUE(unreadable->state().hasError());
    EXPECT_TRUE(unreadable->showsImagePreview());
}

TEST_F(PersonalizationTest, TheStoredFeatureMenuIsReadInBothFormats) {
    const QSet<QString> all{"tavix", "agent-center", "daily-summary", "settings"};
    // Text without the "v2:" prefix gets "tavix" added, so "agent-center,settings" yields three
    // items. With the prefix the list is taken as it stands: " settings " is trimmed, while the
    // unknown "profile", the blank item and the repeat fall away, leaving one. A bare "v2:" means
    // that nothing is visible, unlike a missing entry, which means everything.
    const std::pair<std::optional<QString>, QSet<QString>> cases[] = {
        {std::nullopt, all},
        {QStringLiteral("agent-center,settings"), {"agent-center", "settings", "tavix"}},
        {QStringLiteral("v2:agent-center,settings"), {"agent-center", "settings"}},
        {QStringLiteral("v2: settings ,profile,,settings"), {"settings"}},
        {QStringLiteral("v2:"), {}},
        {QString(), {"tavix"}},
    };
    for (const auto& [text, visible] : cases) {
        SCOPED_TRACE(text.value_or(QStringLiteral("<absent>")).toStdString());
        storage = std::make_shared<FaultyStorage>();
        if (text) {
            stored(expandedFeatureMenuKey, *text);
        }
        const auto controller = menuController();
        ASSERT_TRUE(controller->state().hasValue());
        EXPECT_EQ(controller->state().value(), visible);
    }
}

TEST_F(PersonalizationTest, ChangingAFeatureWritesTheWholeListInItsFixedOrder) {
    const auto controller = menuController();
    struct Step {
        const char* id;
        bool visible;
        bool accepted;
        const char* stored;
    };
    // The steps build on each other, so their order matters. Showing "agent-center" again puts it
    // back in second place and not at the end, which is what the fixed order means. The unknown
    // "profile" is refused and leaves the list as it was. Hiding the last item stores "v2:", which
    // reads back as an empty menu and not as the default.
    const Step steps[] = {
        {"agent-center", false, true, "v2:tavix,daily-summary,settings"},
        {"agent-center", true, true, "v2:tavix,agent-center,daily-summary,settings"},
        {"profile", true, false, "v2:tavix,agent-center,daily-summary,settings"},
        {"settings", false, true, "v2:tavix,agent-center,daily-summary"},
        {"tavix", false, true, "v2:agent-center,daily-summary"},
        {"daily-summary", false, true, "v2:agent-center"},
        {"agent-center", false, true, "v2:"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.id) + (step.visible ? " shown" : " hidden"));
        EXPECT_EQ(await(controller->setVisible(QString::fromLatin1(step.id), step.visible)), step.accepted);
        EXPECT_EQ(read(expandedFeatureMenuKey), QString::fromLatin1(step.stored));
        // Encoding the controller's own set must give the stored text, so memory and storage agree
        // after each step, the refused one included.
        EXPECT_EQ(encodeFeatureMenu(controller->visible()), QString::fromLatin1(step.stored));
    }
}

TEST_F(PersonalizationTest, AFailedFeatureMenuSaveRestoresTheSetItStartedFrom) {
    const auto controller = menuController();
    storage->failingWrites << preferencesKey;
    EXPECT_FALSE(await(controller->setVisible(QStringLiteral("settings"), false)));
    EXPECT_EQ(controller->visible(), defaultFeatureMenu());
    // Only writes fail here, so this read works and shows that no entry was stored.
    EXPECT_FALSE(read(expandedFeatureMenuKey));
}

// The options of the signed-in account, and the scaffold following the feature menu.
class PersonalizationProvidersTest : public SignedInServiceTest {};

TEST_F(PersonalizationProvidersTest, EachAccountSeesItsOwnOptionsAndTheScaffoldFollowsTheMenu) {
    ProviderContainer& c = container(preferenceOverrides());
    signIn(QStringLiteral("u1"));
    auto menu = c.read(featureMenuVisibilityProvider);
    ASSERT_TRUE(spinUntil([&] { return !menu->state().isLoading(); }));
    // The scaffold's state is an optional set, so the expected set is wrapped to compare as a
    // present value.
    EXPECT_EQ(c.read(scaffoldFeatureMenuProvider)->state(), std::optional(defaultFeatureMenu()));
    EXPECT_TRUE(await(menu->setVisible(QStringLiteral("agent-center"), false)));
    EXPECT_EQ(c.read(scaffoldFeatureMenuProvider)->state(),
              std::optional(QSet<QString>{"tavix", "daily-summary", "settings"}));
    auto preview = c.read(verdaneHomeImagePreviewPreferenceProvider);
    ASSERT_TRUE(spinUntil([&] { return !preview->state().isLoading(); }));
    EXPECT_TRUE(await(preview->setShowVerdaneHomeImagePreview(false)));

    signIn(QStringLiteral("u2"));
    // Both are read again after the switch, so the checks look at what the container gives for u2
    // and not at objects obtained for u1.
    menu = c.read(featureMenuVisibilityProvider);
    preview = c.read(verdaneHomeImagePreviewPreferenceProvider);
    ASSERT_TRUE(spinUntil([&] { return !menu->state().isLoading() && !preview->state().isLoading(); }));
    EXPECT_EQ(menu->visible(), defaultFeatureMenu());
    EXPECT_TRUE(preview->showsImagePreview());
    EXPECT_EQ(c.read(scaffoldFeatureMenuProvider)->state(), std::optional(defaultFeatureMenu()));

    // Back on u1 both earlier choices must still be there, which shows that the defaults seen
    // under u2 did not overwrite them.
    signIn(QStringLiteral("u1"));
    preview = c.read(verdaneHomeImagePreviewPreferenceProvider);
    ASSERT_TRUE(spinUntil([&] { return !preview->state().isLoading(); }));
    EXPECT_FALSE(preview->showsImagePreview());
    // Here the menu is not waited for by itself, so the scaffold may not have its set yet. The
    // next line dereferences the optional and needs it filled.
    ASSERT_TRUE(spinUntil([&] { return c.read(scaffoldFeatureMenuProvider)->state().has_value(); }));
    EXPECT_FALSE(c.read(scaffoldFeatureMenuProvider)->state()->contains(QStringLiteral("agent-center")));
}

}  // namespace
}  // namespace verdane::test
