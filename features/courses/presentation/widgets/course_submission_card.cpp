#include "features/courses/presentation/widgets/course_submission_card.h"

#include "core/localization/app_localizations.h"
#include "core/localization/course_time.h"
#include "features/tavix/presentation/widgets/tavix_record_summary_card.h"

namespace verdane {

TavixRecordSummaryCard* courseSubmissionCard(const Json& entry, QString subtitle, std::function<void()> onTap,
                                             const QWidget* look) {
    const AppLocalizations& texts = AppLocalizations::of(look);
    const Json submittedAt = entry.is_object() ? entry.value("submittedAt", Json()) : Json();
    return new TavixRecordSummaryCard(formatCourseTime(texts, submittedAt), std::move(subtitle),
                                      tavixSubmissionDetails(texts, TavixSubmission::fromJson(entry)), std::move(onTap));
}

}  // namespace verdane
