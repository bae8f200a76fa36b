#pragma once
// The payload a clicked practice reminder hands back, as the coordinator reads
// it to choose the page: whose reminder it is, whether it belongs to a
// calendar allocation, and the practice type. It keeps the object it was made
// from, unknown keys included. Anything but an object is refused with
// DataFormatException "缺少对象数据".
#include "core/json/json.h"

#include <QString>

namespace verdane {

class ReminderClick {
public:
    static ReminderClick fromJson(const Json& value);

    const Json& toJson() const { return json_; }
    // Its "userId" is exactly the text `userId`.
    bool belongsTo(const QString& userId) const;
    // A non-null "calendarAllocationId": it opens the practice calendar.
    bool opensCalendar() const;
    // "" when it names no type as a text.
    QString practiceType() const;

    bool operator==(const ReminderClick&) const = default;

private:
    explicit ReminderClick(Json json) : json_(std::move(json)) {}
    Json json_;
};

}  // namespace verdane
