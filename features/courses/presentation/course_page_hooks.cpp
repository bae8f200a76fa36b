/*
 * Supplies the default views behind the course pages' hooks and the two functions that run them.
 * Each provider yields a shared function that its wiring can replace; until then page hooks build
 * a placeholder and section and tile hooks return null. The functions at the end read a hook from
 * the container and call it, so a caller needs to handle only one "nothing to show" result, a null
 * widget.
 */
#include "features/courses/presentation/course_page_hooks.h"

#include "core/widgets/feedback/app_placeholder_page.h"

namespace verdane {
namespace {

// The widget is built inside the lambda, so each call gives a new page, with no parent passed to
// it here.
std::shared_ptr<CourseViewHook> coursePlaceholderPage() {
    return std::make_shared<CourseViewHook>(
        [](ProviderContainer&, const CourseViewArguments&) -> QWidget* { return new AppPlaceholderPage(true); });
}

std::shared_ptr<CourseViewHook> courseNothingShown() {
    return std::make_shared<CourseViewHook>([](ProviderContainer&, const CourseViewArguments&) -> QWidget* { return nullptr; });
}

}  // namespace

const Provider<CourseViewHook> publicCheckinsPageHookProvider{"publicCheckinsPageHookProvider",
                                                              [](Ref&) { return coursePlaceholderPage(); }};
const Provider<CourseCheckinTileHook> courseCheckinTileHookProvider{
    "courseCheckinTileHookProvider", [](Ref&) {
        return std::make_shared<CourseCheckinTileHook>([](ProviderContainer&, const CourseCheckin&) -> QWidget* { return nullptr; });
    }};
const Provider<CourseViewHook> courseAgentsSectionHookProvider{"courseAgentsSectionHookProvider",
                                                               [](Ref&) { return courseNothingShown(); }};
const Provider<CourseViewHook> termTeamSummariesHookProvider{"termTeamSummariesHookProvider",
                                                             [](Ref&) { return courseNothingShown(); }};
const Provider<CourseViewHook> termPracticeSummaryHookProvider{"termPracticeSummaryHookProvider",
                                                               [](Ref&) { return courseNothingShown(); }};
const Provider<CourseViewHook> courseAiConsentPageHookProvider{"courseAiConsentPageHookProvider",
                                                               [](Ref&) { return coursePlaceholderPage(); }};

const Provider<CourseViewHook> courseAiFeedbackPageHookProvider{"courseAiFeedbackPageHookProvider",
                                                                [](Ref&) { return coursePlaceholderPage(); }};
// Unlike the defaults above, this function is empty rather than one that does nothing: callers can
// test it to see whether a question can be asked, and must, as calling an empty std::function
// throws.
const Provider<CourseGradeQuestionHook> courseGradeQuestionHookProvider{
    "courseGradeQuestionHookProvider", [](Ref&) { return std::make_shared<CourseGradeQuestionHook>(); }};

QWidget* courseHookView(ProviderContainer& container, const Provider<CourseViewHook>& hook,
                        const CourseViewArguments& arguments) {
    // The local shared pointer keeps the function alive while it runs.
    const std::shared_ptr<CourseViewHook> view = container.read(hook);
    // Both a null pointer and an empty function count as nothing to show.
    return view && *view ? (*view)(container, arguments) : nullptr;
}

QWidget* courseCheckinTileView(ProviderContainer& container, const CourseCheckin& definition) {
    const std::shared_ptr<CourseCheckinTileHook> tile = container.read(courseCheckinTileHookProvider);
    return tile && *tile ? (*tile)(container, definition) : nullptr;
}

}  // namespace verdane
