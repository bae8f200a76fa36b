#pragma once
// The seed names a goal shows: its predefined seeds by their positive names,
// then its custom seeds found in the user's list (ids no longer there, and
// ids outside 1..10, show nothing).
#include "core/localization/app_localizations.h"
#include "features/goals/domain/entities/goal_entities.h"

#include <QList>
#include <QString>

namespace verdane {

struct GoalSeedName {
    QString name;
    bool custom = false;
    bool operator==(const GoalSeedName&) const = default;
};

QList<GoalSeedName> goalSeedNames(const AppLocalizations& texts, const Goal& goal,
                                  const QList<CustomSeed>& customSeeds);

}  // namespace verdane
