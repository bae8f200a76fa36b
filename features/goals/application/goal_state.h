#pragma once
// The goal list every goal view shows, with the filter that selects what is shown.
#include "core/error/failure.h"
#include "features/goals/domain/entities/goal_entities.h"

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace verdane {

// The position is the value: all 0, seed1..seed10 1..10, completed 11, deleted 12.
enum class GoalFilter {
    all,
    seed1,
    seed2,
    seed3,
    seed4,
    seed5,
    seed6,
    seed7,
    seed8,
    seed9,
    seed10,
    completed,
    deleted,
};

// Every filter in order.
const QList<GoalFilter>& goalFilters();
// "GoalFilter." followed by the value's name.
QString goalFilterName(GoalFilter filter);
// The seed number of seed1..seed10, else 0.
int goalFilterSeedId(GoalFilter filter);

// The goals a filter shows, by deadline (goals without one last); `goals` is not reordered.
QList<Goal> filterGoals(const QList<Goal>& goals, GoalFilter filter);

struct GoalState {
    // Every goal held, in the repository's order; created goals are appended.
    QList<Goal> goals;
    // What `currentFilter` shows, in display order; recomputed with `goals`.
    QList<Goal> filteredGoals;
    GoalFilter currentFilter = GoalFilter::all;
    bool isLoading = false;
    bool isRefreshing = false;
    std::optional<Failure> failure;
    // The code of the last successful operation; empty for none.
    QString successMessageCode;
    // What the success message inserts ("name").
    QMap<QString, QString> successMessageParams;
    // Writes that succeeded so far: a download begun before one must not undo it.
    quint64 writeCount = 0;

    QString toString() const;
    bool operator==(const GoalState&) const = default;
};

}  // namespace verdane
