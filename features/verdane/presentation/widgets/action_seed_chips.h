#pragma once
// The seed names an action shows as chips, in order: its predefined seeds
// (by their negative names for a negative action; ids without a name are
// left out), then its custom seeds that the user still has (a negative
// action shows a custom seed's negative name when it has one).
#include "features/goals/domain/entities/goal_entities.h"
#include "features/verdane/domain/entities/verdane_entities.h"

#include <QList>
#include <QString>

class QWidget;

namespace verdane {

struct ActionSeedChip {
    QString label;
    bool custom = false;
};

QList<ActionSeedChip> actionSeedChips(const QWidget* context, const domain::ActionEntity& action,
                                      const QList<CustomSeed>& customSeeds);

}  // namespace verdane
