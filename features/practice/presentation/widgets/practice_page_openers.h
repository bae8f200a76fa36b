#pragma once
// The practice pages a practice widget leads to, as its page hands them down:
// a widget opens a page through these and never builds one itself, so the
// widgets stay below the pages. The page that shows the widgets (or the
// feature's wiring, for a widget another feature shows) fills them in with
// practicePageOpeners. An opener left unset leaves its tap doing nothing.
#include "features/practice/domain/practice_plan.h"
#include "features/practice/domain/practice_type.h"

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace verdane {

struct PracticePageOpeners {
    // Pushes the learning page of the item version (or, without one, the seed)
    // over `from`'s window and completes once it is closed; with neither it does nothing.
    using OpenLearning =
        std::function<QCoro::Task<>(QWidget* from, std::optional<QString> itemVersionId, std::optional<qint64> seedId)>;

    OpenLearning openLearning;
    // Pushes the detail page of a recorded entry over `from`'s window and completes once it is closed.
    std::function<QCoro::Task<>(QWidget* from, QString entryId)> openEntry;
    // The pages the practice home's plan menu pushes, each built as it opens:
    // the weekly calendar, a seed-cycle plan's round, a type's achievements
    // and the reminder settings.
    std::function<QWidget*()> calendarPage;
    std::function<QWidget*(PracticePlan plan)> seedCyclePlanPage;
    std::function<QWidget*(PracticeType type)> achievementsPage;
    std::function<QWidget*()> reminderSettingsPage;
};

}  // namespace verdane
