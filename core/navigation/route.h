#pragma once
// Declarative route table: plain routes and shell routes whose pages are shown
// inside one scaffold, matched in declaration order against the whole path.
#include "core/navigation/route_pattern.h"

#include <QMap>
#include <QString>
#include <QVariant>

#include <functional>
#include <optional>
#include <variant>
#include <vector>

class QWidget;

namespace verdane {

// What a page builder and a redirect see of one navigation.
struct RouteState {
    QString location;  // path and query, as navigated to
    QString path;      // without query
    QString name;      // the route's name, may be empty
    QString pattern;   // the matched route's path pattern
    QMap<QString, QString> pathParameters;
    QMap<QString, QString> queryParameters;  // the first value of each key
    QVariant extra;                          // the value handed to go/push, if any
    // Identifies the page: equal keys keep the same widget across navigations.
    QString pageKey() const { return location; }
};

// A redirect answers the location to go to instead, or nothing to stay.
using RouteRedirect = std::function<std::optional<QString>(const RouteState&)>;
// Builds a new page widget for a state; the router owns it.
using PageBuilder = std::function<QWidget*(const RouteState&)>;

struct GoRoute {
    QString path;
    QString name;
    PageBuilder builder;     // none for a pure redirect
    RouteRedirect redirect;  // optional
};

struct ShellRoute {
    // Makes the scaffold around `content`, the container in which the router shows
    // the shell's current page. Built once, kept while a shell page is shown.
    std::function<QWidget*(QWidget* content)> builder;
    std::vector<GoRoute> routes;
};

using RouteNode = std::variant<GoRoute, ShellRoute>;

struct RouterConfig {
    std::vector<RouteNode> routes;
    // Evaluated on every navigation before the route's own redirect.
    RouteRedirect redirect;
    QString initialLocation = QStringLiteral("/");
    int redirectLimit = 5;
    // The page for a location that matches no route, or whose redirects loop.
    PageBuilder errorBuilder;
};

}  // namespace verdane
