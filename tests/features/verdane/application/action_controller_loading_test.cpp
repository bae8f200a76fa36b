// The controller's load -> synchronise -> state sequence against the test
// service: the cached first page at once, the first page early on an empty
// cache, the synchronised window, refreshes and paging.
#include "tests/features/verdane/application/verdane_controller_fixture.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// The end is left out: from 0 to 50 gives a0 to a49, which is one full page.
QStringList verdaneIdRange(const char* prefix, int from, int to) {
    QStringList ids;
    for (int i = from; i < to; ++i) {
        ids << QString::fromLatin1(prefix) + QString::number(i);
    }
    return ids;
}

// Counts the requests for one particular page, so a test can tell a repeated or skipped page from
// other reads of the same address.
int verdanePageRequests(TestService& service, int page, int size) {
    int count = 0;
    for (const auto& request : service.requests(QStringLiteral("GET"), QStringLiteral("/api/actions/all"))) {
        // Whole parameters are compared, so page=1 does not also match page=10, and their order in
        // the query does not matter.
        const QStringList query = request.query.split(QLatin1Char('&'));
        count +=
            query.contains(QStringLiteral("page=%1").arg(page)) && query.contains(QStringLiteral("size=%1").arg(size));
    }
    return count;
}

// Follows one start through its stages: loading, the early first page while the synchronisation
// still runs, then the final lists.
TEST_F(VerdaneControllerTest, FirstStartShowsTheFirstPageEarlyThenTheSynchronisedLists) {
    seedActions(60);
    // A commitment with no deadline at all, to see that it stays pending and is sorted last.
    Json noDeadline = wireCommitment(QStringLiteral("c-open"), {}, 0);
    noDeadline["deadline"] = nullptr;
    // The offsets are minutes: -25 * 60 lies 25 hours back and -23 * 60 lies 23 hours back, one on
    // each side of a day.
    seedCommitments({wireCommitment(QStringLiteral("c-25h-late"), QStringLiteral("a1"), -25 * 60),
                     wireCommitment(QStringLiteral("c-23h-late"), QStringLiteral("a2"), -23 * 60),
                     wireCommitment(QStringLiteral("c-soon"), {}, 60), noDeadline,
                     wireCommitment(QStringLiteral("c-kept"), {}, 30, "FULFILLED")});
    openContainer();

    const auto c = controller();
    EXPECT_TRUE(c->state().isLoadingActions);
    EXPECT_TRUE(c->state().isLoadingCommitments);

    // The cache is empty: the synchronisation publishes the service's first page at once.
    ASSERT_TRUE(spinUntil([&] { return c->state().actions.size() == 50; }));
    EXPECT_FALSE(c->state().isLoadingActions);
    EXPECT_TRUE(c->state().isSyncingInBackground);
    EXPECT_EQ(c->state().totalItems, 60);
    // 60 actions at 50 a page make 2 pages, already known from the first page's answer.
    EXPECT_EQ(c->state().totalPages, 2);
    EXPECT_TRUE(c->state().hasMoreActions);

    // The complete download waits while the gate is shut.
    runPendingEvents();
    EXPECT_TRUE(c->state().isSyncingInBackground);

    settle();
    const VerdaneState& s = c->state();
    // The complete download does not widen the window: it still shows a0 to a49 of the 60.
    EXPECT_EQ(idsOf(s.actions), verdaneIdRange("a", 0, 50));
    EXPECT_EQ(idsOf(s.filteredActions), idsOf(s.actions));
    EXPECT_EQ(s.currentPage, 1);
    EXPECT_EQ(s.totalPages, 2);
    EXPECT_EQ(s.totalItems, 60);
    EXPECT_TRUE(s.hasMoreActions);
    EXPECT_FALSE(s.isLoadingCommitments);
    // The one 25 hours late has dropped out and so has the fulfilled one; the one 23 hours late is
    // still pending. The order is by deadline.
    EXPECT_EQ(idsOf(s.pendingCommitments), (QStringList{"c-23h-late", "c-soon", "c-open"}));
    // The full list drops nothing: -1500, -1380, 30 and 60 minutes, then the one without a
    // deadline.
    EXPECT_EQ(idsOf(s.allCommitments), (QStringList{"c-25h-late", "c-23h-late", "c-kept", "c-soon", "c-open"}));
    EXPECT_FALSE(s.failure) << failureText(s).toStdString();
    EXPECT_EQ(s.successMessageCode, QString());
}

