/*
 * Runs filterGoals over one shared list of eight goals and compares the ids it returns, in order,
 * so a single comparison covers both which goals a filter keeps and how it sorts them. A separate
 * test fixes the number of filters and samples their positions, names and seed ids.
 */
#include "features/goals/application/goal_state.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

Goal goalFilterFixture(const char* id, GoalStatus status, bool deleted, QList<int> seeds, std::optional<int> dueDay) {
    Goal goal;
    goal.id = QString::fromLatin1(id);
    goal.name = goal.id;
    goal.status = status;
    goal.deleted = deleted;
    goal.seedIds = std::move(seeds);
    // A filter that also looked at custom ids would let "early" and "middle" through seed3.
    goal.customSeedIds = {QStringLiteral("3")};  // custom seeds never match a seed filter
    goal.createdAt = QDateTime(QDate(2026, 1, 1), QTime(0, 0));
    if (dueDay) {
        goal.deadline = QDateTime(QDate(2026, 2, *dueDay), QTime(0, 0));
    }
    return goal;
}

const QList<Goal>& goalFilterGoals() {
    // The list is out of deadline order, so returning it unsorted fails. "statusOnly" has the
    // deleted status but not the flag and appears in no expected list; "binnedDone" has both the
    // flag and the completed status, and the flag wins.
    static const QList<Goal> goals{
        goalFilterFixture("noDeadline", GoalStatus::inProgress, false, {3}, std::nullopt),
        goalFilterFixture("late", GoalStatus::inProgress, false, {3, 5}, 20),
        goalFilterFixture("early", GoalStatus::inProgress, false, {1}, 2),
        goalFilterFixture("done", GoalStatus::completed, false, {3}, 1),
        goalFilterFixture("binned", GoalStatus::inProgress, true, {3}, 5),
        goalFilterFixture("binnedDone", GoalStatus::completed, true, {1}, 3),
        goalFilterFixture("statusOnly", GoalStatus::deleted, false, {3}, 4),
        goalFilterFixture("middle", GoalStatus::inProgress, false, {10}, 9),
    };
    return goals;
}

struct GoalFilterCase {
    GoalFilter filter;
    QStringList expected;
};

class GoalFilterTest : public ::testing::TestWithParam<GoalFilterCase> {};

TEST_P(GoalFilterTest, KeepsItsGoalsByDeadlineWithoutDeadlinesLast) {
    QStringList ids;
    for (const Goal& goal : filterGoals(goalFilterGoals(), GetParam().filter)) {
        ids.append(goal.id);
    }
    EXPECT_EQ(ids, GetParam().expected) << goalFilterName(GetParam().filter).toStdString();
}

// For seed3, five goals carry the id: "done", "binned" and "statusOnly" drop out, and "late" (day
// 20) comes before "noDeadline".
INSTANTIATE_TEST_SUITE_P(Filters, GoalFilterTest,
                         ::testing::Values(GoalFilterCase{GoalFilter::all, {"early", "middle", "late", "noDeadline"}},
                                           GoalFilterCase{GoalFilter::seed1, {"early"}},
                                           GoalFilterCase{GoalFilter::seed3, {"late", "noDeadline"}},
                                           GoalFilterCase{GoalFilter::seed5, {"late"}},
                                           GoalFilterCase{GoalFilter::seed7, {}},
                                           GoalFilterCase{GoalFilter::seed10, {"middle"}},
                                           GoalFilterCase{GoalFilter::completed, {"done"}},
                                           GoalFilterCase{GoalFilter::deleted, {"binnedDone", "binned"}}));

TEST(GoalFilterNamesTest, ThirteenFiltersByPosition) {
    ASSERT_EQ(goalFilters().size(), 13);
    EXPECT_EQ(goalFilterName(GoalFilter::seed10), QStringLiteral("GoalFilter.seed10"));
    EXPECT_EQ(int(GoalFilter::completed), 11);
    EXPECT_EQ(goalFilterSeedId(GoalFilter::seed4), 4);
    // A filter without a seed answers 0, which is no predefined seed's id.
    EXPECT_EQ(goalFilterSeedId(GoalFilter::deleted), 0);
}

}  // namespace
}  // namespace verdane
