// The coordinator between the change feed and the views: which domains
// refresh on which route, what waits for its page, retries and account or
// lifecycle changes. Changes travel through the test service's feed; each
// domain's refresh is a recording hook standing in for its subsystem.
#include "core/navigation/app_route_path.h"
#include "features/foreground_sync/application/sync_refresh_hooks.h"
#include "features/foreground_sync/presentation/foreground_sync_coordinator.h"
#include "tests/support/async.h"
#include "tests/support/manual_timers.h"
#include "tests/support/signed_in_app.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace verdane::test {
namespace {

// Two fixtures drive one coordinator on manual timers. The first swaps the refresh hooks for
// recorders that write each domain's name into a shared call log; the second keeps the app's hooks
// and counts GET requests. In both, a change is appended to the service's sync_changes state, the
// client's poll turns it into a pending invalidation, and advancing the timers by 2 s applies it
// if the current route allows. The route must be set and the client must hold a cursor before
// anything is reported, and the coordinator goes before the app it was built on.
struct SyncHookLog {
    std::vector<QString> calls;
    // A domain without an entry counts as refreshed successfully; a test stores false to make its
    // refresh fail.
    std::map<QString, bool> answers;
    int count(const QString& domain) const { return int(std::count(calls.begin(), calls.end(), domain)); }
};

// The parameters are taken by value because a coroutine copies them into its frame, where
// references to the caller's variables could dangle.
QCoro::Task<bool> recordSyncRefresh(std::shared_ptr<SyncHookLog> log, QString domain) {
    log->calls.push_back(domain);
    co_return !log->answers.contains(domain) || log->answers.at(domain);
}

// ACTIONS stands for the home refresh, which covers commitments as well.
std::shared_ptr<SyncRefreshHooks> recordingSyncHooks(const std::shared_ptr<SyncHookLog>& log) {
    // Refreshes return a task whose bool tells success or failure, while reloads return nothing
    // and so cannot ask for a retry. There is no hook for commitments: a commitments change shows
    // up in the log as ACTIONS.
    auto hooks = std::make_shared<SyncRefreshHooks>();
    for (const QString& domain : {syncDomain::notifications, syncDomain::balance, syncDomain::servicePoints,
                                  syncDomain::profile, syncDomain::actions, syncDomain::goals, syncDomain::practice}) {
        hooks->refreshes[domain].push_back(
            [log, domain](ProviderContainer&) { return recordSyncRefresh(log, domain); });
    }
    for (const QString& domain :
         {syncDomain::inspirations, syncDomain::aiFeedback, syncDomain::aiConversations, syncDomain::courses}) {
        hooks->reloads[domain].push_back([log, domain](ProviderContainer&) { log->calls.push_back(domain); });
    }
    return hooks;
}

class ForegroundSyncCoordinatorTest : public SignedInAppTest {
protected:
    void SetUp() override {
        SignedInAppTest::SetUp();
        service().setState("sync_settings", Json{{"waitMs", 2000}});
        // The override is given as the app opens, so the coordinators started later on this
        // container find the recorders.
        openApp({.overrides = {syncRefreshHooksProvider.overrideWithValue(recordingSyncHooks(log))}});
        signIn("u1");
    }
    void TearDown() override {
        // The coordinator was built on the app's container, so it is destroyed before the base
        // fixture's teardown.
        coordinator.reset();
        SignedInAppTest::TearDown();
    }

    // The cursor marks the client's place in the feed, so waiting for it keeps a following
    // report() from being taken for old history. A failed ASSERT here leaves just this helper, not
    // the calling test.
    void start(const QString& route) {
        showRoute(route);
        coordinator = std::make_unique<ForegroundSyncCoordinator>(container(), nullptr, nullptr, timers);
        ASSERT_TRUE(spinUntil([&] { return coordinator->client() && coordinator->client()->cursor(); }));
    }
    void showRoute(const QString& route) { container().read(currentAppRoutePathProvider)->setState(route); }
    // Appends a change to the feed and waits until the coordinator holds it.
    void report(const std::string& userId, const QStringList& domains) {
        // Reads, extends and writes back the whole log, so earlier reports stay in it. Each report
        // is one array under its user: ACTIONS and then GOALS for u1 gives {"u1": [["ACTIONS"],
        // ["GOALS"]]}. A user without an entry starts as null, which push_back turns into an
        // array.
        Json log = service().state("sync_changes");
        if (!log.is_object()) {
            log = Json::object();
        }
        Json names = Json::array();
        for (const QString& domain : domains) {
            names.push_back(domain.toStdString());
        }
        log[userId].push_back(names);
        service().setState("sync_changes", log);
        // The step stays well below the 2 s of pass(), so a test can still look at the domain
        // while it is pending.
        timers->advance(500ms);
        // Checks the first domain alone, so the list must not be empty.
        ASSERT_TRUE(spinUntil([&] { return coordinator->invalidations().contains(domains.first()); }));
    }
    // Lets the apply timer run and the refreshes it started finish.
    void pass(std::chrono::milliseconds time = 2s) {
        // The timers start the refresh and the event loop finishes it, hence this order. Work that
        // a refresh schedules for later needs another pass().
        timers->advance(time);
        runPendingEvents();
    }

