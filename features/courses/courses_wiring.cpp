#include "features/courses/courses_wiring.h"

#include "core/auth/session_cleanup.h"
#include "core/di/container_wiring.h"
#include "features/courses/application/courses_providers.h"
#include "features/foreground_sync/application/sync_refresh_hooks.h"
#include "features/foreground_sync/domain/sync_domains.h"
#include "features/main_scaffold/application/main_section_refresh.h"

namespace verdane {
namespace {

// The scaffold's refresh of the practice section: the catalogue, the course
// overviews and the check-in definitions read again; done once the catalogue is.
QCoro::Task<> refreshPracticeSection(QWidget*, ProviderContainer& container) {
    container.invalidate(myCoursesProvider);
    courseOverviewProvider.invalidateAll(container);
    container.invalidate(globalCheckinsProvider);
    const std::shared_ptr<CoursesRead> courses = container.read(myCoursesProvider);
    auto settling = courses->settled();
    co_await std::move(settling);
}

}  // namespace

void coursesWiring(ContainerWiring& wiring) {
    addSessionCleanup(wiring, QStringLiteral("courseReads"),
                      {.slot = SessionCleanupSlot::tavix, .invalidate = invalidateCourseProviders});
    addSyncReload(wiring, QStringLiteral("the course reads"), syncDomain::courses, invalidateCourseChangeViews);
    addMainSectionRefresh(wiring, MainDestination::tavix, refreshPracticeSection);
}

}  // namespace verdane
