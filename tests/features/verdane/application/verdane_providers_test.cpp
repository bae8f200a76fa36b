// The container entries of the action records for one account, and the home
// refresh: what an account change renews, what the gate tells a controller
// that waits on it, and the one message of a refresh.
#include "core/error/app_exceptions.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/auth/application/session_cleanup_routines.h"
#include "features/plugins/application/plugin_providers.h"
#include "features/verdane/application/verdane_refresh.h"
#include "core/storage/storage_providers.h"
#include "core/storage/storage_service.h"
#include "features/verdane/domain/services/ai_analysis_service.h"
#include "tests/features/verdane/application/verdane_controller_fixture.h"

#include <gtest/gtest.h>

#include <QWidget>

namespace verdane::test {
namespace {

// Both parameters are taken by value, so the awaited task and the result string live in the
// coroutine's own frame while it is suspended. The string stays empty until the wait ends:
// "passed" if the gate opened, the error's text if it was ended with a NetworkException.
QCoro::Task<> verdaneGateOutcome(QCoro::Task<> waiting, std::shared_ptr<QString> failure) {
    try {
        co_await std::move(waiting);
        *failure = QStringLiteral("passed");
    } catch (const NetworkException& error) {
        *failure = error.toString();
    }
}

// settle() is left out on purpose: it would open the gate, and the waiting task would then end
// with "passed" before the sign-out could end it.
TEST_F(VerdaneControllerTest, AnAccountChangeRenewsTheEntriesAndEndsTheOldGate) {
    seedActions(3);
    seedCommitments({});
    openContainer();
    // Holding the old controller keeps the object alive after the container drops it, so mounted()
    // can still be asked, and a new controller cannot turn up at the same address and spoil the
    // comparison.
    const auto first = controller();
    const auto gate = container->read(historyReadGateProvider);
    // The flags of u1 and of the guest are kept apart.
    const auto storage = container->read(storageServiceProvider);
    // Written straight to storage under a key that carries the user id, so the service has to
    // build the same key for u1 to find it. After the sign-out the same action id must read as not
    // unread.
    await(storage->set(QStringLiteral("ai_analysis_unread_user_u1::a1"), true));
    EXPECT_TRUE(await(container->read(aiAnalysisServiceProvider)->isUnread(QStringLiteral("a1"))));
    ASSERT_TRUE(spinUntil([&] { return first->state().actions.size() == 3; }));
    auto failure = std::make_shared<QString>();
    auto waiting = verdaneGateOutcome(gate->waitForIdle(), failure);
    // Precondition: the three actions are already loaded, yet the synchronisation is still under
    // way because manual time has not passed the start-up delay.
    ASSERT_TRUE(first->state().isSyncingInBackground);

    await(auth->logout());
    ASSERT_TRUE(spinUntil([&] { return !failure->isEmpty(); }));
    EXPECT_EQ(*failure, QStringLiteral("AppException: 历史读取已结束，本机内容已保留"));
    EXPECT_FALSE(first->mounted());
    EXPECT_NE(container->read(historyReadGateProvider), gate);
    EXPECT_NE(controller(), first);
    EXPECT_FALSE(await(container->read(aiAnalysisServiceProvider)->isUnread(QStringLiteral("a1"))));
}

// The counterpart of the account change: the auth controller is touched but u1 stays signed in, so
// the very same objects must remain, or loaded records and a running wait would be lost.
TEST_F(VerdaneControllerTest, ASignInStateChangeForTheSameUserKeepsTheAccountsEntries) {
    seedActions(1);
    seedCommitments({});
    openContainer();
    const auto first = controller();
    const auto gate = container->read(historyReadGateProvider);
    auth->clearError();
    EXPECT_EQ(controller(), first);
    EXPECT_TRUE(first->mounted());
    EXPECT_EQ(container->read(historyReadGateProvider), gate);
}

TEST_F(VerdaneControllerTest, SignInCleanUpRenewsTheController) {
    seedActions(1);
    seedCommitments({});
    openContainer();
    const auto first = controller();
    // Nobody signs out here and the user stays u1, so the renewal can only come from the clean-up
    // itself.
    performLoginSuccessCleanup(*container);
    EXPECT_FALSE(first->mounted());
    EXPECT_NE(controller(), first);
}

// The home refresh with the practice plugins switched as given and a practice
// refresh that answers `practiceAnswer`.
class VerdaneRefreshTest : public VerdaneControllerTest {
protected:
    // A fresh counter is made before the container opens, since the override copies the pointer. A
    // late call from an earlier container would thus count on its own counter and not on this one.
    void openWith(PluginSwitches switches, bool practiceAnswer) {
        practiceCalls = std::make_shared<int>(0);
        openContainer({pluginControllerProvider.overrideWith(
                           [switches](Ref&) { return std::make_shared<PluginController>(switches); }),
                       practiceHomeRefreshProvider.overrideWithValue(std::make_shared<PracticeHomeRefresh>(
                           [calls = practiceCalls, practiceAnswer](ProviderContainer&, bool automatic) {
                               return practiceRefresh(calls, practiceAnswer, automatic);
                           }))});
        // Start-up synchronisation must be over before a case scripts a one-time answer, otherwise
        // the start-up load could use it up before the refresh asks.
        settle();
    }
    static QCoro::Task<bool> practiceRefresh(std::shared_ptr<int> calls, bool answer, bool automatic) {
        ++*calls;
        // An automatic call answers false even when `answer` is true, so a case expecting
        // `updated` with practice on also proves that the home refresh passes automatic as false.
        co_return answer && !automatic;
    }
    QStringList snackBarTexts() const {
        QStringList texts;
        for (const auto* bar : view.findChildren<RefreshSnackBar*>()) {
            texts << bar->text();
        }
        return texts;
    }

