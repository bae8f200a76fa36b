/*
 * Overrides hook providers with callbacks that build widgets or start work belonging to other
 * features. A page reads its hook from the container and calls it with the arguments it holds, so
 * the page itself does not need to know the widget class behind it. Nothing is built while the
 * wiring runs; it only stores the callbacks. The refresh after a check-in is the one override made
 * from a Ref, because its callback receives ids but no container and has to capture one
 * beforehand.
 */
#include "app/app_course_pages.h"

#include "core/di/container_wiring.h"
#include "core/json/json.h"
#include "core/platform/container_tasks.h"
#include "features/agent_center/presentation/pages/agent_chat_page.h"
#include "features/agent_center/presentation/widgets/course_agents_section.h"
#include "features/checkins/application/checkin_editor_providers.h"
#include "features/checkins/presentation/pages/public_checkins_page.h"
#include "features/checkins/presentation/widgets/course_checkin_tile.h"
#include "features/checkins/presentation/widgets/tavix_feedback_dialog.h"
#include "features/course_services/presentation/pages/ai_feedback_page.h"
#include "features/course_services/presentation/pages/course_ai_consent_pages.h"
#include "features/course_services/presentation/pages/course_service_page_openers.h"
#include "features/course_services/presentation/widgets/term_course_service_sections.h"
#include "features/courses/application/courses_providers.h"
#include "features/courses/presentation/course_page_hooks.h"


namespace verdane {
namespace {

// Moves the callback into shared ownership, the form in which the overrides below supply a
// CourseViewHook. The lambdas convert to the hook type when they are passed in.
std::shared_ptr<CourseViewHook> courseViewHook(CourseViewHook hook) {
    return std::make_shared<CourseViewHook>(std::move(hook));
}

}  // namespace

// The callbacks that build widgets return a new object and keep no pointer to it, so the code that
// calls the hook has to take charge of it.
void coursePagesWiring(ContainerWiring& wiring) {
    wiring.addOverride(courseAgentsSectionHookProvider.overrideWithValue(
        courseViewHook([](ProviderContainer& container, const CourseViewArguments& arguments) -> QWidget* {
            return new CourseAgentsSection(container, arguments.courseId);
        })));
    wiring.addOverride(termTeamSummariesHookProvider.overrideWithValue(
        courseViewHook([](ProviderContainer& container, const CourseViewArguments& arguments) -> QWidget* {
            // The page openers are made at each call from the container handed to the hook, not
            // once when the wiring runs.
            return new TermTeamSummariesSection(container, arguments.courseId, arguments.termId,
                                                courseServicePageOpeners(container));
        })));
    wiring.addOverride(termPracticeSummaryHookProvider.overrideWithValue(
        courseViewHook([](ProviderContainer& container, const CourseViewArguments& arguments) -> QWidget* {
            return new TermPracticeSummaryEntry(container, arguments.courseId, arguments.termId,
                                                courseServicePageOpeners(container));
        })));
    wiring.addOverride(courseAiConsentPageHookProvider.overrideWithValue(
        courseViewHook([](ProviderContainer& container, const CourseViewArguments& arguments) -> QWidget* {
            // The consent id alone selects the content; the course and term ids are not passed on.
            return new CourseAiConsentPage(container, arguments.consentId);
        })));
    wiring.addOverride(publicCheckinsPageHookProvider.overrideWithValue(
        courseViewHook([](ProviderContainer& container, const CourseViewArguments&) -> QWidget* {
            // This page is not bound to a course, so the arguments stay unnamed and unused.
            return new PublicCheckinsPage(container);
        })));
    wiring.addOverride(courseCheckinTileHookProvider.overrideWithValue(std::make_shared<CourseCheckinTileHook>(
        [](ProviderContainer&, const CourseCheckin& definition) -> QWidget* {
            // The two features have separate check-in types. The course's definition crosses over
            // as JSON, so a field the tile needs must be present in what json() returns.
            return new CourseCheckinTile(TavixCheckin::fromJson(definition.json()));
        })));
    // A finished check-in refreshes the course views it changes.
    wiring.addOverride(checkinSubmissionRefreshProvider.overrideWith([](Ref& ref) {
        ProviderContainer* container = &ref.container();
        // The captured pointer does not keep the container alive. This weak token goes with it, so
        // the callback can tell later whether the pointer may still be used.
        const std::weak_ptr<const bool> alive = container->liveness().token();
        return std::make_shared<CheckinSubmissionRefresh>(
            [container, alive](std::optional<qint64> courseId, qint64 checkinId) {
                // A check-in can finish after the container is gone; then nothing is refreshed,
                // and the pointer is not touched.
                if (!alive.expired()) {
                    refreshPracticeSubmissionViews(*container, courseId, checkinId);
                }
            });
    }));
    // A grade made by the AI service opens the AI report page of its invocation.
    wiring.addOverride(courseAiFeedbackPageHookProvider.overrideWithValue(
        courseViewHook([](ProviderContainer& container, const CourseViewArguments& arguments) -> QWidget* {
            // The subject names the invocation only and leaves its other fields at their defaults;
            // the last override below fills in the conversation id instead.
            return new AiFeedbackPage(container, AiFeedbackSubject{.invocationId = arguments.aiInvocationId});
        })));
    // A question about a grade files a report about it.
    wiring.addOverride(courseGradeQuestionHookProvider.overrideWithValue(std::make_shared<CourseGradeQuestionHook>(
        [](QWidget* context, ProviderContainer& container, const QString& gradeId, const QString& title) {
            // The dialog's work is handed to the container's task runner, since this callback
            // returns at once and cannot wait for the user's answer.
            container.read(containerTasksProvider)
                ->start(
                    showTavixFeedbackDialog(context, container, QStringLiteral("ASSIGNMENT_GRADE"), gradeId, title));
        })));
    // A report about an AI conversation opens the AI report page.
    wiring.addOverride(aiFeedbackPageProvider.overrideWithValue(std::make_shared<AiFeedbackPageBuilder>(
        [](ProviderContainer& container, const QString& conversationId) -> QWidget* {
            return new AiFeedbackPage(container, AiFeedbackSubject{.conversationId = conversationId});
        })));
}

}  // namespace verdane
