/*
 * Decides which goals a filter shows and in what order, and gives the states their text form.
 * filterGoals is the core: it selects positions, sorts them by deadline and then copies the goals.
 * The filter helpers depend on the numeric values of GoalFilter, so reordering that enum changes
 * their results.
 */
#include "features/goals/application/goal_state.h"

#include "features/goals/application/custom_seed_state.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace verdane {
namespace {

template <typename T>
QString goalStateListText(const QList<T>& values) {
    QStringList parts;
    for (const T& value : values) {
        parts.append(value.toString());
    }
    return QLatin1Char('[') + parts.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// QMap iterates in key order, so equal maps give the same text.
QString goalStateMapText(const QMap<QString, QString>& values) {
    QStringList parts;
    for (auto it = values.begin(); it != values.end(); ++it) {
        parts.append(it.key() + QStringLiteral(": ") + it.value());
    }
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

QString goalStateFlag(bool value) { return value ? QStringLiteral("true") : QStringLiteral("false"); }

}  // namespace

const QList<GoalFilter>& goalFilters() {
    static const QList<GoalFilter> filters = [] {
        QList<GoalFilter> all;
        // Counts from 0 up to `deleted`, so `deleted` has to remain the last enumerator and the
        // values must have no gaps; one placed after it would be missing from the list.
        for (int index = 0; index <= int(GoalFilter::deleted); ++index) {
            all.append(GoalFilter(index));
        }
        return all;
    }();
    return filters;
}

QString goalFilterName(GoalFilter filter) {
    QString name;
    switch (filter) {
        case GoalFilter::all:
            name = QStringLiteral("all");
            break;
        case GoalFilter::completed:
            name = QStringLiteral("completed");
            break;
        case GoalFilter::deleted:
            name = QStringLiteral("deleted");
            break;
        default:
            // A filter without a case of its own is named by its number: value 3 gives
            // "GoalFilter.seed3".
            name = QStringLiteral("seed") + QString::number(int(filter));
            break;
    }
    return QStringLiteral("GoalFilter.") + name;
}

int goalFilterSeedId(GoalFilter filter) {
    const int index = int(filter);
    // Values 1 to 10 are the seed ids themselves; 0 means no seed restriction. So 3 gives 3, while
    // 11 gives 0.
    return index >= 1 && index <= 10 ? index : 0;
}

QList<Goal> filterGoals(const QList<Goal>& goals, GoalFilter filter) {
    const int seedId = goalFilterSeedId(filter);
    // The kept goals' positions with their deadlines' instants (each turned
    // into its instant once, not at every comparison), so that only the goals
    // shown are copied, once, in their order.
    std::vector<std::pair<qint64, qsizetype>> order;
    order.reserve(size_t(goals.size()));
    for (qsizetype index = 0; index < goals.size(); ++index) {
        const Goal& goal = goals[index];
        bool keep = false;
        switch (filter) {
            case GoalFilter::completed:
                keep = !goal.deleted && goal.status == GoalStatus::completed;
                break;
            case GoalFilter::deleted:
                keep = goal.deleted;
                break;
            // Covers `all` as well as the seed filters. Both leave out deleted goals and those not
            // in progress, so `all` does not include completed goals.
            default:
                keep = !goal.deleted && goal.status == GoalStatus::inProgress &&
                       (seedId == 0 || goal.seedIds.contains(seedId));
                break;
        }
        if (keep) {
            // A goal without a deadline gets the largest value and sorts last. Deadlines of 2000,
            // none and 1000 at positions 0, 1 and 2 give the order 2, 0, 1.
            order.emplace_back(goal.deadline ? goal.deadline->toMSecsSinceEpoch() : std::numeric_limits<qint64>::max(),
                               index);
        }
    }
    // Compares the instants alone; the stable sort keeps goals with equal or no deadlines in their
    // order in `goals`.
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<Goal> sorted;
    sorted.reserve(qsizetype(order.size()));
    for (const auto& [instant, index] : order) {
        sorted.append(goals[index]);
    }
    return sorted;
}

QString GoalState::toString() const {
    // One arg call with all the values fills the places in a single pass, so a "%2" inside a
    // goal's text is not taken for a placeholder.
    return QStringLiteral(
               "GoalState(goals: %1, filteredGoals: %2, currentFilter: %3, isLoading: %4, isRefreshing: %5, "
               "failure: %6, successMessageCode: %7, successMessageParams: %8)")
        .arg(goalStateListText(goals), goalStateListText(filteredGoals), goalFilterName(currentFilter),
             goalStateFlag(isLoading), goalStateFlag(isRefreshing),
             failure ? failure->toString() : QStringLiteral("null"), successMessageCode,
             goalStateMapText(successMessageParams));
}

QString CustomSeedState::toString() const {
    return QStringLiteral("CustomSeedState(seeds: %1, isLoading: %2, failure: %3, successMessage: %4)")
        .arg(goalStateListText(seeds), goalStateFlag(isLoading), failure ? failure->toString() : QStringLiteral("null"),
             successMessage);
}

}  // namespace verdane
