/*
 * Checks how the stored appearance travels from the preferences to the widgets on screen.
 * AppStartValues reads the store once, its overrides seed a ProviderContainer, and AppRootView
 * hands the result to its pages, which look it up through calls such as AppTheme::of. Later
 * changes go through the container's controllers and must reach pages that are already open. Both
 * fixtures use a temporary VERDANE_HOME, a variable of the whole process, so it has to be set
 * before the store opens and removed after each test.
 */
#include "app/app_root_view.h"
#include "app/app_start_values.h"
#include "core/di/provider.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/storage/preferences_store.h"
#include "core/storage/storage_providers.h"
#include "core/theme/app_media_data.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_motion_controller.h"
#include "core/theme/app_theme_controller.h"

#include "tests/support/async.h"

#include <QLabel>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Gives each test a fresh, empty store in its own directory, so nothing saved by one test shows up
// in the next.
struct StoredAppearance : ::testing::Test {
    // Declared before preferences and so destroyed after it: the fixture lets go of the store
    // before the directory is deleted.
    QTemporaryDir home;
    std::shared_ptr<PreferencesStore> preferences;

    void SetUp() override {
        qputenv("VERDANE_HOME", home.path().toUtf8());
        preferences = test::await(PreferencesStore::open());
    }
    void TearDown() override { qunsetenv("VERDANE_HOME"); }

    // Waits for the write to finish, so a read on the next line sees the new value.
    void store(const QString& key, PreferencesStore::Value value) {
        test::await(preferences->setValue(key, std::move(value)));
    }
};

using AppStartValuesTest = StoredAppearance;

TEST_F(AppStartValuesTest, ReadsTheStoredAppearanceAndFallsBackValueByValue) {
    AppStartValues empty = AppStartValues::read(*preferences, {1280, 800});
    EXPECT_EQ(empty.preset, AppThemePreset::classicLight);
    EXPECT_TRUE(empty.elegantMotion);
    EXPECT_EQ(empty.textPreferences, AppTextPreferences{});

    store(QStringLiteral("app_theme_preset"), QStringLiteral("liquid_glass_dark"));
    store(QStringLiteral("app_elegant_motion_enabled"), false);
    store(QStringLiteral("app_text_preferences_v1"),
          QStringLiteral(R"({"followSystem":false,"scale":1.26,"weight":"bold"})"));
    AppStartValues stored = AppStartValues::read(*preferences, {1280, 800});
    EXPECT_EQ(stored.preset, AppThemePreset::liquidGlassDark);
    EXPECT_FALSE(stored.elegantMotion);
    EXPECT_FALSE(stored.textPreferences.followSystem);
    // The stored 1.26 comes back as 1.3: reading snaps the scale to a step and does not keep the
    // raw number.
    EXPECT_DOUBLE_EQ(stored.textPreferences.scale, 1.3);
    EXPECT_EQ(stored.textPreferences.weight, AppTextWeight::bold);

    // Values of another kind are ignored, not fatal to start-up.
    store(QStringLiteral("app_theme_preset"), qint64(3));
    // The text "false" is not taken as the boolean false. Motion ends up on, which is the default,
    // and not off, which was the last valid value stored above.
    store(QStringLiteral("app_elegant_motion_enabled"), QStringLiteral("false"));
    AppStartValues wrongKinds = AppStartValues::read(*preferences, {1280, 800});
    EXPECT_EQ(wrongKinds.preset, AppThemePreset::classicLight);
    EXPECT_TRUE(wrongKinds.elegantMotion);
}

// Every test must call startWith, because TearDown uses the container without checking that it
// exists.
struct AppRootViewTest : StoredAppearance {
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<AppRouter> router;
    std::unique_ptr<AppRootView> root;
    // The label built last by a route. The widget tree owns it, so this pointer holds only while
    // the router view keeps that page.
    QLabel* page = nullptr;