    // Shared with the hooks, which hold their own copies of the pointer.
    std::shared_ptr<SyncHookLog> log = std::make_shared<SyncHookLog>();
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    std::unique_ptr<ForegroundSyncCoordinator> coordinator;
};

TEST_F(ForegroundSyncCoordinatorTest, RefreshesEachDomainOnItsRoutesAndKeepsTheRestPending) {
    struct Case {
        QString domain;
        QString route;
        // What runs 2 s after the report; empty: the domain waits for its page.
        std::vector<QString> refreshed;
        // A page that shows it, for the pending ones.
        QString page;
    };
    // The vectors are compared in order, so a balance change must run balance first and profile
    // second, in the same pass. Rows with an empty list name a page as their fourth value, and the
    // loop opens it to release the domain.
    const std::vector<Case> cases{
        {syncDomain::notifications, "/goals", {syncDomain::notifications}},
        {syncDomain::balance, "/goals", {syncDomain::balance, syncDomain::profile}},
        {syncDomain::servicePoints, "/settings", {syncDomain::servicePoints}},
        {syncDomain::actions, "/verdane", {syncDomain::actions}},
        {syncDomain::actions, "/goals", {}, "/verdane"},
        {syncDomain::commitments, "/goals", {}, "/verdane"},
        {syncDomain::goals, "/goals", {syncDomain::goals}},
        {syncDomain::goals, "/verdane", {}, "/goals"},
        {syncDomain::practice, "/verdane", {syncDomain::practice}},
        {syncDomain::practice, "/practice/calendar", {syncDomain::practice}},
        {syncDomain::practice, "/goals", {}, "/practice"},
        {syncDomain::inspirations, "/inspirations", {syncDomain::inspirations}},
        {syncDomain::inspirations, "/verdane", {}, "/inspirations"},
        {syncDomain::aiFeedback, "/goals", {syncDomain::aiFeedback}},
        {syncDomain::aiConversations, "/goals", {syncDomain::aiConversations}},
        {syncDomain::courses, "/goals", {}, "/profile"},
        {syncDomain::courses, "/agent-center/agents", {syncDomain::courses}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.domain + " on " + c.route).toStdString());
        // The previous coordinator goes before the log is cleared, so it cannot write into this
        // case's record. The feed itself is not emptied: in the second row the notifications
        // change of the first is still there, and the exact comparison below shows that a new
        // coordinator does not replay it.
        coordinator.reset();
        log->calls.clear();
        start(c.route);
        report("u1", {c.domain});
        pass();
        EXPECT_EQ(log->calls, c.refreshed);
        if (c.refreshed.empty()) {
            EXPECT_TRUE(coordinator->invalidations().contains(c.domain));
            // Ten seconds is also the pause before a failed refresh is retried, so this shows that
            // a domain waiting for its page is not treated as a failure.
            pass(10s);
            EXPECT_TRUE(log->calls.empty()) << "nothing runs while another page is shown";
            showRoute(c.page);
            pass();
            const QString expected = c.domain == syncDomain::commitments ? syncDomain::actions : c.domain;
            // Must stop the test here, since front() on an empty vector is undefined.
            ASSERT_FALSE(log->calls.empty());
            EXPECT_EQ(log->calls.front(), expected) << "applied 2 s after its page opened";
        }
        // Holds for both kinds of row: by now the domain has been refreshed, either at once or
        // after its page was opened.
        EXPECT_FALSE(coordinator->invalidations().contains(c.domain));
    }
}

TEST_F(ForegroundSyncCoordinatorTest, CourseChangesRefreshTheProfileAfterwards) {
    start("/profile");
    report("u1", {syncDomain::courses});
    pass();
    EXPECT_EQ(log->calls, std::vector<QString>{syncDomain::courses});
    // The profile follows in a round of its own: after the first 2 s the log holds courses alone,
    // and the profile joins it in the next 2 s.
    pass();
    EXPECT_EQ(log->calls, (std::vector<QString>{syncDomain::courses, syncDomain::profile}));
}

// Counted from the report, the calls come at 2 s, 12 s and 22 s. The checks at 11 s and 12 s pin
// the pause to ten seconds after the failed attempt, and the last one at 42 s shows that success
// ends the retries.
TEST_F(ForegroundSyncCoordinatorTest, AFailedRefreshIsRetriedEveryTenSeconds) {
    const QString unread = syncDomain::notifications;
    log->answers[unread] = false;
    start("/goals");
    report("u1", {unread});
    pass();
    EXPECT_EQ(log->count(unread), 1);
    pass(9s);
    EXPECT_EQ(log->count(unread), 1);
    pass(1s);
    EXPECT_EQ(log->count(unread), 2);
    // The hook looks up its answer on each call, so the change takes effect with the next retry.
    log->answers[unread] = true;
    pass(10s);
    EXPECT_EQ(log->count(unread), 3);
    EXPECT_TRUE(coordinator->invalidations().isEmpty());
    pass(20s);
    EXPECT_EQ(log->count(unread), 3) << "nothing left to retry";
}

