#pragma once
// Opens a course page as a routed secondary page of the practice section:
// every push gets a path of its own, "/practice/page/" + a process-wide
// counter, and carries the page's builder as its extra value. Completes with
// what the page gave when it was closed.
#include "core/navigation/route_view_builder.h"

#include <QCoroTask>
#include <QVariant>

class QWidget;

namespace verdane {

QCoro::Task<QVariant> pushPracticePage(QWidget* context, RouteViewBuilder builder);

// Pushes an app route from a view inside the router.
void openCourseRoute(QWidget* context, const QString& location);

}  // namespace verdane
