#pragma once
// The schedule list in the practice home's compact form: the calendar's slots
// together with the service's paged list of missed slots. It shows pages 1 to
// `missedPages()`, one more each time the user asks, for as long as it lives;
// the home keeps it across its own rebuilds and hands it each new calendar.
#include "features/practice/domain/practice_calendar.h"
#include "features/practice/presentation/widgets/calendar_schedule_list.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

namespace verdane {

class ProviderContainer;

class CalendarCompactScheduleList : public QWidget {
    Q_OBJECT
public:
    // `openers`: the pages its slots open.
    CalendarCompactScheduleList(ProviderContainer& container, PracticePageOpeners openers, QWidget* parent = nullptr);

    // Shows `calendar` (with the current entries and clock) over the missed pages.
    void setCalendar(PracticeCalendar calendar);
    int missedPages() const { return missedPages_; }
    CalendarScheduleList* list() const { return list_; }

private:
    void watchPages();
    void scheduleRebuild();
    void rebuild();
    // Shows one more page, unless the list has been rebuilt with more since `builtWith`.
    void showMorePages(int builtWith);

    ProviderContainer& container_;
    PracticePageOpeners openers_;
    std::optional<PracticeCalendar> calendar_;
    int missedPages_ = 1;
    std::vector<std::shared_ptr<void>> pageSubscriptions_;
    QPointer<CalendarScheduleList> list_;
    bool rebuildQueued_ = false;
};

}  // namespace verdane
