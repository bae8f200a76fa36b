#pragma once
// What the calendar pages and editors say about a failed operation.
#include <QString>

#include <exception>

class QWidget;

namespace verdane {

// The practice text of the failure (its calendar code or message), else that
// the operation did not complete and the plans and entries are kept, in the
// language of `context`.
QString practiceCalendarFailureText(const QWidget* context, const std::exception_ptr& error);

}  // namespace verdane
