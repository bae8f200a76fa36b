/*
 * Checks the controllers that hold the user's theme, motion and text choices, and the widgets'
 * view of the results. A change is shown at once, then saved through a preference store, and
 * undone if the save fails. Most controller tests run on an in-memory store that can be told to
 * fail or to take time; the last test goes through a real preferences file. In between, the motion
 * and text preference types are tested without a controller, including how published values reach
 * child widgets.
 */
#include "core/error/app_exceptions.h"
#include "core/theme/app_media_data.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_motion_controller.h"
#include "core/theme/app_text_preferences.h"
#include "core/theme/app_theme_controller.h"
#include "preference_store_fixture.h"
#include "tests/support/async.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <gtest/gtest.h>

namespace verdane {
namespace {

using namespace std::chrono_literals;
using test::MemoryPreferenceStore;

// The store is declared before the container, so it is destroyed after it and outlives the
// providers that write to it.
struct AppearanceFixture : ::testing::Test {
    MemoryPreferenceStore memory;
    std::unique_ptr<ProviderContainer> container;

    // SetUp already builds a container with defaults. A test that needs other start values calls
    // this again, which replaces that container, so it must do so before reading a controller.
    void makeContainer(std::vector<ProviderOverride> extra = {}) {
        // Appended here so that a test's own overrides come with the in-memory store without
        // having to name it.
        extra.push_back(appPreferenceStoreProvider.overrideWithValue(memory.store()));
        container = std::make_unique<ProviderContainer>(std::move(extra));
    }
    void SetUp() override { makeContainer(); }
};

using AppThemeControllerTest = AppearanceFixture;

TEST_F(AppThemeControllerTest, StartsFromTheStartValueAndSavesTheStorageValue) {
    makeContainer({initialAppThemePresetProvider.overrideWithValue(
        std::make_shared<AppThemePreset>(AppThemePreset::classicDark))});
    auto controller = container->read(appThemePresetProvider);
    EXPECT_EQ(controller->state(), AppThemePreset::classicDark);
    test::await(controller->changePreset(AppThemePreset::liquidGlassLight));
    EXPECT_EQ(controller->state(), AppThemePreset::liquidGlassLight);
    // What is saved is the storage string, not the enumerator's number or name, so it can be read
    // back by the exact matching of stored values.
    EXPECT_EQ(memory.values.at(QStringLiteral("app_theme_preset")).toString(), QStringLiteral("liquid_glass_light"));
}

TEST_F(AppThemeControllerTest, SamePresetNeitherPublishesNorWrites) {
    auto controller = container->read(appThemePresetProvider);
    int published = 0;
    QObject::connect(controller.get(), &StateNotifierBase::stateChanged, [&] { ++published; });
    // classicLight is already the state when no start value is given, so this is a change to the
    // same preset.
    test::await(controller->changePreset(AppThemePreset::classicLight));
    EXPECT_EQ(published, 0);
    EXPECT_EQ(memory.writes, 0);
}

TEST_F(AppThemeControllerTest, FailedSaveShowsTheNewPresetThenRollsBackAndRethrows) {
    memory.fail = true;
    auto controller = container->read(appThemePresetProvider);
    std::vector<AppThemePreset> seen;
    // Records the state at the moment of each signal; looking only at the end would miss the
    // short-lived new preset.
    QObject::connect(controller.get(), &StateNotifierBase::stateChanged, [&] { seen.push_back(controller->state()); });
    EXPECT_THROW(test::awaitRethrowing(controller->changePreset(AppThemePreset::liquidGlassDark)), CacheException);
    // Two publications are expected: first the new preset, before the save has succeeded, then the
    // old one when the save fails.
    EXPECT_EQ(seen, (std::vector{AppThemePreset::liquidGlassDark, AppThemePreset::classicLight}));
    EXPECT_EQ(controller->state(), AppThemePreset::classicLight);
}

using AppElegantMotionControllerTest = AppearanceFixture;

TEST_F(AppElegantMotionControllerTest, DefaultsOnAndSavesAChange) {
    auto controller = container->read(appElegantMotionProvider);
    // The first member is the setting itself, the second tells whether a save is under way.
    EXPECT_EQ(controller->state(), (AppElegantMotionState{true, false}));
    EXPECT_TRUE(test::await(controller->setEnabled(false)));
    EXPECT_EQ(controller->state(), (AppElegantMotionState{false, false}));
    EXPECT_EQ(memory.values.at(QStringLiteral("app_elegant_motion_enabled")), QVariant(false));
    // Already off: nothing to write.
    EXPECT_TRUE(test::await(controller->setEnabled(false)));
    // The count stays at one because the second call found the value already in place and still
    // reported success.
    EXPECT_EQ(memory.writes, 1);
}

TEST_F(AppElegantMotionControllerTest, FailedSaveRestoresAndReportsFalse) {
    memory.fail = true;
    auto controller = container->read(appElegantMotionProvider);
    // Failure is reported through the result here, whereas the theme controller rethrows the
    // exception to its caller.
    EXPECT_FALSE(test::await(controller->setEnabled(false)));
    EXPECT_EQ(controller->state(), (AppElegantMotionState{true, false}));
}

TEST_F(AppElegantMotionControllerTest, SecondChangeWhileSavingIsIgnored) {
    // The delay keeps the first save in flight long enough for the second call to meet it.
    memory.delay = 30ms;
    auto controller = container->read(appElegantMotionProvider);
    auto first = controller->setEnabled(false);
    // Checked before anything is awaited: the new value and the saving mark must be visible as
    // soon as the call returns.
    EXPECT_EQ(controller->state(), (AppElegantMotionState{false, true}));
    // The ignored call still yields true, so a true result does not prove that the requested value
    // was taken. The state below stays off and only one write happens.
    EXPECT_TRUE(test::await(controller->setEnabled(true)));
    EXPECT_TRUE(test::await(std::move(first)));
    EXPECT_EQ(controller->state(), (AppElegantMotionState{false, false}));
    EXPECT_EQ(memory.writes, 1);
}

TEST(AppMotionTest, ReducedByTheFlagOrThePlatformSwitches) {
    struct Case {
        bool elegant;
        bool disableAnimations;
        bool accessibleNavigation;
        bool reduced;
    };
    // Motion is reduced when the app's own flag is off or either platform switch is on; one reason
    // is enough.
    for (const Case& c : {Case{true, false, false, false}, Case{false, false, false, true},
                          Case{true, true, false, true}, Case{true, false, true, true}}) {
        QWidget root;
        // Declared after its parent so that it is destroyed first and detaches itself. In the
        // other order the parent would delete an object on the stack.
        QWidget child(&root);
        AppElegantMotionScope::publish(&root, c.elegant);
        AppMediaData media;
        media.disableAnimations = c.disableAnimations;
        media.accessibleNavigation = c.accessibleNavigation;
        AppMediaData::publish(&root, media);
        // The values were published on root, so the child has to find them by way of its parent.
        EXPECT_EQ(AppMotion::reduce(&child), c.reduced);
        EXPECT_EQ(AppMotion::duration(&child, 300ms), c.reduced ? 0ms : 300ms);
        // With no duration given, the normal length is 200 ms; reduction turns it into zero just
        // like an explicit one.
        EXPECT_EQ(AppMotion::duration(&child), c.reduced ? 0ms : 200ms);
    }
    // With nothing published above it, a widget counts as having elegant motion on and no
    // reduction.
    QWidget isolated;
    EXPECT_TRUE(AppElegantMotionScope::enabledOf(&isolated));
    EXPECT_FALSE(AppMotion::reduce(&isolated));
}

TEST(AppMotionTest, ScrollToJumpsAnimatesOrDoesNothing) {
    // Without a scroll bar the task must still finish, or the await would hang.
    test::await(AppMotion::scrollTo(nullptr, 200ms, 40));
    QScrollBar bar(Qt::Vertical);
    bar.setRange(0, 500);
    // A zero duration, which is what reduced motion yields, has to land on the target without an
    // animation.
    test::await(AppMotion::scrollTo(&bar, 0ms, 120));
    EXPECT_EQ(bar.value(), 120);
    test::await(AppMotion::scrollTo(&bar, 60ms, 300));
    EXPECT_EQ(bar.value(), 300);
}

TEST(AppTextPreferencesTest, NormalizeScaleClampsAndRoundsToOneDecimal) {
    // The range is 0.9 to 1.8, and halves round up: 1.25 becomes 1.3, where rounding half to even
    // would give 1.2. Infinite values are not clamped to the nearest end but, like NaN, become
    // 1.0.
    const std::vector<std::pair<double, double>> cases{
        {0.5, 0.9},
        {2.5, 1.8},
        {1.26, 1.3},
        {1.24, 1.2},
        {1.25, 1.3},
        {1.55, 1.6},
        {std::numeric_limits<double>::infinity(), 1.0},
        {-std::numeric_limits<double>::infinity(), 1.0},
        {std::nan(""), 1.0},
    };
    for (const auto& [input, expected] : cases) {
        EXPECT_DOUBLE_EQ(AppTextPreferences::normalizeScale(input), expected) << input;
    }
}

TEST(AppTextPreferencesTest, FromStoredFallsBackMemberByMember) {
    struct Case {
        std::optional<QString> text;
        AppTextPreferences expected;
    };
    // Text that is not a JSON object gives the defaults, as do members of the wrong type; the
    // weight is matched with its exact case. Usable scales are normalised on reading, so 1.55
    // becomes 1.6 and 2 becomes 1.8.
    const std::vector<Case> cases{
        {std::nullopt, {}},
        {QStringLiteral("[1, 2]"), {}},
        {QStringLiteral("not json"), {}},
        {QStringLiteral(R"({"followSystem": "yes", "scale": "1.4", "weight": "Bold"})"), {}},
        {QStringLiteral(R"({"followSystem": false, "scale": 1.55, "weight": "bold"})"),
         {false, 1.6, AppTextWeight::bold, false}},
        {QStringLiteral(R"({"followSystem": true, "scale": 2, "weight": "regular"})"),
         {true, 1.8, AppTextWeight::regular, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AppTextPreferences::fromStored(c.text), c.expected) << c.text.value_or("<none>").toStdString();
    }
}

TEST(AppTextPreferencesTest, EncodeWritesThreeMembersInOrder) {
    const auto read = AppTextPreferences::fromStored(QStringLiteral(R"({"followSystem": true, "scale": 1.55})"));
    // The missing weight is written out as "system", and the scale appears in its rounded form.
    // The member order is part of the expected text.
    EXPECT_EQ(read.encode(), QStringLiteral(R"({"followSystem":true,"scale":1.6,"weight":"system"})"));
    AppTextPreferences saving = read.copyWith({}, {}, AppTextWeight::regular, true);
    EXPECT_TRUE(saving.saving);
    // The saving mark is not carried over like the other members: a copy that does not pass it
    // gets false.
    EXPECT_FALSE(saving.copyWith(false).saving);
    // Copying normalises the scale too, so 0.1 is raised to the lower limit of 0.9.
    EXPECT_DOUBLE_EQ(read.copyWith({}, 0.1).scale, 0.9);
}

TEST(AppTextPreferencesTest, ApplyToReplacesScaleAndBoldOnly) {
    AppMediaData platform;
    platform.boldText = true;
    platform.highContrast = true;
    struct Case {
        AppTextPreferences prefs;
        std::optional<double> platformScale;
        double scale;
        bool bold;
    };
    // While following the system, the stored 1.5 is ignored in favour of the platform's 1.2, or
    // 1.0 if the platform gives none. The system weight keeps the platform's bold setting, while
    // regular and bold override it.
    for (const Case& c : {Case{{true, 1.5, AppTextWeight::system, false}, 1.2, 1.2, true},
                          Case{{true, 1.5, AppTextWeight::system, false}, std::nullopt, 1.0, true},
                          Case{{false, 1.5, AppTextWeight::regular, false}, 1.2, 1.5, false},
                          Case{{false, 1.3, AppTextWeight::bold, false}, 1.2, 1.3, true}}) {
        platform.textScale = c.platformScale;
        const AppMediaData out = c.prefs.applyTo(platform);
        EXPECT_DOUBLE_EQ(out.effectiveTextScale(), c.scale);
        EXPECT_EQ(out.boldText, c.bold);
        // Settings the preferences do not cover have to pass through untouched.
        EXPECT_TRUE(out.highContrast);
    }
}

using AppTextPreferencesControllerTest = AppearanceFixture;

TEST_F(AppTextPreferencesControllerTest, UpdateShowsAtOnceSavesAndRefusesWhileSaving) {
    memory.delay = 30ms;
    auto controller = container->read(appTextPreferencesProvider);
    auto first = controller->update(false, 1.26);
    EXPECT_TRUE(controller->state().saving);
    EXPECT_DOUBLE_EQ(controller->state().scale, 1.3);
    // A change during a save is refused with false, unlike in the motion controller, which answers
    // true.
    EXPECT_FALSE(test::await(controller->update({}, 1.7)));
    EXPECT_TRUE(test::await(std::move(first)));
    EXPECT_EQ(controller->state(), (AppTextPreferences{false, 1.3, AppTextWeight::system, false}));
    // The saving mark is part of the state but not of the stored text.
    EXPECT_EQ(memory.values.at(QStringLiteral("app_text_preferences_v1")).toString(),
              QStringLiteral(R"({"followSystem":false,"scale":1.3,"weight":"system"})"));
}

TEST_F(AppTextPreferencesControllerTest, FailedSaveRestoresThePreviousPreferences) {
    memory.fail = true;
    auto controller = container->read(appTextPreferencesProvider);
    EXPECT_FALSE(test::await(controller->update({}, {}, AppTextWeight::bold)));
    EXPECT_EQ(controller->state(), AppTextPreferences{});
}

TEST_F(AppTextPreferencesControllerTest, ScopeRepublishesScaleWithAnimationsDisabled) {
    makeContainer({initialAppTextPreferencesProvider.overrideWithValue(
        std::make_shared<AppTextPreferences>(AppTextPreferences{false, 1.3, AppTextWeight::system, false}))});
    QWidget root;
    QWidget page(&root);
    // Taken before the scope exists, so it is the unscaled size that the later comparison needs.
    const double basePoint = page.font().pointSizeF();
    AppTextPreferencesScope scope(&root, *container, AppMediaData{});
    AppElegantMotionScope::publish(&root, false);
    // Must add the animation switch without dropping the text scale that the scope has already
    // published.
    scope.setAnimationsDisabled(true);
    EXPECT_DOUBLE_EQ(AppMediaData::of(&page).effectiveTextScale(), 1.3);
    EXPECT_TRUE(AppMediaData::of(&page).disableAnimations);
    EXPECT_NEAR(page.font().pointSizeF(), basePoint * 1.3, 0.01);
    EXPECT_TRUE(AppMotion::reduce(&page));
    // A later change of the preferences reaches the page.
    memory.fail = false;
    // The start value has following the system switched off, and the omitted first argument keeps
    // it so. Otherwise the new scale of 1.6 would have no effect.
    EXPECT_TRUE(test::await(container->read(appTextPreferencesProvider)->update({}, 1.6)));
    EXPECT_DOUBLE_EQ(AppMediaData::of(&page).effectiveTextScale(), 1.6);
}

}  // namespace
}  // namespace verdane

#include "core/storage/preferences_store.h"
#include "core/storage/shared_preferences_storage_service.h"

#include <QTemporaryDir>

namespace verdane {
namespace {

TEST(AppPreferenceStoreTest, WritesThroughTheStorageServiceInTheirKinds) {
    // Gives the test a directory of its own, which is deleted with everything in it when the
    // object goes out of scope.
    QTemporaryDir dir;
    auto preferences = test::await(PreferencesStore::open(dir.filePath(QStringLiteral("prefs.json"))));
    auto storage = std::make_shared<SharedPreferencesStorageService>(preferences);
    ProviderContainer container({appPreferenceStoreProvider.overrideWithValue(AppPreferenceStore::over(storage))});
    test::await(container.read(appThemePresetProvider)->changePreset(AppThemePreset::liquidGlassDark));
    EXPECT_TRUE(test::await(container.read(appElegantMotionProvider)->setEnabled(false)));
    EXPECT_TRUE(test::await(container.read(appTextPreferencesProvider)->update(false, 1.4)));
    // Reading with a typed get checks the kind as well as the value: text for the preset, bool for
    // the motion flag.
    EXPECT_EQ(test::await(storage->get<QString>(QStringLiteral("app_theme_preset"))),
              QStringLiteral("liquid_glass_dark"));
    EXPECT_EQ(test::await(storage->get<bool>(QStringLiteral("app_elegant_motion_enabled"))), false);
    const auto stored = test::await(storage->get<QString>(QStringLiteral("app_text_preferences_v1")));
    // The text is parsed again instead of compared letter by letter, so this proves the round trip
    // and leaves the format to the encoding test.
    EXPECT_EQ(AppTextPreferences::fromStored(stored), (AppTextPreferences{false, 1.4, AppTextWeight::system, false}));
}

}  // namespace
}  // namespace verdane
