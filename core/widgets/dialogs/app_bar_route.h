#pragma once
// What a page's route tells its app bar: whether to offer going back, and how
// to ask the route to close.
#include <functional>
#include <optional>

class QWidget;

namespace verdane {

struct AppBarRoute {
    bool offersDismissal = false;      // the route wants the bar to offer going back
    std::function<void()> maybeClose;  // asks the route to close; it may refuse
};

// The route around `inside`: the dialog route showing it, the page route
// showing it, or its page of the router's stack (going back offered above the
// first page). Nothing outside any route.
std::optional<AppBarRoute> appBarRouteOf(const QWidget* inside);

}  // namespace verdane
