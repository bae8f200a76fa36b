/*
 * Maps the type of a target to a newly created page that is given the target's id. The types are
 * compared exactly, case included, and the first match returns.
 */
#include "features/course_services/presentation/course_service_target_pages.h"

#include "core/widgets/feedback/app_placeholder_page.h"
#include "features/course_services/presentation/pages/ai_feedback_page.h"
#include "features/course_services/presentation/pages/course_ai_consent_pages.h"
#include "features/course_services/presentation/pages/course_summary_pages.h"
#include "features/course_services/presentation/pages/team_summary_page.h"

namespace verdane {

QWidget* courseServiceTargetPage(ProviderContainer& container, const QString& targetType, const QString& targetId) {
    if (targetType == QLatin1String("TEAM_SUMMARY")) {
        return new TeamSummaryPage(container, std::nullopt, targetId);
    }
    if (targetType == QLatin1String("AI_FEEDBACK")) {
        return AiFeedbackPage::forCase(container, targetId);
    }
    if (targetType == QLatin1String("COURSE_AI_CONSENT")) {
        return new CourseAiConsentPage(container, targetId);
    }
    if (targetType == QLatin1String("COURSE_SUMMARY")) {
        return new CourseSummaryDetailPage(container, targetId);
    }
    // A type that matches none of the above still gets a page, so the caller need not handle null
    // for unknown types.
    return new AppPlaceholderPage(true);
}

}  // namespace verdane
