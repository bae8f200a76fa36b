#pragma once
// The course-service pages in the app's route table: "/practice/team-summaries",
// "/practice/service-points", "/practice/ai-services", "/practice/ai-services/:id"
// and "/profile/ai-feedback".
class QWidget;

namespace verdane {

class ProviderContainer;
struct RouteState;

QWidget* teamSummariesRouteView(const RouteState& state, ProviderContainer* container = nullptr);
QWidget* servicePointsRouteView(const RouteState& state, ProviderContainer* container = nullptr);
QWidget* courseAiConsentsRouteView(const RouteState& state, ProviderContainer* container = nullptr);
// The consent of the path parameter "id".
QWidget* courseAiConsentRouteView(const RouteState& state, ProviderContainer* container = nullptr);
QWidget* aiFeedbackHistoryRouteView(const RouteState& state, ProviderContainer* container = nullptr);

}  // namespace verdane
