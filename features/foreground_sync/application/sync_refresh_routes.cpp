/*
 * Holds two fixed tables that pair domains with a test on the current route. Each known domain,
 * and the profile, stands in exactly one row of one table, so a new domain needs a row here as
 * well as its name.
 */
#include "features/foreground_sync/application/sync_refresh_routes.h"

namespace verdane {

namespace {

bool syncAnyRoute(const QString&) { return true; }
bool syncHomeRoute(const QString& route) { return route == QLatin1String("/verdane"); }
bool syncGoalsRoute(const QString& route) { return route == QLatin1String("/goals"); }
// Matches by prefix, so pages below "/practice" count too, while the goals test accepts "/goals"
// alone and not a longer path.
bool syncPracticeRoute(const QString& route) {
    return route == QLatin1String("/verdane") || route.startsWith(QLatin1String("/practice"));
}
bool syncInspirationsRoute(const QString& route) { return route == QLatin1String("/inspirations"); }
bool syncCoursesRoute(const QString& route) {
    return route.startsWith(QLatin1String("/practice")) || route.startsWith(QLatin1String("/agent-center")) ||
           route == QLatin1String("/profile");
}

}  // namespace

// Actions and commitments share a row because one home refresh covers both. Given to
// SyncInvalidations::apply as a group, either one pending is enough to run it.
const std::vector<SyncRefreshRow>& syncRefreshRows() {
    static const std::vector<SyncRefreshRow> rows{
        {{syncDomain::notifications}, syncAnyRoute},
        {{syncDomain::balance}, syncAnyRoute, true},
        {{syncDomain::servicePoints}, syncAnyRoute},
        {{syncDomain::profile}, syncAnyRoute},
        {{syncDomain::actions, syncDomain::commitments}, syncHomeRoute},
        {{syncDomain::goals}, syncGoalsRoute},
        {{syncDomain::practice}, syncPracticeRoute},
    };
    return rows;
}

const std::vector<SyncReloadRow>& syncReloadRows() {
    static const std::vector<SyncReloadRow> rows{
        {syncDomain::inspirations, syncInspirationsRoute},
        {syncDomain::aiFeedback, syncAnyRoute},
        {syncDomain::aiConversations, syncAnyRoute},
        {syncDomain::courses, syncCoursesRoute, true},
    };
    return rows;
}

}  // namespace verdane
