#pragma once
// The home screen of the weekly practice calendar: the Plans section (the
// plans in the schedule, the ways to add one, the content configurations and
// the ended plans) and the Time schedule section (the weekly editor and the
// slots to record). The calendar is read again every 60 s while the page is
// shown and the app is in the foreground, and at every return to it.
#include "features/practice/domain/practice_calendar.h"
#include "features/practice/domain/practice_configuration.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>
#include <optional>

class QVBoxLayout;

namespace verdane {

class CalendarPageFrame;
class PracticeCalendarPageController;
class ProviderContainer;

class PracticeCalendarPage : public QWidget {
    Q_OBJECT
public:
    explicit PracticeCalendarPage(ProviderContainer& container, QWidget* parent = nullptr);
    ~PracticeCalendarPage() override;

    PracticeCalendarPageController& controller() const { return *controller_; }
    int sectionIndex() const { return sectionIndex_; }
    void selectSection(int index);

    // The operations of the page's controls.
    QCoro::Task<> edit(PracticeCalendar calendar);
    QCoro::Task<> cancelPlan(PracticePlan plan);
    QCoro::Task<> refresh();
    QCoro::Task<> add(QString proposedName, std::optional<QString> versionId);
    QCoro::Task<> import(bool fromUrl);
    QCoro::Task<> createContent();
    QCoro::Task<> editContent(PracticeConfiguration configuration);
    QCoro::Task<> removeContent(PracticeConfiguration configuration);
    QCoro::Task<> restoreContent(PracticeConfiguration configuration);
    // The order editor for the proposed name and the items of the version (the ten seeds without one).
    QCoro::Task<> openOrder(QString proposedName, std::optional<QString> versionId,
                            std::optional<PracticeConfigurationVersion> imported);
    // The order editor for an imported version object.
    QCoro::Task<> addImported(PracticeConfigurationVersion version);
    ProviderContainer& container() const { return container_; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();
    void renderAppBar();
    QWidget* planSection(const PracticeCalendar& calendar);
    QWidget* scheduleSection(const PracticeCalendar& calendar);
    QWidget* legacyButtons();
    QWidget* addGrid(const PracticeCalendar& calendar);

    ProviderContainer& container_;
    std::shared_ptr<PracticeCalendarPageController> controller_;
    int sectionIndex_ = 0;
    bool barExpanded_ = false;
    CalendarPageFrame* frame_ = nullptr;
    QVBoxLayout* body_ = nullptr;
};

// Pushes the calendar page over `context`'s page and completes when it closes.
QCoro::Task<> openPracticeCalendarPage(QWidget* context, ProviderContainer& container);

}  // namespace verdane
