/*
 * Runs the application's start-up and its root widget against a preferences store kept in a
 * temporary folder. The base fixture points VERDANE_HOME at that folder and opens the store, so a
 * test decides what is stored before the code under test reads it. One group reads start values
 * straight from the store, one runs startApplication as a whole, and one builds MyApp on a
 * container whose sign-in flag the test switches. Windows are built on the provider container, so
 * the fixtures destroy the window before they dispose of the container.
 */
#include "app/app_router_provider.h"
#include "app/app_start_up.h"
#include "app/app_start_values.h"
#include "app/my_app.h"
#include "app/routed_app_view.h"
#include "core/di/provider.h"
#include "core/navigation/app_route_path.h"
#include "core/navigation/router_view.h"
#include "core/storage/preferences_store.h"
#include "core/storage/storage_providers.h"
#include "core/theme/app_media_data.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_motion_controller.h"
#include "core/theme/app_theme_controller.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/auth/application/auth_providers.h"
#include "features/privacy/application/privacy_providers.h"

#include "tests/support/async.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace verdane {
namespace {

// The signed-in flag the sign-in feature would publish, switched by the test.
const Provider<StateController<bool>> testSignedInProvider =
    makeStateProvider<bool>(QStringLiteral("testSignedInProvider"), [](Ref&) { return false; });

// Dialog routes are looked up among the application's top-level widgets, not below the root
// window. A route that is already closing is left out even while it is still on screen, so 0 means
// that no dialog is staying, not that its object is gone.
int visibleDialogRoutes() {
    int count = 0;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        auto* route = qobject_cast<AppDialogRoute*>(window);
        count += route && route->isVisible() && !route->closing() ? 1 : 0;
    }
    return count;
}

// gtest builds a new fixture for each test, so the temporary folder, and with it the store, starts
// out empty each time and is deleted with the fixture.
struct StoredAppearance : ::testing::Test {
    QTemporaryDir home;
    std::shared_ptr<PreferencesStore> preferences;

    void SetUp() override {
        // Has to be set before the store is opened, or the test would work on the preferences in
        // the user's own home.
        qputenv("VERDANE_HOME", home.path().toUtf8());
        preferences = test::await(PreferencesStore::open());
    }
    void TearDown() override { qunsetenv("VERDANE_HOME"); }

    // Waits for the write to end, so that a read on the test's next line sees the value. The value
    // may be of a kind the reader does not expect, which the last part of the next test relies on.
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
    // All text preferences lie in one JSON object under one key. The scale of 1.26 is expected
    // back as 1.3, so the reader has to snap it to a coarser step instead of handing it on as
    // stored.
    store(QStringLiteral("app_text_preferences_v1"),
          QStringLiteral(R"({"followSystem":false,"scale":1.26,"weight":"bold"})"));
    // Language and country have separate keys and come back joined: zh and TW give zh_TW.
    store(QStringLiteral("language_code"), QStringLiteral("zh"));
    store(QStringLiteral("country_code"), QStringLiteral("TW"));
    AppStartValues stored = AppStartValues::read(*preferences, {1280, 800});
    EXPECT_EQ(stored.preset, AppThemePreset::liquidGlassDark);
    EXPECT_FALSE(stored.elegantMotion);
    EXPECT_FALSE(stored.textPreferences.followSystem);
    EXPECT_DOUBLE_EQ(stored.textPreferences.scale, 1.3);
    EXPECT_EQ(stored.textPreferences.weight, AppTextWeight::bold);
    EXPECT_EQ(stored.locale.toString(), QStringLiteral("zh_TW"));

    // Values of another kind are ignored, not fatal to start-up.
    store(QStringLiteral("app_theme_preset"), qint64(3));
    // This is the text false, not the boolean. The reader must fall back to the default of true;
    // converting the text would give false and fail the check below.
    store(QStringLiteral("app_elegant_motion_enabled"), QStringLiteral("false"));
    AppStartValues wrongKinds = AppStartValues::read(*preferences, {1280, 800});
    EXPECT_EQ(wrongKinds.preset, AppThemePreset::classicLight);
    EXPECT_TRUE(wrongKinds.elegantMotion);
}

