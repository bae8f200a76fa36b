#pragma once
// The one colour code of action records: positive green, negative red, a
// negative action whose first commitment is fulfilled ("redeemed") orange
// (amber on the liquid-glass family), neutral grey (no tint on glass).
#include "core/widgets/controls/app_association_chip.h"
#include "features/verdane/domain/entities/verdane_entities.h"

#include <QColor>

#include <optional>

class QWidget;

namespace verdane {

bool actionIsRedeemed(const domain::ActionEntity& action);
// The tint of an action's surface; none for a neutral action on the glass family.
std::optional<QColor> actionSurfaceTint(const domain::ActionEntity& action, bool glass);
QColor actionTypeColor(domain::ActionType type);
// "正面行为" / "负面行为" / "中性行为" and their translations.
QString actionTypeText(const QWidget* context, domain::ActionType type);

AppColorSwatch actionRedSwatch();
AppColorSwatch actionOrangeSwatch();

}  // namespace verdane
