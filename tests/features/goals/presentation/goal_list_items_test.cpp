// The entries of the goals list as a table: the empty and error states, one
// goal per entry or two side by side, their keys, and which changes count as
// a change of an entry.
#include "features/goals/presentation/pages/goal_list_items.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

Goal listGoal(const char* id, const char* name = "Goal") {
    Goal goal;
    goal.id = QString::fromLatin1(id);
    goal.name = QString::fromLatin1(name);
    return goal;
}

QStringList keysOf(const std::vector<GoalListItem>& items) {
    QStringList keys;
    for (const GoalListItem& item : items) {
        keys.append(item.key());
    }
    return keys;
}

TEST(GoalListItemsTest, EntriesFollowTheGoalsTheStateAndTheColumns) {
    const QList<Goal> three{listGoal("a"), listGoal("b"), listGoal("c")};
    struct Case {
        const char* name;
        GoalListInputs inputs;
        QStringList keys;
    };
    const Case cases[] = {
        {"nothing to show", {}, {"empty"}},
        {"nothing loaded", {.nothingLoaded = true}, {"error"}},
        {"goals despite a failed load", {.goals = three, .nothingLoaded = true}, {"goal:a", "goal:b", "goal:c"}},
        {"one column", {.goals = three}, {"goal:a", "goal:b", "goal:c"}},
        {"two columns, the last alone", {.goals = three, .twoColumns = true}, {"row|goal:a|goal:b", "row|goal:c"}},
        {"two columns, nothing to show", {.filter = GoalFilter::deleted, .twoColumns = true}, {"empty"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(keysOf(goalListItems(c.inputs)), c.keys) << c.name;
    }
    const std::vector<GoalListItem> rows = goalListItems({.goals = three, .twoColumns = true});
    EXPECT_EQ(rows[0].goals, (QList<Goal>{three[0], three[1]}));
    EXPECT_EQ(rows[1].goals, QList<Goal>{three[2]});
}

TEST(GoalListItemsTest, AnEntryChangesOnlyWithWhatItShows) {
    const auto only = [](GoalListInputs inputs) { return goalListItems(inputs).front(); };
    Goal renamed = listGoal("a", "Renamed");
    // The same goals, or a state part an entry does not show: the same entry.
    EXPECT_TRUE(only({.goals = {listGoal("a")}}).sameAs(only({.goals = {listGoal("a")}, .refreshing = true})));
    EXPECT_TRUE(only({.filter = GoalFilter::all}).sameAs(only({.filter = GoalFilter::all, .refreshing = true})));
    EXPECT_TRUE(only({.nothingLoaded = true, .filter = GoalFilter::all})
                    .sameAs(only({.nothingLoaded = true, .filter = GoalFilter::completed})));
    // What it shows changed: another entry under the same key.
    EXPECT_FALSE(only({.goals = {listGoal("a")}}).sameAs(only({.goals = {renamed}})));
    EXPECT_EQ(only({.goals = {listGoal("a")}}).key(), only({.goals = {renamed}}).key());
    EXPECT_FALSE(only({.filter = GoalFilter::all}).sameAs(only({.filter = GoalFilter::completed})));
    EXPECT_FALSE(only({.nothingLoaded = true}).sameAs(only({.nothingLoaded = true, .refreshing = true})));
}

TEST(GoalListItemsTest, TheInputsOfAStateAreItsFilteredGoals) {
    GoalState state;
    state.goals = {listGoal("a"), listGoal("b")};
    state.filteredGoals = {listGoal("b")};
    state.currentFilter = GoalFilter::completed;
    state.isRefreshing = true;
    state.failure = Failure(NetworkFailure{QStringLiteral("offline")});
    const GoalListInputs inputs = goalListInputs(state, true);
    EXPECT_EQ(inputs.goals, state.filteredGoals);
    EXPECT_FALSE(inputs.nothingLoaded);  // goals are held: the failure is a message, not the view
    EXPECT_EQ(inputs.filter, GoalFilter::completed);
    EXPECT_TRUE(inputs.refreshing);
    EXPECT_TRUE(inputs.twoColumns);
    state.goals.clear();
    EXPECT_TRUE(goalListInputs(state, false).nothingLoaded);
}

}  // namespace
}  // namespace verdane
