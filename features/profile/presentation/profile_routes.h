#pragma once
// The profile's pages in the app's route table: "/profile", "/profile/points"
// and the pages opened with a ready-made view ("/profile/personal/:pageId").
#include "core/navigation/route.h"

class QWidget;

namespace verdane {

class ProviderContainer;

QWidget* profileRouteView(const RouteState& state, ProviderContainer* container = nullptr);
QWidget* balanceDetailRouteView(const RouteState& state, ProviderContainer* container = nullptr);
// The view the navigation carries; none (opened by its path alone) leads back to "/profile".
QWidget* personalPageRouteView(const RouteState& state);

}  // namespace verdane
