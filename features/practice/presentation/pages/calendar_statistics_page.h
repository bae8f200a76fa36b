#pragma once
// How well the user keeps the practice calendar, for this week, this month or
// all time and for all plans or one: counts, the on-time rate and, for one
// plan, the streaks, with a heatmap of records per day. Figures that the
// local history cannot back are left out.
#include <QCoroTask>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace verdane {

class CalendarPageFrame;
class PracticeCalendarStatisticsController;
class ProviderContainer;

class PracticeCalendarStatisticsPage : public QWidget {
    Q_OBJECT
public:
    explicit PracticeCalendarStatisticsPage(ProviderContainer& container, QWidget* parent = nullptr);
    ~PracticeCalendarStatisticsPage() override;

    PracticeCalendarStatisticsController& controller() const { return *controller_; }
    QCoro::Task<> refresh();

private:
    void render();

    ProviderContainer& container_;
    std::shared_ptr<PracticeCalendarStatisticsController> controller_;
    CalendarPageFrame* frame_ = nullptr;
    QVBoxLayout* list_ = nullptr;
};

}  // namespace verdane
