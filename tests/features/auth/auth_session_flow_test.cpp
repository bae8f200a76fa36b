// The pieces around the pages: the session coordinator's checks, the
// clean-up registry, the repair question of a damaged sign-in, and a page
// that switches language without losing what was typed.
#include "core/auth/session_cleanup.h"
#include "core/storage/storage_providers.h"
#include "core/storage/storage_service.h"
#include "core/theme/app_scope.h"
#include "features/auth/application/session_cleanup_routines.h"
#include "features/auth/presentation/auth_session_coordinator.h"
#include "features/auth/presentation/login_page.h"
#include "tests/features/auth/auth_feature_fixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Shared by both providers and not reset between tests. Each build takes the next number, so a
// changed value proves a rebuild; compare values with earlier ones and do not expect fixed
// numbers.
int renewals = 0;
const Provider<int> perUserCounterProvider{"perUserCounterProvider",
                                           [](Ref&) { return std::make_shared<int>(++renewals); }};
const Provider<int> logoutOnlyCounterProvider{"logoutOnlyCounterProvider",
                                              [](Ref&) { return std::make_shared<int>(++renewals); }};

// Wraps a ready answer in a task, as the login expects its question to be answered asynchronously.
QCoro::Task<bool> answer(bool value) { co_return value; }

class AuthSessionFlowTest : public AuthFeatureTest {
protected:
    void SetUp() override {
        // Must be set before the base SetUp, which opens the container with appOptions. The
        // options stay in the fixture, so a container opened again later gets the same two
        // clean-ups.
        appOptions.wiring = [](ContainerWiring& wiring) {
            addSessionCleanup(wiring, QStringLiteral("perUserCounter"),
                              {.slot = SessionCleanupSlot::goals,
                               .invalidate = [](ProviderContainer& c) { c.invalidate(perUserCounterProvider); }});
            addSessionCleanup(wiring, QStringLiteral("logoutOnlyCounter"),
                              {.slot = SessionCleanupSlot::userPreferences,
                               .logoutOnly = true,
                               .invalidate = [](ProviderContainer& c) { c.invalidate(logoutOnlyCounterProvider); }});
        };
        AuthFeatureTest::SetUp();
    }
};

TEST_F(AuthSessionFlowTest, CleanupsRenewTheRegisteredEntriesInTheirOrder) {
    // Reading builds both entries, and the numbers are copied out. If they are 1 and 2, the login
    // clean-up makes the next read of the first give a new number such as 3, while the second
    // stays 2 until the logout clean-up.
    const int perUser = *container().read(perUserCounterProvider);
    const int logoutOnly = *container().read(logoutOnlyCounterProvider);
    performLoginSuccessCleanup(container());
    EXPECT_NE(*container().read(perUserCounterProvider), perUser);
    EXPECT_EQ(*container().read(logoutOnlyCounterProvider), logoutOnly);
    await(performLogoutCleanup(container()));
    EXPECT_NE(*container().read(logoutOnlyCounterProvider), logoutOnly);
    const auto entries = sessionCleanupEntries(container(), false);
    // Compares neighbours, starting at 1 so that i - 1 stays in range. Entries may share a slot,
    // hence "less or equal".
    for (size_t i = 1; i < entries.size(); ++i) {
        EXPECT_LE(entries[i - 1].slot, entries[i].slot);
    }
}

