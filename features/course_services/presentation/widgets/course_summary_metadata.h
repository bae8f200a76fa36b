#pragma once
// The one-line description of a course summary in the view's language.
#include "features/course_services/domain/course_summary.h"

#include <QString>

class QWidget;

namespace verdane {

QString summaryMetadata(const QWidget* context, const CourseSummary& summary);
// The title, or the text "courseReports".
QString summaryTitle(const QWidget* context, const CourseSummary& summary);
// A summary's time as the course pages write it; none reads "未设置".
QString summaryTimeText(const QWidget* context, std::optional<qint64> epochMs);

}  // namespace verdane