// startApplication reports through app: a window and its container when it succeeds, a message box
// in failure when a step fails. exitCode stays empty until the exit callback runs, which keeps
// "not asked to exit" apart from an exit with 0.
struct StartUpTest : StoredAppearance {
    RunningApp app;
    std::optional<int> exitCode;

    void TearDown() override {
        // The window goes first because it is built on the container. The container is checked
        // because a start that failed may not have made one.
        app.window.reset();
        if (app.container) {
            app.container->dispose();
        }
        delete app.failure;
        // Puts back Qt's default. The setting belongs to the whole process and would otherwise
        // carry over into later tests.
        QApplication::setQuitOnLastWindowClosed(true);
        StoredAppearance::TearDown();
    }
    void start() {
        // The size is fixed so that the result does not depend on the machine's screen, and the
        // exit callback only notes the code, which keeps the test process alive.
        test::await(startApplication(app, {[] { return QSizeF(1280, 800); }, [this](int code) { exitCode = code; }}));
    }
};

TEST_F(StartUpTest, FirstStartWritesNothingAndShowsTheConsentPage) {
    const QString file = PreferencesStore::defaultFilePath();
    // The fixture has already opened the store, so the file's presence is noted here and compared
    // after the start. Expecting it to be absent would make the test depend on whether open()
    // creates the file.
    const bool existed = QFile::exists(file);
    start();
    ASSERT_NE(app.window, nullptr);
    EXPECT_EQ(QFile::exists(file), existed);
    EXPECT_EQ(app.window->windowTitle(), QStringLiteral("Verdane"));
    EXPECT_FALSE(app.window->routed());
    EXPECT_NE(app.window->findChild<QWidget*>(QStringLiteral("privacy-notice-app")), nullptr);
    EXPECT_NE(app.window->findChild<QWidget*>(QStringLiteral("privacy-consent-page")), nullptr);
    EXPECT_TRUE(app.container->read(appElegantMotionProvider)->state().enabled);
    // The router (and with it anything online) waits for consent.
    EXPECT_FALSE(app.container->exists(goRouterProvider));
    EXPECT_EQ(app.licenses.collect().size(), 4);
    // Catches an entry that has a label but hardly any text: each one needs at least four
    // paragraphs.
    for (const LicenseEntry& entry : app.licenses.collect()) {
        EXPECT_GT(entry.paragraphs.size(), 3) << entry.label.toStdString();
    }
}

TEST_F(StartUpTest, TheConsentPagesLegalLinksOpenTheDocumentsOnTheirOwnSurface) {
    start();
    ASSERT_NE(app.window, nullptr);
    app.window->setLocale(QLocale(QLocale::English));
    // Both links are followed in the same window, so the second round also shows that closing the
    // first document left the notice usable.
    for (const char* link : {"privacy-notice-policy", "privacy-notice-agreement"}) {
        SCOPED_TRACE(link);
        auto* button = app.window->findChild<QPushButton*>(QString::fromLatin1(link));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        // The predicate keeps the route it found, so the checks after the wait look at the very
        // widget that ended it. Closing routes are passed over, or the second round could pick up
        // the first document on its way out.
        AppDialogRoute* route = nullptr;
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                for (QWidget* window : QApplication::topLevelWidgets()) {
                    if (auto* shown = qobject_cast<AppDialogRoute*>(window);
                        shown && shown->isVisible() && !shown->closing()) {
                        route = shown;
                    }
                }
                return route != nullptr;
            },
            2000));
        // The document itself, filling the window on an opaque surface; not a placeholder over the notice.
        QWidget* page = route->findChild<QWidget*>(QStringLiteral("legal-document-page"));
        ASSERT_NE(page, nullptr);
        EXPECT_TRUE(page->autoFillBackground());
        EXPECT_EQ(page->size(), route->size());
        EXPECT_FALSE(route->findChild<QLabel*>(QStringLiteral("legal-document-body"))->text().isEmpty());
        QTest::mouseClick(route->findChild<QWidget*>(QStringLiteral("legal-document-close")), Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return visibleDialogRoutes() == 0; }, 2000));
        EXPECT_NE(app.window->findChild<QWidget*>(QStringLiteral("privacy-consent-page")), nullptr);
    }
}

