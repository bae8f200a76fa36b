/*
 * Turns a submission's raw JSON into a summary card by formatting its time and deriving its
 * details, both in the language of the given view.
 */
#include "features/courses/presentation/widgets/course_submission_card.h"

#include "core/localization/app_localizations.h"
#include "core/localization/course_time.h"
#include "features/tavix/presentation/widgets/tavix_record_summary_card.h"

namespace verdane {

TavixRecordSummaryCard* courseSubmissionCard(const CourseSubmission& submission, QString subtitle, std::function<void()> onTap,
                                             const QWidget* look) {
    const AppLocalizations& texts = AppLocalizations::of(look);
    const Json& entry = submission.json();
    // An entry without submittedAt hands the formatter a default Json value, so the card is still
    // built.
    return new TavixRecordSummaryCard(formatCourseTime(texts, entry.value("submittedAt", Json())), std::move(subtitle),
                                      tavixSubmissionDetails(texts, TavixSubmission::fromJson(entry)), std::move(onTap));
}

}  // namespace verdane
