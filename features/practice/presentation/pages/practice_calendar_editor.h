#pragma once
// The page on which the user edits the weekly timetable of the practice
// calendar: the timetable one weekday at a time, the plans with their rules
// and recording windows, and the preview of the next seven days. All three
// edit one working copy held by the page's controller; the save bar sends it.
#include "features/practice/domain/calendar_week_edit.h"
#include "features/practice/domain/practice_calendar.h"

#include <QColor>
#include <QCoroTask>
#include <QWidget>

#include <map>
#include <memory>
#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace verdane {

class CalendarPageFrame;
class PracticeCalendarEditorController;
class ProviderContainer;

class PracticeCalendarEditor : public QWidget {
    Q_OBJECT
public:
    PracticeCalendarEditor(ProviderContainer& container, PracticeCalendar calendar,
                           CalendarIdMaker makeId = newCalendarEntryId, QWidget* parent = nullptr);
    ~PracticeCalendarEditor() override;

    PracticeCalendarEditorController& controller() const { return *controller_; }
    // The plan's colour: its place among the active plans (the first colour for
    // none), in the palette of the primary colour and four fixed ones.
    QColor planColor(const std::optional<QString>& planId) const;
    // Plan id to name over the active plans.
    const std::map<QString, QString>& names() const { return names_; }
    // The notice line's text, or empty.
    QString noticeText() const;
    // Asks before leaving with unsaved or unconfirmed changes; true when the page closes.
    QCoro::Task<bool> back();

    // The edits of the timetable that open dialogs.
    QCoro::Task<> editTime(std::optional<CalendarTimeEntry> entry);
    QCoro::Task<> copyDay();
    QCoro::Task<> alternate();
    QCoro::Task<> customAssignments();
    void replaceDay(CalendarWeek day);
    void move(int from, int to);
    // The abbreviated weekday name of the locale (1 = Monday).
    QString dayName(int weekday) const;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void render();
    QWidget* timetable();
    QWidget* timeRow(const CalendarWeek& day, int index);
    QWidget* rules();
    QWidget* planRule(const PracticePlan& plan);
    QWidget* previewWidgets();
    QWidget* dot(const std::optional<QString>& planId) const;
    void closeAfterFrame();

    ProviderContainer& container_;
    std::shared_ptr<PracticeCalendarEditorController> controller_;
    std::map<QString, QString> names_;
    QLabel* notice_ = nullptr;
    QPushButton* save_ = nullptr;
    CalendarPageFrame* frame_ = nullptr;
    QWidget* sectionHolder_ = nullptr;
    std::map<QString, bool> expanded_;
    bool closing_ = false;
    // A window field is being typed into: the section stays as it is.
    bool keepSection_ = false;
};

}  // namespace verdane
