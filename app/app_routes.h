#pragma once
// The application's route table: the three public pages, then the shell of
// the signed-in application with its routes in matching order.
#include "core/navigation/route.h"

#include <functional>
#include <optional>

namespace verdane {

struct AppRouteInputs {
    // Read on every navigation.
    std::function<bool()> signedIn;
    // The main scaffold around the shell's pages.
    std::function<QWidget*(QWidget* content)> shell;
    // Routes that registered plugins declare, after the shell's own.
    std::vector<GoRoute> pluginRoutes;
};

// The top-level redirect: signed-out users go to "/login" unless on one of the
// public pages; signed-in users leave "/login" for "/verdane".
std::optional<QString> appTopLevelRedirect(bool signedIn, const QString& path);

// A check-in id path segment as a decimal integer; 0 when it is not one.
qint64 checkinIdParameter(const RouteState& state);

RouterConfig appRouterConfig(AppRouteInputs inputs);

}  // namespace verdane
