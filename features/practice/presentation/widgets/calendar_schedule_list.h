#pragma once
// What the user has to record of a calendar: the missed slots, the slot open
// right now, the ones coming up and, in the full form, the recorded ones.
// Tapping a recordable slot opens the entry composer, then the calendar is
// read again; any other tappable slot opens its learning material.
#include "features/practice/domain/calendar_schedule_sets.h"
#include "features/practice/presentation/widgets/practice_page_openers.h"

#include <QCoroTask>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace verdane {

class ProviderContainer;

class CalendarScheduleList : public QWidget {
    Q_OBJECT
public:
    struct Params {
        PracticeCalendar calendar;
        std::vector<PracticeEntry> entries;
        qint64 now = 0;
        bool compact = false;
        // The compact form's pages of the service's missed list, 1 to n.
        std::vector<PracticeMissedPage> missedPages;
        bool lastPageLoading = false;
        bool lastPageFailed = false;
        // Shows one more page, or reads the failed one again (compact form).
        std::function<void()> moreMissed;
        std::function<void()> retryMissed;
        // Opens the page of all missed items (full form).
        std::function<void()> openMissed;
        // The pages its slots open.
        PracticePageOpeners openers;
    };
    CalendarScheduleList(ProviderContainer& container, Params params, QWidget* parent = nullptr);

    const CalendarScheduleSets& sets() const { return sets_; }
    // Records the slot or opens its learning material; completes when done.
    QCoro::Task<> open(CalendarSlot slot);

private:
    ProviderContainer& container_;
    Params params_;
    CalendarScheduleSets sets_;
};

// The weekly calendar's schedule list in its full form, with the current entries and clock.
CalendarScheduleList* practiceCalendarScheduleList(ProviderContainer& container, const PracticeCalendar& calendar,
                                                   PracticePageOpeners openers);

}  // namespace verdane
