/*
 * Maps an action's type, and for negative actions the status of its first commitment, to the
 * colour and localized name shown for it. actionSurfaceTint looks at the whole action, while
 * actionTypeColor sees just the type and so gives a redeemed action the plain negative colour. No
 * state is kept here, so a caller sees a changed commitment status only by asking again.
 */
#include "features/verdane/presentation/widgets/action_colors.h"

#include "core/localization/app_inline_text.h"
#include "features/verdane/presentation/widgets/action_association_selector.h"

namespace verdane {

// A fulfilled second commitment does not redeem the action while the first is pending, and a null
// first commitment gives false.
bool actionIsRedeemed(const domain::ActionEntity& action) {
    const domain::CommitmentEntity* first = action.firstCommitment();
    return action.type == domain::ActionType::negative && first && first->status == domain::CommitmentStatus::fulfilled;
}

std::optional<QColor> actionSurfaceTint(const domain::ActionEntity& action, bool glass) {
    switch (action.type) {
        case domain::ActionType::positive:
            return actionPositiveColor();
        case domain::ActionType::negative:
            if (actionIsRedeemed(action)) {
                return glass ? QColor(0xFF, 0xB3, 0x00) : QColor(0xEF, 0x6C, 0x00);
            }
            return actionNegativeColor();
        // Neutral leaves the switch for the grey below, which only the glass family replaces with
        // no tint.
        case domain::ActionType::neutral:
            break;
    }
    if (glass) {
        return std::nullopt;
    }
    return QColor(0x75, 0x75, 0x75);
}

QColor actionTypeColor(domain::ActionType type) {
    switch (type) {
        case domain::ActionType::positive:
            return actionPositiveColor();
        case domain::ActionType::negative:
            return actionNegativeColor();
        case domain::ActionType::neutral:
            break;
    }
    return QColor(0x75, 0x75, 0x75);
}

QString actionTypeText(const QWidget* context, domain::ActionType type) {
    switch (type) {
        case domain::ActionType::positive:
            return appInlineText(context, "正面行为", "正面行為", "Positive");
        case domain::ActionType::negative:
            return appInlineText(context, "负面行为", "負面行為", "Negative");
        case domain::ActionType::neutral:
            break;
    }
    return appInlineText(context, "中性行为", "中性行為", "Neutral");
}

// fromRgba reads alpha first, so the leading FF makes the colours opaque.
AppColorSwatch actionRedSwatch() {
    return {QColor::fromRgba(0xFFF44336), QColor::fromRgba(0xFFEF9A9A), QColor::fromRgba(0xFFD32F2F)};
}

AppColorSwatch actionOrangeSwatch() {
    return {QColor::fromRgba(0xFFFF9800), QColor::fromRgba(0xFFFFCC80), QColor::fromRgba(0xFFF57C00)};
}

}  // namespace verdane
