#pragma once
// The questions of the practice calendar page: ending a plan, removing
// content, and the address of a configuration to import.
#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace verdane {

QCoro::Task<bool> confirmCalendarPlanEnd(QWidget* context, QString planName);
QCoro::Task<bool> confirmCalendarContentRemoval(QWidget* context);
// The typed text trimmed, at most 2048 characters; none when cancelled.
QCoro::Task<std::optional<QString>> askCalendarInput(QWidget* context, QString label);

}  // namespace verdane