TEST_F(StartUpTest, StoredConsentStartsTheRoutedApplicationOnTheSignInPath) {
    // Consent is stored as the accepted revision, not as a yes or no. This value starts the routed
    // application, while an earlier revision, used in a MyAppTest case, still brings up the
    // notice.
    store(QStringLiteral("privacy_notice_accepted_revision"), QStringLiteral("2026-10-19"));
    start();
    ASSERT_NE(app.window, nullptr);
    EXPECT_TRUE(app.window->routed());
    EXPECT_EQ(app.container->read(goRouterProvider)->path(), QStringLiteral("/login"));
}

TEST_F(StartUpTest, AnUncaughtStepFailureShowsTheStepAndExitsWithAnError) {
    // The preferences file's place is taken by a folder: the store cannot be opened.
    ASSERT_TRUE(QDir().mkpath(PreferencesStore::defaultFilePath()));
    // The await inside start() returns normally although a step fails: the failure is shown
    // through app and does not reach the test as an exception.
    start();
    EXPECT_EQ(app.window, nullptr);
    ASSERT_NE(app.failure, nullptr);
    EXPECT_TRUE(app.failure->isVisible());
    EXPECT_TRUE(app.failure->text().contains(QStringLiteral("open the preferences")));
    // The failure alone does not ask for an exit. The code is empty while the box is open and
    // becomes 1 when it is confirmed.
    EXPECT_FALSE(exitCode.has_value());
    app.failure->button(QMessageBox::Ok)->click();
    EXPECT_EQ(exitCode, 1);
}

// Builds MyApp directly, without startApplication, so that a test can hand in start values and a
// sign-in state of its own.
struct MyAppTest : StoredAppearance {
    std::unique_ptr<ProviderContainer> container;
    std::unique_ptr<MyApp> root;
    int documentsOpened = 0;

    // Consent has to be in the store before this call, which is why tests of the routed pages call
    // accept() first.
    void startWith(AppStartValues values, bool signedIn = false) {
        // The language is set both in the store and in the start values, so the two sources agree
        // and the texts are English.
        store(QStringLiteral("language_code"), QStringLiteral("en"));
        values.locale = AppLocale{QStringLiteral("en"), {}, {}};
        std::vector<ProviderOverride> overrides{sharedPreferencesProvider.overrideWithValue(preferences)};
        for (auto& value : values.overrides()) {
            overrides.push_back(std::move(value));
        }
        // The flag is watched, not just read: a later setSignedIn() then recomputes the sign-in
        // state, and the router can react while the application runs.
        overrides.push_back(isLoggedInProvider.overrideWith(
            [](Ref& ref) { return std::make_shared<bool>(ref.watch(testSignedInProvider)->state()); }));
        container = std::make_unique<ProviderContainer>(std::move(overrides));
        // Set before the window is built, so the first path is already chosen for the right
        // sign-in state.
        container->read(testSignedInProvider)->setState(signedIn);
        root = std::make_unique<MyApp>(*container, LegalDocumentOpeners{[this](QWidget*) { ++documentsOpened; },
                                                                        [this](QWidget*) { ++documentsOpened; }});
        root->resize(900, 600);
        root->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(root.get()));
    }
    void TearDown() override {
        // Same order as in StartUpTest: the window before its container. The container is null if
        // a test stopped before startWith() made it.
        root.reset();
        if (container) {
            container->dispose();
        }
        StoredAppearance::TearDown();
    }
    void accept() { store(QStringLiteral("privacy_notice_accepted_revision"), QStringLiteral("2026-10-19")); }
    AppRouter& router() { return *container->read(goRouterProvider); }
    // Gives null when the root holds no RouterView. The page is looked up on each call because
    // navigation can replace it, and a pointer kept from before could then be stale.
    QWidget* page() const {
        auto* view = root->findChild<RouterView*>();
        return view ? view->currentPage() : nullptr;
    }
    void setSignedIn(bool signedIn) { container->read(testSignedInProvider)->setState(signedIn); }
};