TEST_F(ForegroundSyncCoordinatorTest, BackgroundHoldsEverythingUntilResume) {
    start("/goals");
    report("u1", {syncDomain::notifications});
    coordinator->setLifecycleState(Qt::ApplicationInactive);
    // The client object survives the pause but stops polling.
    EXPECT_FALSE(coordinator->client()->running());
    // Long enough for both the 2 s apply delay and the 10 s retry, so neither may fire in the
    // background.
    pass(30s);
    EXPECT_TRUE(log->calls.empty());
    EXPECT_TRUE(coordinator->invalidations().contains(syncDomain::notifications));

    // Counted before resuming, so the one extra request can be tied to the resume. No timer is
    // advanced in between: the poll has to start by itself.
    const qsizetype before = service().requests("GET", "/api/sync/changes").size();
    coordinator->setLifecycleState(Qt::ApplicationActive);
    ASSERT_TRUE(spinUntil([&] { return service().requests("GET", "/api/sync/changes").size() == before + 1; }))
        << "polling restarts without a cursor";
    // The domain reported before the pause is still held and is applied 2 s after the resume.
    pass();
    EXPECT_EQ(log->calls, std::vector<QString>{syncDomain::notifications});
}

TEST_F(ForegroundSyncCoordinatorTest, AnotherAccountDropsWhatWasPendingAndPollsAfresh) {
    start("/goals");
    // On /goals an actions change waits for the home page, which leaves something pending when the
    // account changes.
    report("u1", {syncDomain::actions});
    ASSERT_EQ(coordinator->client()->userId(), "u1");
    signIn("u2");
    // A client of its own: the old one's address may well be reused, so its user tells them apart.
    ASSERT_TRUE(spinUntil([&] { return coordinator->client() && coordinator->client()->userId() == "u2"; }));
    // Checked before waiting for the new client's cursor, so the old entries must go with the
    // switch and not with the first answer for u2.
    EXPECT_TRUE(coordinator->invalidations().isEmpty());
    ASSERT_TRUE(spinUntil([&] { return coordinator->client()->cursor().has_value(); }));
    // For the same account this route would release the pending actions, as the table above shows,
    // so an empty log means they were really dropped.
    showRoute("/verdane");
    pass();
    EXPECT_TRUE(log->calls.empty()) << "u1's pending actions are not refreshed for u2";
}

}  // namespace
}  // namespace verdane::test

namespace verdane::test {
namespace {

// With the app's own refreshes: the home page and the goal list read the service again.
class ForegroundSyncRecordRefreshTest : public SignedInAppTest {
protected:
    void SetUp() override {
        SignedInAppTest::SetUp();
        service().setState("sync_settings", Json{{"waitMs", 2000}});
        signIn("u1");
    }
    void TearDown() override {
        coordinator.reset();
        SignedInAppTest::TearDown();
    }
    void report(const char* domain) {
        Json log = service().state("sync_changes");
        if (!log.is_object()) {
            log = Json::object();
        }
        // The explicit array call keeps a single name wrapped, as in ["GOALS"], the form the feed
        // uses for one report.
        log["u1"].push_back(Json::array({domain}));
        service().setState("sync_changes", log);
        timers->advance(500ms);
        ASSERT_TRUE(spinUntil([&] { return coordinator->invalidations().contains(QString::fromLatin1(domain)); }));
    }
    // Counts from the start of the service, so callers compare it with an earlier value.
    qsizetype reads(const QString& path) { return service().requests("GET", path).size(); }

    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    std::unique_ptr<ForegroundSyncCoordinator> coordinator;
};

TEST_F(ForegroundSyncRecordRefreshTest, ChangedRecordsAreReadAgainOnTheirPages) {
    struct Case {
        const char* domain;
        const char* route;
        QString path;
    };
    for (const Case& c : {Case{"COMMITMENTS", "/verdane", "/api/commitments/all"},
                          Case{"ACTIONS", "/verdane", "/api/actions/all"}, Case{"GOALS", "/goals", "/api/goals/all"}}) {
        SCOPED_TRACE(c.domain);
        coordinator.reset();
        container().read(currentAppRoutePathProvider)->setState(c.route);
        coordinator = std::make_unique<ForegroundSyncCoordinator>(container(), nullptr, nullptr, timers);
        ASSERT_TRUE(spinUntil([&] { return coordinator->client() && coordinator->client()->cursor(); }));
        report(c.domain);
        // Whatever the views read when first made is done before the change is applied.
        spinUntil([] { return false; }, 200);
        // Taken while the domain is still pending, since the manual clock has not reached the
        // apply delay. The check below uses greater-than because a view may read its list more
        // than once.
        const qsizetype before = reads(c.path);
        timers->advance(2s);
        ASSERT_TRUE(spinUntil([&] { return reads(c.path) > before; }));
        // The request is recorded before its answer has been handled, so the clearing needs a wait
        // of its own.
        ASSERT_TRUE(spinUntil([&] { return !coordinator->invalidations().contains(QString::fromLatin1(c.domain)); }))
            << "a successful refresh clears the domain";
    }
}

}  // namespace
}  // namespace verdane::test
