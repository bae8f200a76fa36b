/*
 * Reads display texts for the calendar out of the JSON that slots and plans carry. Absent or
 * non-string values come out as empty strings.
 */
#include "features/practice/presentation/widgets/calendar_text.h"

#include "core/localization/app_localizations.h"
#include "features/goals/application/predefined_seed_l10n.h"

namespace verdane {

QString calendarItemText(const AppLocalizations& texts, const CalendarSlot& slot) {
    const std::optional<qint64> seed = slot.seedId();
    // An id outside 1..10 has no predefined name here, so 11 falls through to the slot's own text.
    if (seed && *seed >= 1 && *seed <= 10) {
        return PredefinedSeedL10n::getSeedName(texts, int(*seed));
    }
    const auto found = slot.json().find("itemName");
    return found != slot.json().end() && found->is_string() ? json::toQt(found->get<std::string>()) : QString();
}

QString calendarPlanName(const PracticePlan& plan) {
    const auto found = plan.json().find("name");
    return found != plan.json().end() && found->is_string() ? json::toQt(found->get<std::string>()) : QString();
}

std::map<QString, QString> calendarPlanNames(const std::vector<PracticePlan>& plans) {
    std::map<QString, QString> names;
    for (const PracticePlan& plan : plans) {
        // emplace keeps the first name when two plans share an id.
        names.emplace(plan.id(), calendarPlanName(plan));
    }
    return names;
}

}  // namespace verdane
