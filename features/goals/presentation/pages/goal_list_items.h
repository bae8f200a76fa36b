#pragma once
// The entries of the goals list: one goal per entry, or two side by side in
// the wide layout; or, when the filter shows no goal, the empty state, or the
// error state when nothing could be loaded. Entries are keyed by the goals
// they show, so a state change replaces only the entries whose goals changed.
#include "features/goals/application/goal_state.h"

#include <QList>
#include <QString>

#include <vector>

namespace verdane {

struct GoalListItem {
    enum class Kind { goal, goalRow, empty, error };
    Kind kind = Kind::goal;
    // goal: one; goalRow: one or two.
    QList<Goal> goals;
    // empty: the filter whose empty title it shows.
    GoalFilter filter = GoalFilter::all;
    // error: the retry waits while a refresh runs.
    bool refreshing = false;

    // Unique within one list.
    QString key() const;
    bool sameAs(const GoalListItem& other) const;
};

struct GoalListInputs {
    QList<Goal> goals;           // what the filter shows, in display order
    bool nothingLoaded = false;  // no goal is held and the last load failed
    GoalFilter filter = GoalFilter::all;
    bool refreshing = false;
    bool twoColumns = false;
};

// The inputs of a controller state.
GoalListInputs goalListInputs(const GoalState& state, bool twoColumns);
std::vector<GoalListItem> goalListItems(const GoalListInputs& inputs);

}  // namespace verdane
