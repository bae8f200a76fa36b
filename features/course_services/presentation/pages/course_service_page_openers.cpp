/*
 * Fills a struct of functions that create the team and course summary pages, so that widgets can
 * open these pages without including their headers. Each function builds a new page without a
 * parent, which the caller has to place or delete.
 */
#include "features/course_services/presentation/pages/course_service_page_openers.h"

#include "features/course_services/presentation/pages/course_summary_pages.h"
#include "features/course_services/presentation/pages/team_summaries_page.h"
#include "features/course_services/presentation/pages/team_summary_page.h"

namespace verdane {

CourseServicePageOpeners courseServicePageOpeners(ProviderContainer& container) {
    CourseServicePageOpeners openers;
    // Captures the container's address, as the functions outlive this call. The container itself
    // must outlive them and the pages they create.
    openers.teamSummariesPage = [container = &container](qint64 courseId, qint64 termId) -> QWidget* {
        return new TeamSummariesPage(*container, courseId, termId);
    };
    openers.teamSummaryPage = [container = &container](TeamSummaryAvailable entry,
                                                       std::optional<QString> submissionId) -> QWidget* {
        return new TeamSummaryPage(*container, std::move(entry), std::move(submissionId));
    };
    openers.courseSummariesPage = [container = &container](qint64 courseId, qint64 termId) -> QWidget* {
        return new CourseSummariesPage(*container, courseId, termId);
    };
    return openers;
}

}  // namespace verdane
