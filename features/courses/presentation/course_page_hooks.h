#pragma once
// Views of other features that the course pages show, filled in by their
// wiring. A page hook gives a page to push (by default the app's placeholder
// page); a section hook gives a view to place (by default nothing). Each reads
// the members of CourseViewArguments named beside it:
//   publicCheckinsPageHookProvider: the public check-ins page, none
//   courseAgentsSectionHookProvider: a course's chat agents, courseId
//   termTeamSummariesHookProvider: a term's team summaries, courseId and termId
//   termPracticeSummaryHookProvider: an ended term's summary entry, courseId and termId
//   courseAiConsentPageHookProvider: one consent, consentId
//   courseAiFeedbackPageHookProvider: the report page of one AI answer, aiInvocationId
// The check-in tile hook gives the tile of one check-in definition as the
// service sent it (the check-in feature reads it). The grade question hook
// opens the report dialog about one published grade (by default none: the page
// then offers no question).
#include "core/di/provider.h"
#include "features/courses/domain/course_entities.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace verdane {

struct CourseViewArguments {
    qint64 courseId = 0;
    qint64 termId = 0;
    QString consentId;
    std::optional<QString> aiInvocationId;
};

using CourseViewHook = std::function<QWidget*(ProviderContainer& container, const CourseViewArguments& arguments)>;
using CourseCheckinTileHook = std::function<QWidget*(ProviderContainer& container, const CourseCheckin& definition)>;

extern const Provider<CourseViewHook> publicCheckinsPageHookProvider;
extern const Provider<CourseCheckinTileHook> courseCheckinTileHookProvider;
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
QWidget* courseHookView(ProviderContainer& container, const Provider<CourseViewHook>& hook,
                        const CourseViewArguments& arguments = {});
QWidget* courseCheckinTileView(ProviderContainer& container, const CourseCheckin& definition);

}  // namespace verdane
