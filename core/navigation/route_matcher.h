#pragma once
// Resolves a location against a route table: redirects first, then the first
// route (in declaration order) whose pattern matches the whole path.
#include "core/navigation/route.h"

namespace verdane {

struct RouteMatch {
    RouteState state;
    const GoRoute* route = nullptr;  // null when nothing matched
    int shellIndex = -1;             // index of the shell route holding it, -1 for none
    QString error;                   // why nothing matched, when route is null
    bool matched() const { return route != nullptr; }
};

class RouteMatcher {
public:
    explicit RouteMatcher(const RouterConfig& config);

    // Follows redirects (top-level, then the route's own) up to the limit.
    RouteMatch resolve(const QString& location, const QVariant& extra = {}) const;

    const RouterConfig& config() const { return config_; }

private:
    struct Entry {
        const GoRoute* route;
        RoutePattern pattern;
        int shellIndex;
    };
    RouteMatch matchOnce(const QString& location, const QVariant& extra) const;

    const RouterConfig& config_;
    std::vector<Entry> entries_;
};

}  // namespace verdane