    QWidget view;
    std::shared_ptr<int> practiceCalls;
};

TEST_F(VerdaneRefreshTest, TheOutcomeCombinesTheActionsAndAtMostOnePracticeRefresh) {
    struct Case {
        const char* name;
        PluginSwitches switches;
        bool practiceAnswer;
        bool actionsFail;
        int practiceCalls;
        RefreshOutcome outcome;
        QString text;
    };
    // With both plugins on, the practice refresh still runs once, not twice. In the last case its
    // answer would be true, but no plugin is on, so it is not asked and cannot lift the outcome
    // from failed to partial.
    const QList<Case> cases = {
        {"no practice plugin", {}, false, false, 0, RefreshOutcome::updated, "Refreshed"},
        {"both practice plugins, both refreshed",
         {{"six_times_book", true}, {"custom_practice", true}},
         true,
         false,
         1,
         RefreshOutcome::updated,
         "Refreshed"},
        {"custom practice only, practice failed",
         {{"custom_practice", true}, {"six_times_book", false}},
         false,
         false,
         1,
         RefreshOutcome::partial,
         "Some content could not be updated. Your existing records are still available."},
        {"actions failed, no practice",
         {},
         true,
         true,
         0,
         RefreshOutcome::failed,
         "Could not refresh. Your existing records are still available."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        seedActions(2);
        seedCommitments({});
        openWith(c.switches, c.practiceAnswer);
        if (c.actionsFail) {
            // One failing commitments request is enough for the whole action part to count as
            // failed.
            service().script({.method = "GET", .path = "/api/commitments/all", .times = 1, .status = 500});
        }
        EXPECT_EQ(await(refreshVerdaneHome(&view, *container)), c.outcome);
        EXPECT_EQ(*practiceCalls, c.practiceCalls);
        // `view` outlives the cases, so finding exactly one text also shows that no message of the
        // case before is left on it.
        EXPECT_EQ(snackBarTexts(), QStringList{c.text});
    }
}

TEST_F(VerdaneRefreshTest, NoMessageWhenTheAccountChangedOrTheViewWentAway) {
    seedActions(2);
    seedCommitments({});
    openWith({}, true);
    // The refresh is still waiting for the service when the user signs out.
    service().script({.method = "GET", .path = "/api/commitments/all", .times = 1, .delayMs = 800});
    // The task starts running at the call, not at the await, so the sign-out below happens while
    // the refresh is under way.
    auto refreshing = refreshVerdaneHome(&view, *container);
    await(auth->logout());
    EXPECT_EQ(await(std::move(refreshing)), RefreshOutcome::failed);
    EXPECT_TRUE(snackBarTexts().isEmpty());

    // A new container is needed because the first half ended signed out. Here the account stays
    // and only the widget is destroyed in mid-refresh: the outcome is still `updated`, as the
    // records do not depend on the view.
    openWith({}, true);
    auto gone = std::make_unique<QWidget>();
    auto outliving = refreshVerdaneHome(gone.get(), *container);
    gone.reset();
    EXPECT_EQ(await(std::move(outliving)), RefreshOutcome::updated);
}

}  // namespace
}  // namespace verdane::test
