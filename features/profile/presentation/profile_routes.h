#pragma once
// The profile's pages in the app's route table: "/profile" and "/profile/points".
#include "core/navigation/route.h"

class QWidget;

namespace verdane {

class ProviderContainer;

QWidget* profileRouteView(const RouteState& state, ProviderContainer* container = nullptr);
QWidget* balanceDetailRouteView(const RouteState& state, ProviderContainer* container = nullptr);

}  // namespace verdane
