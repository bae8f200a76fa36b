/*
 * Resolves a goal's seed ids to display names, predefined ones first, keeping the goal's own order
 * within each group.
 */
#include "features/goals/presentation/widgets/goal_seed_names.h"

#include "features/goals/application/predefined_seed_l10n.h"

namespace verdane {

QList<GoalSeedName> goalSeedNames(const AppLocalizations& texts, const Goal& goal,
                                  const QList<CustomSeed>& customSeeds) {
    QList<GoalSeedName> names;
    for (int id : goal.seedIds) {
        const QString name = PredefinedSeedL10n::getSeedName(texts, id);
        if (!name.isEmpty()) {
            names.append({name, false});
        }
    }
    for (const QString& id : goal.customSeedIds) {
        for (const CustomSeed& seed : customSeeds) {
            // An empty id never matches, even when both sides are empty.
            if (!seed.id.isEmpty() && seed.id == id) {
                names.append({seed.positiveName, true});
                // The first match wins, so a repeated id in customSeeds adds no second name.
                break;
            }
        }
    }
    return names;
}

}  // namespace verdane