TEST_F(MyAppTest, AgreeingSwitchesToTheRoutedApplicationWithoutNavigating) {
    // An outdated revision counts as no consent, so the notice is shown although something is
    // stored.
    store(QStringLiteral("privacy_notice_accepted_revision"), QStringLiteral("2025-01-01"));
    startWith({});
    EXPECT_FALSE(root->routed());
    auto* agree = root->findChild<QPushButton*>(QStringLiteral("privacy-notice-agree"));
    ASSERT_NE(agree, nullptr);
    QTest::mouseClick(agree, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return root->routed(); }, 5000));
    EXPECT_EQ(root->findChild<QWidget*>(QStringLiteral("privacy-notice-app")), nullptr);
    EXPECT_NE(qobject_cast<RoutedAppView*>(root->content()), nullptr);
    EXPECT_EQ(router().path(), QStringLiteral("/login"));
    // A single entry on the stack means that the notice was not a route: there is nothing to go
    // back to after agreeing.
    EXPECT_EQ(router().stack().size(), 1u);
}

TEST_F(MyAppTest, PagesSeeTheStartValuesAndTheConsentPageKeepsAnimations) {
    AppStartValues values;
    values.preset = AppThemePreset::liquidGlassDark;
    values.elegantMotion = false;
    // Following the system is switched off together with setting the scale, so that the effective
    // scale is 1.3 whatever the platform reports.
    values.textPreferences = values.textPreferences.copyWith(false, 1.3);
    startWith(values);
    auto* consentPage = root->findChild<QWidget*>(QStringLiteral("privacy-consent-page"));
    ASSERT_NE(consentPage, nullptr);
    EXPECT_TRUE(AppTheme::of(consentPage)->liquid());
    // With the setting off, the application's own motion is off on the notice, yet the toolkit's
    // animations keep running there. The routed page further down has both off.
    EXPECT_FALSE(AppElegantMotionScope::enabledOf(consentPage));
    EXPECT_FALSE(AppMediaData::of(consentPage).disableAnimations);
    EXPECT_DOUBLE_EQ(AppMediaData::of(consentPage).effectiveTextScale(), 1.3);

    // Consent is given through the controller, not the button, so the switch is complete when the
    // await returns and needs no further wait.
    test::await(container->read(privacyConsentProvider)->accept());
    ASSERT_TRUE(root->routed());
    QWidget* shown = page();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(AppTheme::of(shown)->dark());
    EXPECT_TRUE(AppMotion::reduce(shown));
    EXPECT_TRUE(AppMediaData::of(shown).disableAnimations);  // motion off stops the toolkit's own animations too
}

