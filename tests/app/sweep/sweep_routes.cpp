/*
 * Turns the router's table into a list of concrete locations to visit. sweepRoutes walks the
 * table, addRoute drops what shows no page of its own, and fillRoute replaces the parameters with
 * values from valueOf.
 */
#include "tests/app/sweep/sweep_routes.h"

#include "core/navigation/route.h"

namespace verdane::sweep {
namespace {

// The longer prefix has to be tested first, since local drafts also match "/inspirations/".
QString valueOf(const QString& pattern, const QString& name, const RouteValues& values) {
    if (name == QLatin1String("id")) {
        if (pattern.startsWith(QLatin1String("/inspirations/local/"))) {
            return QStringLiteral("sweep-draft");
        }
        if (pattern.startsWith(QLatin1String("/inspirations/"))) {
            return values.inspirationId;
        }
        return QStringLiteral("1");
    }
    if (name == QLatin1String("agentCode")) {
        return QStringLiteral("coach");
    }
    if (name == QLatin1String("checkinId")) {
        return values.checkinId;
    }
    return QStringLiteral("sweep-") + name;
}

void addRoute(const GoRoute& route, const RouteValues& values, QStringList& out) {
    if (!route.builder || route.redirect) {
        return;
    }
    const QString location = fillRoute(route.path, values);
    // Different patterns can fill to the same location, which is visited once.
    if (!out.contains(location)) {
        out.push_back(location);
    }
}

}  // namespace

QString fillRoute(const QString& pattern, const RouteValues& values) {
    // The empty segment before the leading slash survives split and join, so "/goals/:id" becomes
    // "/goals/1".
    QStringList segments = pattern.split(QLatin1Char('/'));
    for (QString& segment : segments) {
        if (segment.startsWith(QLatin1Char(':'))) {
            // Cuts off an expression: ":id(x+)" gives "id".
            const QString name = segment.mid(1).section(QLatin1Char('('), 0, 0);
            segment = valueOf(pattern, name, values);
        }
    }
    return segments.join(QLatin1Char('/'));
}

QStringList sweepRoutes(const RouterConfig& config, const RouteValues& values) {
    QStringList out;
    for (const RouteNode& node : config.routes) {
        if (const auto* route = std::get_if<GoRoute>(&node)) {
            addRoute(*route, values, out);
        } else if (const auto* shell = std::get_if<ShellRoute>(&node)) {
            // Routes inside a shell take their place in table order.
            for (const GoRoute& inner : shell->routes) {
                addRoute(inner, values, out);
            }
        }
    }
    return out;
}

}  // namespace verdane::sweep
