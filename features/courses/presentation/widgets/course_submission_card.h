#pragma once
// A submission's record card on the course pages. The card writes its time as
// every course page does, at UTC+8 whatever the device's zone, so a
// submission reads the same time here as on its own page.
#include "features/courses/domain/course_entities.h"

#include <QString>

#include <functional>

class QWidget;

namespace verdane {

class TavixRecordSummaryCard;

// The card of the history's `submission`, subtitled `subtitle`; a tap runs `onTap`.
// `look` gives the language.
TavixRecordSummaryCard* courseSubmissionCard(const CourseSubmission& submission, QString subtitle, std::function<void()> onTap,
                                             const QWidget* look);

}  // namespace verdane
