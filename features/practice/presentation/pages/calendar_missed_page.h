#pragma once
// All missed slots of the calendar, read page by page on demand; a slot whose
// plan is among the calendar's plans can be recorded late from the list.
#include "features/practice/domain/practice_calendar.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace verdane {

class CalendarPageFrame;
class PracticeCalendarMissedController;
class ProviderContainer;

class PracticeCalendarMissedPage : public QWidget {
    Q_OBJECT
public:
    PracticeCalendarMissedPage(ProviderContainer& container, PracticeCalendar calendar, QWidget* parent = nullptr);
    ~PracticeCalendarMissedPage() override;

    PracticeCalendarMissedController& controller() const { return *controller_; }
    QCoro::Task<> record(CalendarSlot slot);

private:
    void render();

    ProviderContainer& container_;
    PracticeCalendar calendar_;
    std::shared_ptr<PracticeCalendarMissedController> controller_;
    CalendarPageFrame* frame_ = nullptr;
    QVBoxLayout* list_ = nullptr;
};

}  // namespace verdane
