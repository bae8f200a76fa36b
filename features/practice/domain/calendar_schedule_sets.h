#pragma once
// What the schedule list shows of a calendar at one moment: the missed slots
// (latest first), the upcoming ones (earliest first), the slot open right now
// and the recorded ones (newest first, at most 40).
#include "features/practice/domain/practice_calendar.h"
#include "features/practice/domain/practice_entry.h"

#include <optional>
#include <vector>

namespace verdane {

struct CalendarScheduleSets {
    std::vector<CalendarSlot> missed;
    // Without the current slot.
    std::vector<CalendarSlot> upcoming;
    std::optional<CalendarSlot> current;
    std::vector<CalendarSlot> recorded;
};

// `entries`: the practice entries (queued ones carry localPending); `missedPages`:
// the pages of the service's missed list read so far, whose slots join the
// missed set (the compact form passes them, the full form none).
CalendarScheduleSets calendarScheduleSets(const PracticeCalendar& calendar, const std::vector<PracticeEntry>& entries,
                                          const std::vector<PracticeMissedPage>& missedPages, qint64 now);

}  // namespace verdane
