/*
 * Looks up single keys in the kept payload on demand, so a missing key gives false or an empty
 * text instead of an exception.
 */
#include "features/reminders/domain/reminder_click.h"

#include "core/network/api/user_api.h"

namespace verdane {

ReminderClick ReminderClick::fromJson(const Json& value) { return ReminderClick(objectJson(value)); }

bool ReminderClick::belongsTo(const QString& userId) const {
    const auto it = json_.find("userId");
    return it != json_.end() && *it == json::toStd(userId);
}

// Any non-null value counts, even 0 or an empty text.
bool ReminderClick::opensCalendar() const {
    const auto it = json_.find("calendarAllocationId");
    return it != json_.end() && !it->is_null();
}

QString ReminderClick::practiceType() const {
    const auto it = json_.find("type");
    return it != json_.end() && it->is_string() ? json::toQt(it->get<std::string>()) : QString();
}

}  // namespace verdane
