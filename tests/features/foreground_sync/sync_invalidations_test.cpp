// The bookkeeping of pending domains: what a refresh clears, what it keeps.
#include "features/foreground_sync/application/sync_invalidations.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// These tests check when a pending domain may be dropped. Each adds domains to a
// SyncInvalidations, hands apply() a callback that returns a bool task, and compares the answer
// with what is still pending. Some callbacks change the same object while apply() is running,
// which is how a report, an account change or a second refresh arriving midway is played through.
QCoro::Task<bool> answerSyncRefresh(bool answer) { co_return answer; }
// The co_return is not reached but makes this a coroutine, so the exception is kept in the task
// and surfaces when it is awaited, not at the call.
QCoro::Task<bool> throwInSyncRefresh() {
    throw std::runtime_error("refresh failed");
    co_return true;
}

TEST(SyncInvalidationsTest, ARefreshClearsOnlyWhatItCovered) {
    const QString goals = syncDomain::goals;
    struct Case {
        const char* name;
        std::function<QCoro::Task<bool>(SyncInvalidations&)> refresh;
        bool answer;
        bool stillPending;
        // Tells whether ACTIONS, pending but not part of the refresh, survives. It is false just
        // for the row whose callback clears everything.
        bool othersKept = true;
    };
    const std::vector<Case> cases{
        {"success clears", [](SyncInvalidations&) { return answerSyncRefresh(true); }, true, false},
        {"no keeps it", [](SyncInvalidations&) { return answerSyncRefresh(false); }, false, true},
        {"a throw keeps it", [](SyncInvalidations&) { return throwInSyncRefresh(); }, false, true},
        {"reported again while refreshing stays pending",
         [goals](SyncInvalidations& inv) {
             inv.addAll({goals});
             return answerSyncRefresh(true);
         },
         true, true},
        {"cleared meanwhile (account change): nothing touched",
         [goals](SyncInvalidations& inv) {
             // Clearing and adding goals again leaves an entry newer than the running refresh. Its
             // success must not remove that entry, although apply() still answers true.
             inv.clear();
             inv.addAll({goals});
             return answerSyncRefresh(true);
         },
         true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SyncInvalidations invalidations;
        invalidations.addAll({goals, syncDomain::actions});
        SyncInvalidations* target = &invalidations;
        const auto refresh = c.refresh;
        EXPECT_EQ(await(invalidations.apply({goals}, [target, refresh] { return refresh(*target); })), c.answer);
        EXPECT_EQ(invalidations.contains(goals), c.stillPending);
        EXPECT_EQ(invalidations.contains(syncDomain::actions), c.othersKept);
    }
}

TEST(SyncInvalidationsTest, NothingRunsForDomainsNotPendingOrAlreadyInFlight) {
    SyncInvalidations invalidations;
    int runs = 0;
    const auto counted = [&runs] {
        ++runs;
        return answerSyncRefresh(true);
    };
    // With nothing pending, apply() answers true without calling the callback: there was nothing
    // to fail.
    EXPECT_TRUE(await(invalidations.apply({syncDomain::goals}, counted)));
    EXPECT_EQ(runs, 0);

    invalidations.addAll({syncDomain::actions, syncDomain::commitments});
    SyncInvalidations* target = &invalidations;
    int innerRuns = 0;
    // While the pair is in flight a second refresh of either domain does nothing.
    const auto nested = [target, &innerRuns, counted]() -> QCoro::Task<bool> {
        // Called from inside the outer callback, while both domains are in flight. QCoro tasks
        // start running when called, so a callback let through here would raise innerRuns even
        // though the task is not awaited.
        auto again = target->apply({syncDomain::commitments}, [&innerRuns] {
            ++innerRuns;
            return answerSyncRefresh(true);
        });
        Q_UNUSED(again);
        return counted();
    };
    EXPECT_TRUE(await(invalidations.apply({syncDomain::actions, syncDomain::commitments}, nested)));
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(innerRuns, 0);
    EXPECT_TRUE(invalidations.isEmpty()) << "COMMITMENTS pending alone was covered by the pair's refresh";
    // Answers false because the refresh has already cleared the domain.
    EXPECT_FALSE(invalidations.remove(syncDomain::actions));
}

}  // namespace
}  // namespace verdane::test
