/*
 * Builds the widgets for two course routes, ignoring the route state and handing each page the
 * published app container.
 */
#include "features/courses/presentation/course_routes.h"

#include "core/theme/app_scope.h"
#include "features/courses/presentation/pages/course_credits_page.h"
#include "features/courses/presentation/pages/practice_courses_page.h"

namespace verdane {

QWidget* practiceCoursesRouteView(const RouteState&) {
    ProviderContainer* container = publishedAppProviderContainer();
    // With no container published the route still gets a widget, a blank one, rather than null.
    return container ? static_cast<QWidget*>(new PracticeCoursesPage(*container)) : new QWidget;
}

QWidget* courseCreditsRouteView(const RouteState&) {
    ProviderContainer* container = publishedAppProviderContainer();
    return container ? static_cast<QWidget*>(new CourseCreditsPage(*container)) : new QWidget;
}

}  // namespace verdane
