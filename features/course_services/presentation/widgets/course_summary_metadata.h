#pragma once
// The one-line description of a course summary in the view's language.
#include "core/json/json.h"

#include <QString>

class QWidget;

namespace verdane {

QString summaryMetadata(const QWidget* context, const Json& summary);
// The title, or the text "courseReports".
QString summaryTitle(const QWidget* context, const Json& summary);

}  // namespace verdane