TEST_F(MyAppTest, PresetChangesFadeWhileMotionIsOnAndSwitchAtOnceOtherwise) {
    accept();
    startWith({}, true);
    auto themes = container->read(appThemePresetProvider);
    test::await(themes->changePreset(AppThemePreset::liquidGlassDark));
    EXPECT_EQ(root->appliedPreset(), AppThemePreset::liquidGlassDark);
    EXPECT_TRUE(AppTheme::of(page())->liquid());
    // The new theme is already applied at this point. The fade is an object of its own that exists
    // while it runs and has to be gone within two seconds.
    ASSERT_NE(root->themeCrossFade(), nullptr);
    EXPECT_TRUE(QTest::qWaitFor([&] { return root->themeCrossFade() == nullptr; }, 2000));

    EXPECT_TRUE(test::await(container->read(appElegantMotionProvider)->setEnabled(false)));
    EXPECT_TRUE(AppMediaData::of(page()).disableAnimations);
    test::await(themes->changePreset(AppThemePreset::classicLight));
    EXPECT_FALSE(AppTheme::of(page())->dark());
    // Checked without a wait, since with motion off no fade may have been started at all.
    EXPECT_EQ(root->themeCrossFade(), nullptr);
}

TEST_F(MyAppTest, PathSyncFollowsTheRouterAndUnknownPathsShowTheErrorPage) {
    accept();
    startWith({}, true);
    auto path = container->read(currentAppRoutePathProvider);
    ASSERT_TRUE(QTest::qWaitFor([&] { return path->state() == QStringLiteral("/verdane"); }, 2000));
    // The path provider follows the router with a delay, hence the wait, and leaves out the query:
    // /goals?filter=done arrives as /goals.
    router().go(QStringLiteral("/goals?filter=done"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return path->state() == QStringLiteral("/goals"); }, 2000));

    router().go(QStringLiteral("/no/such/page"));
    QCoreApplication::processEvents();
    auto* home = root->findChild<QPushButton*>(QStringLiteral("router-error-home"));
    ASSERT_NE(home, nullptr);
    QTest::mouseClick(home, Qt::LeftButton);
    EXPECT_EQ(router().path(), QStringLiteral("/verdane"));
}

TEST_F(MyAppTest, SigningOutFromAPushedPageWithADialogLandsOnSignInWithNothingOver) {
    accept();
    startWith({}, true);
    router().push(QStringLiteral("/settings"));
    // Sixty seconds is far longer than this test waits, so a bar that is gone at the end was
    // removed by signing out and did not time out.
    RefreshSnackBar::show(page(), QStringLiteral("Saved"), std::chrono::milliseconds(60000));
    bool dialogEnded = false;
    // The widget and the flag are parameters, not captures: a coroutine keeps its parameters in
    // its own frame, while captures would vanish with the lambda object at the end of this
    // statement. The flag is a reference, so it has to outlive the task.
    auto dialog = [](QWidget* over, bool& ended) -> QCoro::Task<> {
        AppDialogBuilder builder = [] { return new QLabel(QStringLiteral("dialog")); };
        auto dialog = showAppAnchoredDialog(over, std::move(builder));
        co_await std::move(dialog);
        ended = true;
    }(page(), dialogEnded);
    ASSERT_TRUE(QTest::qWaitFor([&] { return visibleDialogRoutes() == 1; }, 1000));

    // Nothing navigates here. The router must notice the changed flag, drop the pushed page and
    // end the dialog, which lets the coroutine above finish.
    setSignedIn(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return router().path() == QStringLiteral("/login"); }, 2000));
    EXPECT_EQ(router().stack().size(), 1u);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialogEnded; }, 2000));
    EXPECT_EQ(visibleDialogRoutes(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return root->findChildren<RefreshSnackBar*>().isEmpty(); }, 1000));

    setSignedIn(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return router().path() == QStringLiteral("/verdane"); }, 2000));
}

TEST_F(MyAppTest, EscapeGoesBackThroughTheRouter) {
    accept();
    startWith({}, true);
    router().push(QStringLiteral("/settings"));
    // The key goes to the root window, not to the page. /settings was pushed over /verdane, so one
    // step back ends there.
    QTest::keyClick(root.get(), Qt::Key_Escape);
    EXPECT_TRUE(QTest::qWaitFor([&] { return router().path() == QStringLiteral("/verdane"); }, 1000));
}

}  // namespace
}  // namespace verdane
