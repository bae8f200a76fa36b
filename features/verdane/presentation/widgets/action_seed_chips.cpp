/*
 * Turns the seed ids of an action into labelled chips, looking up predefined ids in the localized
 * names and custom ids in the caller's list.
 */
#include "features/verdane/presentation/widgets/action_seed_chips.h"

#include "features/goals/application/predefined_seed_l10n.h"

#include <QWidget>

namespace verdane {

QList<ActionSeedChip> actionSeedChips(const QWidget* context, const domain::ActionEntity& action,
                                      const QList<CustomSeed>& customSeeds) {
    QList<ActionSeedChip> chips;
    const bool negative = action.type == domain::ActionType::negative;
    const AppLocalizations l10n = AppLocalizations::of(context);
    for (qint64 id : action.seedIds) {
        const QString name = PredefinedSeedL10n::getSeedName(l10n, int(id), negative);
        if (!name.isEmpty()) {
            chips.append({name, false});
        }
    }
    // An id without a match in customSeeds adds no chip, and the break stops at the first match.
    // The outer loop follows the action's own order, not that of customSeeds.
    for (const QString& id : action.customSeedIds) {
        for (const CustomSeed& seed : customSeeds) {
            if (seed.id == id) {
                const bool useNegative = negative && seed.negativeName && !seed.negativeName->isEmpty();
                chips.append({useNegative ? *seed.negativeName : seed.positiveName, true});
                break;
            }
        }
    }
    return chips;
}

}  // namespace verdane
