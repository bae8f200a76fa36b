#pragma once
// The locations the page sweep visits: every route of the app's table that
// shows a page, its parameters filled from the seeded records.
#include <QString>
#include <QStringList>

namespace verdane {

struct RouterConfig;

namespace sweep {

// Ids of the seeded records; what is unknown gets a made-up id, which shows
// the page's answer to a record that does not exist.
struct RouteValues {
    QString inspirationId = QStringLiteral("insp-0");
    QString checkinId = QStringLiteral("1");
};

// In table order; pure redirects and routes that redirect unless opened with
// a ready-made view are left out.
QStringList sweepRoutes(const RouterConfig& config, const RouteValues& values);

// `pattern` with each ":name" (and ":name(expression)") segment replaced.
QString fillRoute(const QString& pattern, const RouteValues& values);

}  // namespace sweep
}  // namespace verdane
