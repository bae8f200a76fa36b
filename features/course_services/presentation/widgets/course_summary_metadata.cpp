#include "features/course_services/presentation/widgets/course_summary_metadata.h"

#include "core/localization/app_inline_text.h"
#include "core/localization/app_localizations.h"
#include "core/localization/course_time.h"
#include "features/course_services/domain/service_points_rules.h"
#include "features/course_services/presentation/widgets/course_service_views.h"

#include <QStringList>
#include <QWidget>

namespace verdane {
namespace {

std::optional<QString> metadataText(const Json& summary, const char* key) {
    const auto found = summary.find(key);
    if (found == summary.end() || !found->is_string()) {
        return std::nullopt;
    }
    return json::toQt(found->get<std::string>());
}

}  // namespace

QString summaryMetadata(const QWidget* context, const Json& summary) {
    const AppLocalizations texts = AppLocalizations::of(context);
    QStringList items;
    items << metadataText(summary, "courseName").value_or(v149TextOf(context, QStringLiteral("legacySummary")));
    const QString source = metadataText(summary, "sourceType").value_or(QString());
    if (source == QLatin1String("TERM")) {
        if (const auto stage = metadataText(summary, "stageName")) {
            items << *stage;
        }
    } else if (const auto name = metadataText(summary, "sourceName")) {
        items << *name;
    }
    if (const auto term = metadataText(summary, "termName")) {
        items << *term;
    }
    if (source == QLatin1String("ASSIGNMENT")) {
        items << appFeatureText(context, QStringLiteral("作业"));
    } else if (source == QLatin1String("CHECKIN")) {
        items << appFeatureText(context, QStringLiteral("打卡"));
    }
    if (metadataText(summary, "rangeMode") == QLatin1String("ENTIRE_TERM")) {
        items << v149TextOf(context, QStringLiteral("entireTerm"));
    }
    items << formatCourseTime(texts, summary.value("startAt", Json())) + QStringLiteral(" — ") +
                 formatCourseTime(texts, summary.value("endAt", Json()));
    const Json count = summary.value("recordCount", Json());
    items << v149TextOf(context, QStringLiteral("recordCount"), {count.is_number() ? courseServiceNumberText(count) : QStringLiteral("0")});
    return items.join(QStringLiteral(" · "));
}

QString summaryTitle(const QWidget* context, const Json& summary) {
    return metadataText(summary, "title").value_or(v149TextOf(context, QStringLiteral("courseReports")));
}

}  // namespace verdane
