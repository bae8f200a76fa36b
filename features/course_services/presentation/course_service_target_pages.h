#pragma once
// The page an opened notification or push of a course-service target shows:
// a team summary, an AI report, an AI consent or a course summary.
#include <QString>

class QWidget;

namespace verdane {

class ProviderContainer;

QWidget* courseServiceTargetPage(ProviderContainer& container, const QString& targetType, const QString& targetId);

}  // namespace verdane
