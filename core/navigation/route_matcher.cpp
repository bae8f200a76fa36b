/*
 * Flattens the route table once into a list of compiled patterns and resolves locations by
 * scanning it in order. resolve() calls matchOnce() for each hop, asks the redirects and goes on
 * until none names another location. Failure is not thrown but returned as a match with a null
 * route and an error text.
 */
#include "core/navigation/route_matcher.h"

#include <QUrl>
#include <QUrlQuery>

namespace verdane {
namespace {

RouteState stateFor(const QString& location, const QVariant& extra) {
    RouteState state;
    state.location = location;
    state.extra = extra;
    // The first "?" splits the location: "/a?x=1&x=2" gives the path "/a" and x = 1, and "?x=1"
    // alone gives the path "/".
    const qsizetype queryAt = location.indexOf(QLatin1Char('?'));
    state.path = queryAt < 0 ? location : location.left(queryAt);
    if (state.path.isEmpty()) {
        state.path = QStringLiteral("/");
    }
    if (queryAt >= 0) {
        const QUrlQuery query(location.mid(queryAt + 1));
        for (const auto& [key, value] : query.queryItems(QUrl::FullyDecoded)) {
            // QMap::insert() overwrites, so without this check the last value of a repeated key
            // would win.
            if (!state.queryParameters.contains(key)) {
                state.queryParameters.insert(key, value);
            }
        }
    }
    return state;
}

}  // namespace

// Entries point into config.routes, so the config must outlive the matcher and its routes must not
// change. The shell index counts nodes of the config, not entries.
RouteMatcher::RouteMatcher(const RouterConfig& config) : config_(config) {
    for (int i = 0; i < int(config_.routes.size()); ++i) {
        const RouteNode& node = config_.routes[i];
        if (const auto* route = std::get_if<GoRoute>(&node)) {
            entries_.push_back({route, RoutePattern(route->path), -1});
        } else {
            for (const GoRoute& child : std::get<ShellRoute>(node).routes) {
                entries_.push_back({&child, RoutePattern(child.path), i});
            }
        }
    }
}

RouteMatch RouteMatcher::matchOnce(const QString& location, const QVariant& extra) const {
    RouteMatch match;
    match.state = stateFor(location, extra);
    for (const Entry& entry : entries_) {
        if (auto parameters = entry.pattern.match(match.state.path)) {
            match.route = entry.route;
            match.shellIndex = entry.shellIndex;
            match.state.pathParameters = *parameters;
            match.state.name = entry.route->name;
            match.state.pattern = entry.route->path;
            return match;
        }
    }
    match.error = QStringLiteral("No route for ") + match.state.path;
    return match;
}

RouteMatch RouteMatcher::resolve(const QString& location, const QVariant& extra) const {
    QString current = location;
    QStringList visited{current};
    for (int hop = 0;; ++hop) {
        RouteMatch match = matchOnce(current, extra);
        std::optional<QString> next;
        // The top-level redirect is asked even when no route matched; the state then has an empty
        // name and pattern.
        if (config_.redirect) {
            next = config_.redirect(match.state);
        }
        // The route's own redirect is asked only when the top-level one gave no answer at all; an
        // answer equal to the current location also skips it.
        if (!next && match.route != nullptr && match.route->redirect) {
            next = match.route->redirect(match.state);
        }
        if (!next || *next == current) {
            // Turning this case into an error guarantees that a matched result has a builder,
            // which RouterView::buildPage() calls without checking.
            if (match.route != nullptr && !match.route->builder) {
                match.route = nullptr;
                match.error = QStringLiteral("Route without page: ") + match.state.path;
            }
            return match;
        }
        // With a limit of 5, five redirects are followed and the sixth fails. A location seen
        // before fails at once: "/a" to "/b" and back reports "/a => /b => /a".
        if (hop + 1 > config_.redirectLimit || visited.contains(*next)) {
            RouteMatch failed;
            failed.state = stateFor(current, extra);
            failed.error = QStringLiteral("Redirect loop: ") + visited.join(QStringLiteral(" => ")) +
                           QStringLiteral(" => ") + *next;
            return failed;
        }
        visited << *next;
        current = *next;
    }
}

}  // namespace verdane