TEST_F(AuthSessionFlowTest, CoordinatorRefreshesOnlyInTheForegroundAndWhenDue) {
    // Tokens that live 30 s are always due for renewal.
    Json state = service().state(QStringLiteral("auth"));
    // Set before signing in, so that the very first tokens already have the short life.
    state["settings"] = Json{{"accessTtlSeconds", 30}};
    service().setState(QStringLiteral("auth"), state);
    signIn();
    const auto refreshes = [&] { return service().requests("POST", "/api/auth/sessions/refresh").size(); };
    // An interval of one hour is far longer than the test, so each refresh counted here must come
    // from a change of lifecycle state or from the call to check.
    AuthSessionCoordinator coordinator(container(), nullptr, nullptr, std::chrono::hours(1));
    coordinator.setLifecycleState(Qt::ApplicationHidden);
    // Gives a check that was wrongly started the chance to run before the count is taken.
    runPendingEvents();
    EXPECT_FALSE(coordinator.checking());
    EXPECT_EQ(refreshes(), 0);
    coordinator.setLifecycleState(Qt::ApplicationActive);
    // Waits for the request and for the end of the check, as the request is logged before its
    // answer has been handled.
    ASSERT_TRUE(spinUntil([&] { return refreshes() == 1 && !coordinator.checking(); }));
    // A renewal changes the auth state but not the user: no further check runs on its own.
    runPendingEvents();
    EXPECT_FALSE(coordinator.checking());
    EXPECT_EQ(refreshes(), 1);
    // The renewed tokens live 30 s as well, so a check by hand finds them due again and sends the
    // second refresh.
    coordinator.check();
    ASSERT_TRUE(spinUntil([&] { return refreshes() == 2 && !coordinator.checking(); }));
}

TEST_F(AuthSessionFlowTest, DamagedSignInAsksOnceAndDecliningShowsNothing) {
    signIn();
    await(auth()->logout());
    // The remote sign-out finishes before the stored data is damaged.
    ASSERT_TRUE(spinUntil([&] { return sessions()->completedLogouts().size() == 1; }));
    const QString head =
        AuthSessionService::documentKey(ApiConfig::fromEnvironment().apiBaseUrl()) + QStringLiteral(".head");
    // Text that is not valid JSON damages the stored sign-in. The container is then opened again,
    // so that the data is read from storage and not from what the old one held in memory.
    await(container().read(storageServiceProvider)->set(head, QStringLiteral("{broken")));
    openContainer();
    int asked = 0;
    const auto decline = [&asked] {
        ++asked;
        return answer(false);
    };
    await(auth()->loginWithPassword(kPhone, kPassword, decline));
    // The user is asked a single time. Declining ends the login without a failure to show and
    // without leaving the state loading.
    EXPECT_EQ(asked, 1);
    EXPECT_FALSE(auth()->state().failure);
    EXPECT_FALSE(auth()->state().isLoading);
    EXPECT_FALSE(auth()->state().isLoggedIn);

    const auto accept = [] { return answer(true); };
    // The same login with consent to the repair goes through in one call, so the user need not
    // press again.
    await(auth()->loginWithPassword(kPhone, kPassword, accept));
    ASSERT_TRUE(auth()->state().isLoggedIn) << auth()->state().failure->toString().toStdString();
    // Takes the last login in the log, as earlier attempts may have left entries of their own. The
    // installation id sent must be the one the repaired document holds, or the service and this
    // device would disagree on who signed in.
    const Json body = service().requests("POST", "/api/auth/login").last().json();
    EXPECT_EQ(body["session"]["installationId"], sessions()->document()->at("installationId"));
}

TEST_F(AuthSessionFlowTest, LanguageChangeRewritesThePageAndKeepsWhatWasTyped) {
    QWidget window;
    window.setLocale(QLocale(QLocale::Chinese, QLocale::China));
    auto* layout = new QVBoxLayout(&window);
    auto* page = new LoginPage(container());
    layout->addWidget(page);
    window.resize(480, 860);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    EXPECT_EQ(page->findChild<QPushButton*>(QStringLiteral("login-button"))->text(), QStringLiteral("登录"));
    QTest::keyClicks(page->findChild<QLineEdit*>(QStringLiteral("login-phone-field")), kPhone);
    // Moves from simplified to traditional Chinese, where the button reads differently. No events
    // are processed before the checks, so the page has to rewrite itself during this call.
    window.setLocale(QLocale(QLocale::Chinese, QLocale::TraditionalChineseScript, QLocale::Taiwan));
    EXPECT_EQ(page->findChild<QPushButton*>(QStringLiteral("login-button"))->text(), QStringLiteral("登入"));
    // The widgets are searched for again, because the change of language may have replaced them;
    // the typed number must have been carried over.
    EXPECT_EQ(page->findChild<QLineEdit*>(QStringLiteral("login-phone-field"))->text(), kPhone);
}

}  // namespace
}  // namespace verdane::test
