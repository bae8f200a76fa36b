/*
 * Composes the texts that describe a course summary, as pure functions of the summary and the
 * view's language. summaryMetadata() collects the parts that are present, in a fixed order, and
 * joins them with a dot, so an absent part leaves no stray separator.
 */
#include "features/course_services/presentation/widgets/course_summary_metadata.h"

#include "core/localization/app_inline_text.h"
#include "core/localization/app_localizations.h"
#include "core/localization/course_time.h"
#include "features/course_services/domain/service_points_rules.h"
#include "features/course_services/presentation/widgets/course_service_views.h"

#include <QStringList>
#include <QWidget>

namespace verdane {
QString summaryMetadata(const QWidget* context, const CourseSummary& summary) {
    QStringList items;
    items << summary.courseName().value_or(v149TextOf(context, QStringLiteral("legacySummary")));
    const QString source = summary.sourceType().value_or(QString());
    // A TERM summary is described by its stage and never by its source name, even when the stage
    // is missing. A summary with no source type has an empty source here and takes the other
    // branch.
    if (source == QLatin1String("TERM")) {
        if (const auto stage = summary.stageName()) {
            items << *stage;
        }
    } else if (const auto name = summary.sourceName()) {
        items << *name;
    }
    if (const auto term = summary.termName()) {
        items << *term;
    }
    if (source == QLatin1String("ASSIGNMENT")) {
        items << appFeatureText(context, QStringLiteral("作业"));
    } else if (source == QLatin1String("CHECKIN")) {
        items << appFeatureText(context, QStringLiteral("打卡"));
    }
    if (summary.coversEntireTerm()) {
        items << v149TextOf(context, QStringLiteral("entireTerm"));
    }
    items << summaryTimeText(context, summary.startAt()) + QStringLiteral(" — ") + summaryTimeText(context, summary.endAt());
    items << v149TextOf(context, QStringLiteral("recordCount"), {summary.recordCountText()});
    return items.join(QStringLiteral(" · "));
}

QString summaryTitle(const QWidget* context, const CourseSummary& summary) {
    return summary.title().value_or(v149TextOf(context, QStringLiteral("courseReports")));
}

QString summaryTimeText(const QWidget* context, std::optional<qint64> epochMs) {
    // A missing time is passed on as a null Json, not as 0, which would be a real moment in 1970.
    return formatCourseTime(AppLocalizations::of(context), epochMs ? Json(*epochMs) : Json());
}

}  // namespace verdane