TEST_F(VerdaneControllerTest, TheNextStartShowsTheCacheAtOnceAndKeepsItWhenBothDownloadsFail) {
    seedActions(60);
    seedCommitments({wireCommitment(QStringLiteral("c1"), {}, 60)});
    openContainer();
    settle();

    // A second start over the cache that the first one filled.
    openContainer();
    service().script({.method = "GET", .path = "/api/actions/all", .status = 500});
    service().script({.method = "GET", .path = "/api/commitments/all", .status = 500});
    const auto c = controller();
    // Waits for the commitments only, as the cached actions must already be there by then.
    ASSERT_TRUE(spinUntil([&] { return !c->state().isLoadingCommitments; }));
    EXPECT_EQ(idsOf(c->state().actions), verdaneIdRange("a", 0, 50));
    EXPECT_FALSE(c->state().isLoadingActions);
    EXPECT_EQ(idsOf(c->state().pendingCommitments), QStringList{"c1"});

    settle();
    const VerdaneState& s = c->state();
    EXPECT_EQ(idsOf(s.actions), verdaneIdRange("a", 0, 50));
    EXPECT_EQ(s.totalItems, 60);
    EXPECT_EQ(idsOf(s.pendingCommitments), QStringList{"c1"});
    ASSERT_TRUE(s.failure);
    const QStringList lines = failureText(s).split(QLatin1Char('\n'));
    // One line for each of the two failed downloads; neither reason hides the other.
    EXPECT_EQ(lines.size(), 2) << failureText(s).toStdString();
    EXPECT_FALSE(failureText(s).contains(QStringLiteral("AppException")));
}

TEST_F(VerdaneControllerTest, TheSynchronisedWindowHoldsAtLeastOnePageAndNeverShrinks) {
    struct Case {
        int onService;
        qint64 windowSize, currentPage, totalPages;
        bool hasMore;
    };
    // An empty list still counts as 1 page, 10 actions fit on one, and 130 need 3 (50 + 50 + 30)
    // with only the first in the window. The 130 must come last, because the steps after the loop
    // go on with that container.
    const QList<Case> cases = {{0, 0, 1, 1, false}, {10, 10, 1, 1, false}, {130, 50, 1, 3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.onService);
        seedActions(c.onService);
        seedCommitments({});
        openContainer();
        settle();
        const VerdaneState& s = state();
        EXPECT_EQ(s.actions.size(), c.windowSize);
        EXPECT_EQ(s.currentPage, c.currentPage);
        EXPECT_EQ(s.totalPages, c.totalPages);
        EXPECT_EQ(s.totalItems, c.onService);
        EXPECT_EQ(s.hasMoreActions, c.hasMore);
        EXPECT_FALSE(s.isLoadingActions);
    }

    // Two pages loaded, then the cache applied again: the window stays at 100.
    await(controller()->loadMoreActions());
    ASSERT_EQ(state().actions.size(), 100);
    await(controller()->reloadLocalData());
    // Applying the cache again keeps both loaded pages, a0 to a99, and does not fall back to the
    // first 50.
    EXPECT_EQ(idsOf(state().actions), verdaneIdRange("a", 0, 100));
    EXPECT_EQ(state().currentPage, 2);
    EXPECT_EQ(state().totalPages, 3);
    EXPECT_EQ(state().totalItems, 130);
    EXPECT_TRUE(state().hasMoreActions);
}

