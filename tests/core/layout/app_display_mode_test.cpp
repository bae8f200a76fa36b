/*
 * Checks the display mode from its stored text to the widgets that obey it. Stored JSON and a
 * window size resolve to settings, and settings yield the allowed orientations. The controller
 * saves a change by writing orientations first and the store second, and undoes both settings and
 * orientations if the store fails. A scope then publishes on a widget whether the expanded layout
 * is allowed. The controller and scope tests share a fixture whose recording writer shows which
 * orientations were set and in what order.
 */
#include "core/layout/app_display_mode.h"

#include "core/layout/app_display_mode_scope.h"
#include "core/theme/app_scope.h"

#include "core/storage/preferences_store.h"
#include "core/storage/storage_providers.h"
#include "tests/support/async.h"

#include <QCoroTimer>
#include <QDir>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::await;
using O = DeviceOrientation;

TEST(AppDisplaySettings, ResolveUsesStoredTabletModeElseTheWindowSize) {
    struct Case {
        QSizeF size;
        std::optional<QString> stored;
        AppDisplaySettings expected;
    };
    // A stored boolean tabletMode beats the window, so 300 by 300 can be a tablet and 1280 by 800
    // need not be. Each field is judged by itself: a missing or non-boolean tabletMode falls back
    // to the size, and such a lockLandscape to true. Text that is not JSON, or not an object,
    // counts as nothing stored.
    for (const Case& c : {
             Case{{1280, 800}, std::nullopt, {true, true}},
             Case{{1024, 599}, std::nullopt, {false, true}},
             Case{{1280, 800}, QStringLiteral(R"({"tabletMode":false})"), {false, true}},
             Case{{300, 300}, QStringLiteral(R"({"tabletMode":true,"lockLandscape":false})"), {true, false}},
             Case{{300, 300}, QStringLiteral(R"({"tabletMode":true,"lockLandscape":"no"})"), {true, true}},
             Case{{1280, 800}, QStringLiteral(R"({"lockLandscape":false})"), {true, true}},
             Case{{1280, 800}, QStringLiteral(R"({"tabletMode":"false"})"), {true, true}},
             Case{{1280, 800}, QStringLiteral("{not json"), {true, true}},
             Case{{500, 900}, QStringLiteral("[true]"), {false, true}},
         }) {
        EXPECT_EQ(AppDisplaySettings::resolve(c.size, c.stored), c.expected)
            << c.stored.value_or(QStringLiteral("-")).toStdString();
    }
}

TEST(AppDisplaySettings, EncodingAndOrientations) {
    EXPECT_EQ((AppDisplaySettings{true, false}).encode(),
              QStringLiteral(R"({"tabletMode":true,"lockLandscape":false})"));
    // Without tablet mode only upright portrait is allowed, even with the lock off. The lists are
    // compared element by element, so their order is part of the expectation.
    EXPECT_EQ((AppDisplaySettings{false, false}).preferredOrientations(), QList<O>{O::portraitUp});
    EXPECT_EQ((AppDisplaySettings{true, true}).preferredOrientations(),
              (QList<O>{O::landscapeLeft, O::landscapeRight}));
    EXPECT_EQ((AppDisplaySettings{true, false}).preferredOrientations(),
              (QList<O>{O::portraitUp, O::landscapeLeft, O::portraitDown, O::landscapeRight}));
    // An empty optional keeps the current value; only lockLandscape changes here.
    EXPECT_EQ((AppDisplaySettings{true, true}).copyWith(std::nullopt, false), (AppDisplaySettings{true, false}));
}

TEST(AppDisplaySettings, PlatformNames) {
    // The mixed spellings show that letter case does not matter, which "Ohos" below confirms for
    // the Harmony check.
    for (const char* name : {"android", "iOS", "OHOS"}) {
        EXPECT_TRUE(supportsMobileDisplayMode(QString::fromLatin1(name))) << name;
    }
    for (const char* name : {"windows", "linux", "macos", ""}) {
        EXPECT_FALSE(supportsMobileDisplayMode(QString::fromLatin1(name))) << name;
    }
    EXPECT_TRUE(isHarmonyPlatformName(QStringLiteral("Ohos")));
    EXPECT_FALSE(isHarmonyPlatformName(QStringLiteral("android")));
    EXPECT_FALSE(isHarmonyOS());
}

class AppDisplayModeControllerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be set before the store opens, so that a path taken from this variable falls inside
        // the temporary directory.
        qputenv("VERDANE_HOME", home_.path().toUtf8());
        prefs_ = await(PreferencesStore::open());
    }
    // The variable belongs to the whole process, and the directory goes away with the fixture, so
    // later tests must not inherit it.
    void TearDown() override { qunsetenv("VERDANE_HOME"); }

    // The platform takes a moment to apply an orientation.
    QCoro::Task<> writeLater(QList<O> orientations) {
        // The 20 ms suspension keeps a save in flight long enough for a test to look at it
        // halfway. The orientations are taken by value because they must outlive the caller across
        // the suspension.
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(20));
        co_await std::move(pause);
        // Recorded after the pause, so written_ lists completed writes; the fixture must outlive
        // any write still pending.
        written_.append(orientations);
    }

    // Builds the providers around the given store, starting from tablet mode off and the lock on.
    // With supported false, the support flag and the writer keep their own defaults, which is how
    // the desktop tests get desktop behaviour.
    std::unique_ptr<ProviderContainer> container(std::shared_ptr<PreferencesStore> prefs, bool supported) {
        auto writer = std::make_shared<AppOrientationWriter>(
            [this](QList<O> orientations) { return writeLater(std::move(orientations)); });
        std::vector<ProviderOverride> overrides{
            sharedPreferencesProvider.overrideWithValue(prefs),
            initialAppDisplaySettingsProvider.overrideWithValue(
                std::make_shared<AppDisplaySettings>(AppDisplaySettings{false, true}))};
        if (supported) {
            overrides.push_back(mobileDisplayModeSupportedProvider.overrideWithValue(std::make_shared<bool>(true)));
            overrides.push_back(appOrientationWriterProvider.overrideWithValue(writer));
        }
        return std::make_unique<ProviderContainer>(std::move(overrides));
    }

    QTemporaryDir home_;
    std::shared_ptr<PreferencesStore> prefs_;
    // One inner list for each call of the writer, in order of completion.
    QList<QList<O>> written_;
};

TEST_F(AppDisplayModeControllerTest, OnTheDesktopSavesAreRefusedAndNothingIsStored) {
    auto c = container(prefs_, false);
    EXPECT_FALSE(*c->read(mobileDisplayModeSupportedProvider));
    auto controller = c->read(appDisplayModeProvider);
    EXPECT_FALSE(await(controller->setTabletMode(true)));
    EXPECT_FALSE(await(controller->setLockLandscape(false)));
    EXPECT_FALSE(prefs_->containsKey(AppDisplaySettings::storageKey));
    // The state holds the settings and then the saving flag: the refused calls left the initial
    // settings in place and no save pending.
    EXPECT_EQ(controller->state(), (AppDisplayState{{false, true}, false}));
}

TEST_F(AppDisplayModeControllerTest, SupportedSaveSetsOrientationsStoresAndRefusesAConcurrentSave) {
    auto c = container(prefs_, true);
    auto controller = c->read(appDisplayModeProvider);
    // Deliberately not awaited: the call runs up to its first suspension, which leaves the new
    // settings already visible and saving set while the orientation write is still waiting.
    auto saving = controller->setTabletMode(true);
    EXPECT_TRUE(controller->state().saving);
    EXPECT_EQ(controller->state().settings, (AppDisplaySettings{true, true}));
    // Has to come before the first save is awaited, or there would be nothing to collide with. The
    // refused call leaves no trace: one orientation write below, and lockLandscape still true in
    // the store.
    EXPECT_FALSE(await(controller->setLockLandscape(false)));
    EXPECT_TRUE(await(std::move(saving)));
    EXPECT_EQ(controller->state(), (AppDisplayState{{true, true}, false}));
    EXPECT_EQ(written_, (QList<QList<O>>{{O::landscapeLeft, O::landscapeRight}}));
    EXPECT_EQ(prefs_->getString(AppDisplaySettings::storageKey),
              QStringLiteral(R"({"tabletMode":true,"lockLandscape":true})"));
}

