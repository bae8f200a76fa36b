/*
 * Builds the page widget for each course-service route. Each route function passes a small factory
 * to courseServicesRouteView, which picks the provider container and calls the factory with it at
 * once. Only the consent route reads the route state; the others ignore it.
 */
#include "features/course_services/presentation/course_services_routes.h"

#include "core/navigation/route.h"
#include "core/theme/app_scope.h"
#include "features/course_services/presentation/pages/ai_feedback_history_page.h"
#include "features/course_services/presentation/pages/course_ai_consent_pages.h"
#include "features/course_services/presentation/pages/service_points_page.h"
#include "features/course_services/presentation/pages/team_summaries_page.h"

#include <QWidget>

#include <functional>

namespace verdane {
namespace {

// An explicitly passed container wins over the published one. When both are null the result is a
// blank widget instead of a null pointer, and the factory is not called, so factories may rely on
// a valid reference.
QWidget* courseServicesRouteView(ProviderContainer* container, const std::function<QWidget*(ProviderContainer&)>& page) {
    ProviderContainer* shown = container ? container : publishedAppProviderContainer();
    return shown ? page(*shown) : new QWidget;
}

}  // namespace

QWidget* teamSummariesRouteView(const RouteState&, ProviderContainer* container) {
    return courseServicesRouteView(container, [](ProviderContainer& c) { return new TeamSummariesPage(c); });
}

QWidget* servicePointsRouteView(const RouteState&, ProviderContainer* container) {
    return courseServicesRouteView(container, [](ProviderContainer& c) { return new ServicePointsPage(c); });
}

QWidget* courseAiConsentsRouteView(const RouteState&, ProviderContainer* container) {
    return courseServicesRouteView(container, [](ProviderContainer& c) { return new CourseAiConsentsPage(c); });
}

QWidget* courseAiConsentRouteView(const RouteState& state, ProviderContainer* container) {
    const QString id = state.pathParameters.value(QStringLiteral("id"));
    // The id is captured by value, so the factory holds no reference into the route state.
    return courseServicesRouteView(container, [id](ProviderContainer& c) { return new CourseAiConsentPage(c, id); });
}

QWidget* aiFeedbackHistoryRouteView(const RouteState&, ProviderContainer* container) {
    return courseServicesRouteView(container, [](ProviderContainer& c) { return new AiFeedbackHistoryPage(c); });
}

}  // namespace verdane