TEST_F(VerdaneControllerTest, AHomeRefreshDuringTheSynchronisationWinsAndRunsOnce) {
    seedActions(60);
    seedCommitments({});
    openContainer();
    const auto c = controller();
    // The early first page is in, but the synchronisation has not ended, so the refresh below
    // meets it half way.
    ASSERT_TRUE(spinUntil([&] { return c->state().actions.size() == 50; }));
    const int firstPages = verdanePageRequests(service(), 1, 50);

    // Both are started before either is awaited, so the second joins the first: both report
    // success for a single request.
    auto first = c->refreshHomePage();
    auto second = c->refreshHomePage();
    EXPECT_TRUE(await(std::move(first)));
    EXPECT_TRUE(await(std::move(second)));
    EXPECT_EQ(verdanePageRequests(service(), 1, 50), firstPages + 1);

    // What the synchronisation would bring now must not replace the refreshed list.
    seedActions(70, QStringLiteral("b"));
    // Lets the overtaken synchronisation run to its end; its b actions must not show up in the
    // list.
    settle();
    EXPECT_EQ(idsOf(c->state().actions), verdaneIdRange("a", 0, 50));
    EXPECT_FALSE(c->state().isSyncingInBackground);
    EXPECT_FALSE(c->state().isLoadingCommitments);
}

TEST_F(VerdaneControllerTest, RefreshIfStaleWaitsThirtySecondsAfterAGoodRefresh) {
    seedActions(3);
    seedCommitments({});
    openContainer();
    settle();
    const auto c = controller();
    // Reads of the commitments stand for a home refresh here, since a skipped one sends none.
    const auto commitmentReads = [&] {
        return service().requests(QStringLiteral("GET"), QStringLiteral("/api/commitments/all")).size();
    };
    const auto before = commitmentReads();
    // 29 seconds after the good refresh nothing is asked; one more second makes 30, and the limit
    // itself already counts as stale.
    now = now.addSecs(29);
    await(c->refreshIfStale());
    EXPECT_EQ(commitmentReads(), before);
    now = now.addSecs(1);
    await(c->refreshIfStale());
    // Only more reads are asked for, not an exact number.
    EXPECT_GT(commitmentReads(), before);
}

TEST_F(VerdaneControllerTest, FurtherPagesMergeByIdAndAreRefusedWhenNothingIsLeft) {
    seedActions(120);
    seedCommitments({});
    openContainer();
    settle();
    const auto c = controller();
    // Refused while a home refresh runs or while searching.
    auto refreshing = c->refreshHomePage();
    auto refused = c->loadMoreActions();
    // Checked before the await: a refused call never raises the loading flag, not even for a
    // moment.
    EXPECT_FALSE(c->state().isLoadingMoreActions);
    await(std::move(refused));
    ASSERT_TRUE(await(std::move(refreshing)));
    // Even empty filters switch to search mode, and that alone is enough to refuse a further page.
    await(c->searchActions({}));
    auto alsoRefused = c->loadMoreActions();
    EXPECT_FALSE(c->state().isLoadingMoreActions);
    await(std::move(alsoRefused));
    c->clearSearch();
    // Neither refused call reached the service.
    EXPECT_EQ(verdanePageRequests(service(), 2, 50), 0);
    EXPECT_EQ(c->state().actions.size(), 50);

    // A newer action on the service shifts page 2 by one: a49 comes again, with new data.
    Json actions = service().state(QStringLiteral("actions"));
    actions["u1"]["new"] = wireAction(QStringLiteral("new"), 0);
    actions["u1"]["a49"]["title"] = "a49 edited";
    service().setState(QStringLiteral("actions"), actions);
    await(c->loadMoreActions());
    const VerdaneState& s = c->state();
    // With "new" in front, page 2 holds a49 to a98. Merging its 50 into the loaded 50 gives 99, as
    // a49 is in both.
    ASSERT_EQ(s.actions.size(), 99);
    // The repeated action keeps its place at index 49 and takes the newer title.
    EXPECT_EQ(s.actions[49].id, QStringLiteral("a49"));
    EXPECT_EQ(s.actions[49].title, QStringLiteral("a49 edited"));
    EXPECT_EQ(s.actions.back().id, QStringLiteral("a98"));
    EXPECT_EQ(s.currentPage, 2);
    EXPECT_TRUE(s.hasMoreActions);
    EXPECT_FALSE(s.isLoadingMoreActions);

    // Page 3 holds the last 21 of the 121, a99 to a119, after which nothing is left.
    await(c->loadMoreActions());
    ASSERT_FALSE(c->state().hasMoreActions);
    const auto pages = service().requests(QStringLiteral("GET"), QStringLiteral("/api/actions/all")).size();
    await(c->loadMoreActions());
    // With no further page the call ends without a request.
    EXPECT_EQ(service().requests(QStringLiteral("GET"), QStringLiteral("/api/actions/all")).size(), pages);
}