    // Returns void because ASSERT_TRUE needs it. A failed assertion leaves only this helper, not
    // the test that called it.
    void startWith(AppStartValues values) {
        auto overrides = values.overrides();
        // The container shares the fixture's store, so a test can check in preferences what a
        // controller has saved.
        overrides.push_back(sharedPreferencesProvider.overrideWithValue(preferences));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        RouterConfig config;
        config.initialLocation = QStringLiteral("/verdane");
        for (const char* path : {"/verdane", "/detail"}) {
            config.routes.push_back(GoRoute{QString::fromLatin1(path), {}, [this](const RouteState& state) {
                                                page = new QLabel(state.path);
                                                return page;
                                            }});
        }
        router = std::make_unique<AppRouter>(std::move(config));
        root = std::make_unique<AppRootView>(*container, desktopBackRouterOf(*router), new RouterView(*router));
        root->resize(900, 600);
        root->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    }
    // The root view was built on the container and the router, so it goes first. The container is
    // disposed last, while VERDANE_HOME is still set.
    void TearDown() override {
        root.reset();
        router.reset();
        container->dispose();
        StoredAppearance::TearDown();
    }
};

TEST_F(AppRootViewTest, PagesSeeTheStartValues) {
    AppStartValues values;
    values.preset = AppThemePreset::liquidGlassDark;
    values.elegantMotion = false;
    values.textPreferences = values.textPreferences.copyWith(false, 1.3);
    startWith(values);
    ASSERT_NE(page, nullptr);
    const auto theme = AppTheme::of(page);
    EXPECT_TRUE(theme->dark());
    EXPECT_TRUE(theme->liquid());
    EXPECT_FALSE(AppElegantMotionScope::enabledOf(page));
    // AppMotion::reduce is the opposite reading of the same setting: motion off means reduce is
    // true.
    EXPECT_TRUE(AppMotion::reduce(page));
    const AppMediaData media = AppMediaData::of(page);
    EXPECT_DOUBLE_EQ(media.effectiveTextScale(), 1.3);
    EXPECT_TRUE(media.disableAnimations);  // motion off stops the toolkit's own animations too
}

TEST_F(AppRootViewTest, PresetAndMotionChangesReachOpenPagesLive) {
    startWith({});
    EXPECT_FALSE(AppTheme::of(page)->dark());
    auto themes = container->read(appThemePresetProvider);

    test::await(themes->changePreset(AppThemePreset::liquidGlassDark));
    EXPECT_EQ(root->appliedPreset(), AppThemePreset::liquidGlassDark);
    EXPECT_TRUE(AppTheme::of(page)->liquid());
    EXPECT_EQ(root->palette().color(QPalette::Window), AppTheme::of(page)->palette().color(QPalette::Window));
    ASSERT_NE(root->themeCrossFade(), nullptr);  // the old look fades out while motion is on
    // The first fade has to be over before the last step; otherwise the null check at the end
    // could be looking at this one.
    EXPECT_TRUE(QTest::qWaitFor([&] { return root->themeCrossFade() == nullptr; }, 2000));
    // The key and the text are the ones AppStartValues reads, so the choice survives a restart.
    EXPECT_EQ(preferences->getString(QStringLiteral("app_theme_preset")), QStringLiteral("liquid_glass_dark"));

    auto motion = container->read(appElegantMotionProvider);
    EXPECT_TRUE(test::await(motion->setEnabled(false)));
    EXPECT_FALSE(AppElegantMotionScope::enabledOf(page));
    EXPECT_TRUE(AppMediaData::of(page).disableAnimations);

    test::await(themes->changePreset(AppThemePreset::classicLight));
    EXPECT_FALSE(AppTheme::of(page)->dark());
    EXPECT_EQ(root->themeCrossFade(), nullptr);  // switched at once
}

TEST_F(AppRootViewTest, EscapeGoesBackThroughTheRouter) {
    startWith({});
    // push keeps /verdane underneath, which gives Escape a page to return to.
    router->push(QStringLiteral("/detail"));
    QTest::keyClick(root.get(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return router->path() == QStringLiteral("/verdane"); }, 1000));
}

}  // namespace
}  // namespace verdane
