/*
 * Turns the controller's state into list entries in two steps without side effects: goalListInputs
 * takes the fields the list depends on, and goalListItems cuts the goals into entries. An entry's
 * key holds the ids of its goals, while sameAs compares the goals themselves and the entry's other
 * fields.
 */
#include "features/goals/presentation/pages/goal_list_items.h"

#include <QStringList>

namespace verdane {

QString GoalListItem::key() const {
    switch (kind) {
        case Kind::empty:
            return QStringLiteral("empty");
        case Kind::error:
            return QStringLiteral("error");
        case Kind::goal:
        case Kind::goalRow:
            break;
    }
    QStringList parts;
    for (const Goal& goal : goals) {
        parts.append(QStringLiteral("goal:") + goal.id);
    }
    // The prefix keeps a row of one goal apart from a single card: goal a gives "goal:a" alone but
    // "row|goal:a" as a row, and a full row gives "row|goal:a|goal:b".
    return (kind == Kind::goalRow ? QStringLiteral("row|") : QString()) + parts.join(QLatin1Char('|'));
}

bool GoalListItem::sameAs(const GoalListItem& other) const {
    return kind == other.kind && goals == other.goals && filter == other.filter && refreshing == other.refreshing;
}

GoalListInputs goalListInputs(const GoalState& state, bool twoColumns) {
    // nothingLoaded looks at all goals held, not the filtered ones: a failure while another filter
    // still has goals gives the empty state, not the error.
    return {.goals = state.filteredGoals,
            .nothingLoaded = state.goals.isEmpty() && state.failure.has_value(),
            .filter = state.currentFilter,
            .refreshing = state.isRefreshing,
            .twoColumns = twoColumns};
}

std::vector<GoalListItem> goalListItems(const GoalListInputs& inputs) {
    std::vector<GoalListItem> items;
    if (inputs.goals.isEmpty()) {
        GoalListItem state;
        state.kind = inputs.nothingLoaded ? GoalListItem::Kind::error : GoalListItem::Kind::empty;
        // Each state shows only what it depends on, so a change elsewhere keeps its view.
        if (state.kind == GoalListItem::Kind::error) {
            state.refreshing = inputs.refreshing;
        } else {
            state.filter = inputs.filter;
        }
        items.push_back(std::move(state));
        return items;
    }
    const qsizetype step = inputs.twoColumns ? 2 : 1;
    for (qsizetype i = 0; i < inputs.goals.size(); i += step) {
        GoalListItem item;
        item.kind = inputs.twoColumns ? GoalListItem::Kind::goalRow : GoalListItem::Kind::goal;
        // mid stops at the end of the list: five goals in two columns give rows from 0, 2 and 4,
        // the last with one goal.
        item.goals = inputs.goals.mid(i, step);
        items.push_back(std::move(item));
    }
    return items;
}

}  // namespace verdane