// A page that fails must not be counted as loaded, or the next call would skip it and leave a gap
// in the list.
TEST_F(VerdaneControllerTest, AFailedPageKeepsTheWindowAndAsksForThatPageAgain) {
    seedActions(70);
    seedCommitments({});
    // The queue would answer a failed page from the cache.
    openContainer(onlineRecordRepositories());
    settle();
    const auto c = controller();
    ASSERT_TRUE(await(c->refreshHomePage()));
    // Fails a single time, so the second call for the same page gets a proper answer.
    service().script({.method = "GET", .path = "/api/actions/all", .times = 1, .status = 500});
    await(c->loadMoreActions());
    EXPECT_EQ(c->state().actions.size(), 50);
    EXPECT_FALSE(c->state().isLoadingMoreActions);
    ASSERT_TRUE(c->state().failure);
    await(c->loadMoreActions());
    EXPECT_EQ(c->state().actions.size(), 70);
    // Page 2 was asked for twice, once in vain and once with the 20 actions that bring 50 to 70.
    EXPECT_EQ(verdanePageRequests(service(), 2, 50), 2);
}

// With no cache and no answer the lists stay empty, but both loading flags must still fall, or the
// page would wait for ever.
TEST_F(VerdaneControllerTest, AFirstStartWithoutServiceEndsLoadingWithTheReasons) {
    service().script({.method = "GET", .path = "/api/actions/all", .status = 500});
    service().script({.method = "GET", .path = "/api/commitments/all", .status = 500});
    openContainer();
    settle();
    const VerdaneState& s = state();
    EXPECT_TRUE(s.actions.isEmpty());
    EXPECT_FALSE(s.isLoadingActions);
    EXPECT_FALSE(s.isLoadingCommitments);
    // One page even when nothing was loaded, as for an empty list.
    EXPECT_EQ(s.totalPages, 1);
    EXPECT_EQ(failureText(s).split(QLatin1Char('\n')).size(), 2) << failureText(s).toStdString();
}

// Searches before the synchronisation has ended, so its result arrives while search mode is on.
TEST_F(VerdaneControllerTest, SearchResultsOutliveTheSynchronisationButNotTheDeletedActions) {
    seedActions(10);
    seedCommitments({});
    openContainer();
    const auto c = controller();
    ASSERT_TRUE(spinUntil([&] { return c->state().actions.size() == 10; }));
    await(c->searchActions(domain::ActionSearchFilters{.keyword = QStringLiteral("a")}));
    ASSERT_EQ(c->state().filteredActions.size(), 10);

    Json actions = service().state(QStringLiteral("actions"));
    // Deleted on the service after the search found it, so only the synchronisation can bring the
    // news.
    actions["u1"].erase("a3");
    service().setState(QStringLiteral("actions"), actions);
    settle();
    EXPECT_TRUE(c->state().isSearchMode);
    // The search is neither dropped nor left as it was: 10 hits less the deleted a3 make 9, and
    // the total follows.
    EXPECT_EQ(c->state().filteredActions.size(), 9);
    EXPECT_FALSE(idsOf(c->state().filteredActions).contains(QStringLiteral("a3")));
    EXPECT_EQ(c->state().totalItems, 9);
}

}  // namespace
}  // namespace verdane::test
