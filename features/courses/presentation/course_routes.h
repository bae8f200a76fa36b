#pragma once
// The course pages in the app's route table: "/practice" (the practice
// section) and "/practice/credits" (the credits overview), over the container
// the root view publishes.
#include "core/navigation/route.h"

class QWidget;

namespace verdane {

QWidget* practiceCoursesRouteView(const RouteState& state);
QWidget* courseCreditsRouteView(const RouteState& state);

}  // namespace verdane