TEST_F(AppDisplayModeControllerTest, FailedStorageWriteRestoresOrientationsAndSettings) {
    // This write brings the preferences file into being. The next store's path treats that file as
    // a directory, so opening it works but saving to it cannot.
    await(prefs_->setBool(QStringLiteral("occupy"), true));  // support/shared_preferences.json is a file
    auto blocked = await(PreferencesStore::open(PreferencesStore::defaultFilePath() + QStringLiteral("/inner.json")));
    auto c = container(blocked, true);
    auto controller = c->read(appDisplayModeProvider);
    EXPECT_FALSE(await(controller->setTabletMode(true)));
    EXPECT_EQ(controller->state(), (AppDisplayState{{false, true}, false}));
    // The first entry is the attempted tablet mode, the second the way back to the initial
    // settings. It shows that orientations are set before the store is written.
    EXPECT_EQ(written_, (QList<QList<O>>{{O::landscapeLeft, O::landscapeRight}, {O::portraitUp}}));
    await(controller->reapply());
    EXPECT_EQ(written_.last(), QList<O>{O::portraitUp});
}

// Counts the scope notifications a view below the scope receives.
class ScopeListener : public QWidget {
public:
    using QWidget::QWidget;
    int changes = 0;

protected:
    bool event(QEvent* event) override {
        // The type is tested before the cast, since event() receives every kind of event. The key
        // then leaves out changes published by other scopes.
        if (event->type() == AppScopeChangedEvent::eventType() &&
            static_cast<AppScopeChangedEvent*>(event)->key() == AppDisplayModeData::scopeKey) {
            ++changes;
        }
        return QWidget::event(event);
    }
};

TEST_F(AppDisplayModeControllerTest, ScopeOnTheDesktopAlwaysAllowsTheExpandedLayout) {
    await(prefs_->setString(AppDisplaySettings::storageKey, QStringLiteral(R"({"tabletMode":false})")));
    auto c = container(prefs_, false);
    QWidget root;
    auto* view = new ScopeListener(&root);
    // Before any scope exists, a view finds no published value and the expanded layout is allowed.
    EXPECT_TRUE(AppDisplayModeData::allowsExpandedLayoutOf(view));
    // Declared after the root and the container it refers to, so it is destroyed before them.
    AppDisplayModeScope scope(&root, *c);
    // Tablet mode is off in the container's settings, yet without mobile display support it does
    // not restrict the layout.
    EXPECT_TRUE(scope.allowsExpandedLayout());
    EXPECT_TRUE(AppDisplayModeData::allowsExpandedLayoutOf(view));
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(written_.isEmpty());
}

TEST_F(AppDisplayModeControllerTest, ScopeFollowsTabletModeAndReappliesOnResume) {
    auto c = container(prefs_, true);
    QWidget root;
    auto* view = new ScopeListener(&root);
    AppDisplayModeScope scope(&root, *c);
    EXPECT_FALSE(AppDisplayModeData::allowsExpandedLayoutOf(view));
    // Creating the scope may already have notified the view, so later changes are counted from
    // here.
    const int published = view->changes;

    auto controller = c->read(appDisplayModeProvider);
    // Changes the settings but not whether the expanded layout is allowed, and the scope notifies
    // only about the latter.
    EXPECT_TRUE(await(controller->setLockLandscape(false)));
    EXPECT_EQ(view->changes, published) << "the flag did not change";
    EXPECT_TRUE(await(controller->setTabletMode(true)));
    EXPECT_TRUE(AppDisplayModeData::allowsExpandedLayoutOf(view));
    EXPECT_EQ(view->changes, published + 1);

    const qsizetype writes = written_.size();
    // Leaving and returning to the foreground is imitated by emitting the application's signal
    // directly.
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationInactive);
    Q_EMIT qApp->applicationStateChanged(Qt::ApplicationActive);
    // The reapplied orientations are recorded only after the writer's pause, so the test has to
    // keep the event loop turning.
    test::spinUntil([&] { return written_.size() > writes; });
    EXPECT_EQ(written_.size(), writes + 1);
    // All four orientations, because the steps above left tablet mode on and the landscape lock
    // off.
    EXPECT_EQ(written_.last(), (QList<O>{O::portraitUp, O::landscapeLeft, O::portraitDown, O::landscapeRight}));
}

}  // namespace
}  // namespace verdane
