#pragma once
// The names of the goal list's filters in the three interface languages: the
// chips' short labels, the full names of their tooltips and the goals
// section's titles.
#include "core/localization/app_localizations.h"
#include "features/goals/application/goal_state.h"

#include <QString>

#include <optional>

namespace verdane {

struct GoalFilterL10n {
    static QString getLabel(GoalFilter filter, const AppLocalizations& texts);
    static QString getFullName(GoalFilter filter, const AppLocalizations& texts);
    // "Goals" for all, else "Goals - " / "目标-" / "目標-" and the full name.
    static QString getPageTitle(GoalFilter filter, const AppLocalizations& texts);
    // None for all, else " - " (English) or "-" (Chinese) and the full name.
    static std::optional<QString> getPageTitleSuffix(GoalFilter filter, const AppLocalizations& texts);
};

}  // namespace verdane
