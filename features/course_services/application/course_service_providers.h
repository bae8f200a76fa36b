#pragma once
// The course services in the container: the repository of the signed-in
// account, its cached reads and the counters whose change tells the history
// lists to reload.
#include "core/di/provider.h"
#include "core/di/refresh_counter.h"
#include "core/json/json.h"
#include "core/network/snapshots/cache_first.h"
#include "core/utils/one_shot_timers.h"
#include "features/course_services/infrastructure/course_ai_consent_repository.h"
#include "features/course_services/domain/team_summary_entities.h"
#include "features/course_services/infrastructure/course_service_repository.h"

#include <functional>
#include <vector>

namespace verdane {

using TeamSummariesRead = CacheFirstHandle<std::vector<TeamSummaryAvailable>>;
using TeamSummaryHistoryRead = CacheFirstHandle<std::vector<TeamSummarySubmission>>;

extern const Provider<CourseServiceRepository> courseServiceRepositoryProvider;
// The consents of the signed-in account at the client's server; never dropped while watched.
extern const Provider<CourseAiConsentRepository> courseAiConsentRepositoryProvider;
// The summaries open or known to the user, cache-first under "service-summaries".
extern const Provider<TeamSummariesRead> teamSummariesProvider;
// Every team-summary submission of the user, all pages, cache-first under "service-summary-history".
extern const Provider<TeamSummaryHistoryRead> teamSummaryHistoryProvider;
// Bumped after every team-summary write or recovery and on AI-feedback changes.
extern const Provider<RefreshCounter> courseServiceRefreshProvider;
// The timers of the editors' draft writes and of the consent page's poll.
extern const Provider<OneShotTimers> courseServiceTimersProvider;
// The device's time in epoch milliseconds, for quote expiry.
extern const Provider<std::function<qint64()>> courseServiceClockProvider;

}  // namespace verdane
