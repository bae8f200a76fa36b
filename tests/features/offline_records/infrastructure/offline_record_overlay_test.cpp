/*
 * Checks how records still queued on the device are laid over the copies a service gave: merging
 * by id, attaching commitments to their actions, sorting, paging and searching. The tests build
 * small entities in memory and pass them straight to the overlay functions, so they need no
 * database and share no state.
 */
#include "core/error/platform_errors.h"
#include "features/offline_records/infrastructure/offline_record_overlay.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

// An empty title falls back to the id, so cases about order or paging give just an id and a time
// in milliseconds.
domain::ActionEntity overlayAction(const QString& id, qint64 timestamp, const QString& title = {}) {
    domain::ActionEntity action;
    action.id = id;
    action.title = title.isEmpty() ? id : title;
    action.timestamp = QDateTime::fromMSecsSinceEpoch(timestamp);
    return action;
}

domain::CommitmentEntity overlayCommitment(const QString& id, const QString& actionId, const QString& content = "c") {
    domain::CommitmentEntity commitment;
    commitment.id = id;
    commitment.actionId = actionId;
    commitment.content = content;
    return commitment;
}

QStringList overlayIds(const QList<domain::ActionEntity>& actions) {
    QStringList ids;
    for (const domain::ActionEntity& action : actions) {
        ids.push_back(action.id);
    }
    return ids;
}

// B is in both lists: the queued B' takes index 1, where the served B stood, and the new C goes to
// the end.
TEST(OfflineRecordOverlayTest, AQueuedProjectionReplacesTheServerCopyInPlace) {
    const QList<domain::ActionEntity> merged =
        mergeOfflineRecords(QList{overlayAction("A", 1), overlayAction("B", 2)},
                            std::vector{overlayAction("B", 2, "B'"), overlayAction("C", 3)});
    EXPECT_EQ(overlayIds(merged), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(merged[1].title, "B'");
}

// The served count of 2 grows to 3 for c3, while x is left out because it names another action. A
// queued c2 replaces the served c2 at index 1, so the count stays 2.
TEST(OfflineRecordOverlayTest, QueuedCommitmentsJoinTheirActionAndCountOnlyNewOnes) {
    domain::ActionEntity served = overlayAction("A", 1);
    served.commitments = {overlayCommitment("c1", "A"), overlayCommitment("c2", "A")};
    served.commitmentCount = 2;
    const QList<domain::ActionEntity> added =
        overlayOfflineActions({served}, {}, {overlayCommitment("c3", "A"), overlayCommitment("x", "other")});
    EXPECT_EQ(added[0].commitments.size(), 3);
    EXPECT_EQ(added[0].commitmentCount, 3);

    const QList<domain::ActionEntity> replaced =
        overlayOfflineActions({served}, {}, {overlayCommitment("c2", "A", "edited")});
    EXPECT_EQ(replaced[0].commitmentCount, 2);
    EXPECT_EQ(replaced[0].commitments[1].content, "edited");
}

// a and b share time 5, so the id decides and the queued a comes before the served b; old, at time
// 1, is last.
TEST(OfflineRecordOverlayTest, ActionsAreNewestFirstAndEqualTimesByIdAscending) {
    const QList<domain::ActionEntity> sorted =
        overlayOfflineActions({overlayAction("b", 5), overlayAction("old", 1)}, {overlayAction("a", 5)}, {});
    EXPECT_EQ(overlayIds(sorted), (QStringList{"a", "b", "old"}));
}

// 120 actions make pages of 50, 50 and 20. An empty list still reports one page, and page numbers
// start at 1, so 0 throws.
TEST(OfflineRecordOverlayTest, PagesHoldFiftyActions) {
    QList<domain::ActionEntity> actions;
    for (int i = 0; i < 120; ++i) {
        actions.push_back(overlayAction(QString::number(i), i));
    }
    const domain::ActionsPageResponse third = offlineActionsPage(actions, 3);
    EXPECT_EQ(third.actions.size(), 20);
    EXPECT_EQ(third.totalPages, 3);
    EXPECT_EQ(third.totalItems, 120);
    EXPECT_EQ(third.currentPage, 3);
    EXPECT_EQ(offlineActionsPage({}, 1).totalPages, 1);
    EXPECT_THROW(offlineActionsPage(actions, 0), ArgumentError);
}

// The end date is given as the start of 5 May, yet 23:59 of that day still matches; the start of 6
// May is already outside.
TEST(OfflineRecordOverlayTest, TheSearchFilterCountsTheWholeEndDay) {
    const QDate fifthOfMay(2026, 5, 5);
    domain::ActionSearchFilters filters;
    filters.endDate = fifthOfMay.startOfDay();
    const qint64 lastMinute = fifthOfMay.startOfDay().addSecs(23 * 3600 + 59 * 60).toMSecsSinceEpoch();
    const qint64 nextMidnight = fifthOfMay.addDays(1).startOfDay().toMSecsSinceEpoch();
    EXPECT_TRUE(offlineActionMatches(overlayAction("late", lastMinute), filters));
    EXPECT_FALSE(offlineActionMatches(overlayAction("next", nextMidnight), filters));

    struct Case {
        const char* name;
        domain::ActionSearchFilters filters;
        bool matches;
    };
    // The keyword with blanks and a small b finds Bags, so it is trimmed and compared without
    // case. Seeds {2, 5} and {5, 9} match through the shared 5.
    domain::ActionEntity helped = overlayAction("h", lastMinute, "Helped");
    helped.description = "Carried the Bags";
    helped.seedIds = {2, 5};
    helped.actionRank = 1;
    const std::vector<Case> cases{
        {"keyword in the description", {.keyword = "  bags "}, true},
        {"keyword absent", {.keyword = "shop"}, false},
        {"one seed of several", {.seedIds = QList<qint64>{5, 9}}, true},
        {"no seed in common", {.seedIds = QList<qint64>{9}}, false},
        {"other rank", {.rank = 2}, false},
        {"before the start", {.startDate = QDateTime::fromMSecsSinceEpoch(nextMidnight)}, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(offlineActionMatches(helped, c.filters), c.matches) << c.name;
    }
}

}  // namespace
}  // namespace verdane
