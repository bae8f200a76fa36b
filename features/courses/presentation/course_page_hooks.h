#pragma once
// Views of other features that the course pages show, filled in by their
// wiring. A page hook gives a page to push (by default the app's placeholder
// page); a section hook gives a view to place (by default nothing).
//   publicCheckinsPageHookProvider: the public check-ins page, no arguments
//   courseCheckinTileHookProvider: one check-in definition's tile, the definition
//   courseAgentsSectionHookProvider: a course's chat agents, {"courseId"}
//   termTeamSummariesHookProvider: a term's team summaries, {"courseId", "termId"}
//   termPracticeSummaryHookProvider: an ended term's summary entry, {"courseId", "termId"}
//   courseAiConsentPageHookProvider: one consent, {"consentId"}
//   courseAiFeedbackPageHookProvider: the report page of one AI answer, {"aiInvocationId"}
// The grade question hook opens the report dialog about one published grade
// (by default none: the page then offers no question).
#include "core/di/provider.h"
#include "core/json/json.h"

#include <QString>

#include <functional>

class QWidget;

namespace verdane {

using CourseViewHook = std::function<QWidget*(ProviderContainer& container, const Json& arguments)>;

extern const Provider<CourseViewHook> publicCheckinsPageHookProvider;
extern const Provider<CourseViewHook> courseCheckinTileHookProvider;
extern const Provider<CourseViewHook> courseAgentsSectionHookProvider;
extern const Provider<CourseViewHook> termTeamSummariesHookProvider;
extern const Provider<CourseViewHook> termPracticeSummaryHookProvider;
extern const Provider<CourseViewHook> courseAiConsentPageHookProvider;
extern const Provider<CourseViewHook> courseAiFeedbackPageHookProvider;

// Opens the question dialog about the grade `gradeId` titled `title` over `context`.
using CourseGradeQuestionHook =
    std::function<void(QWidget* context, ProviderContainer& container, const QString& gradeId, const QString& title)>;
extern const Provider<CourseGradeQuestionHook> courseGradeQuestionHookProvider;

// The hook's view, or null when it shows nothing.
QWidget* courseHookView(ProviderContainer& container, const Provider<CourseViewHook>& hook, const Json& arguments = {});

}  // namespace verdane
