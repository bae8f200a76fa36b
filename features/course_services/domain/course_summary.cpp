/*
 * Gives typed views of the stored summary object, computed from the JSON on each call with nothing
 * cached. Texts, times and id comparisons go through three small readers that treat a mistyped
 * member like a missing one. Metrics, the AI mark and the wording of numbers are left to the
 * shared rules, so metrics() merely gathers their results for each item.
 */
#include "features/course_services/domain/course_summary.h"

#include "core/network/api/user_api.h"
#include "features/course_services/domain/course_summary_rules.h"
#include "features/course_services/domain/service_points_rules.h"

#include <cmath>

namespace verdane {
namespace {

std::optional<QString> summaryText(const Json& object, const char* key) {
    const Json& value = json::memberOrNull(object, key);
    return value.is_string() ? std::optional(json::toQt(value.get<std::string>())) : std::nullopt;
}

std::optional<qint64> summaryMillis(const Json& object, const char* key) {
    const Json& value = json::memberOrNull(object, key);
    if (!value.is_number()) {
        return std::nullopt;
    }
    // A time written as 1.7e12 parses as floating point and takes the second branch, where the
    // fraction is cut towards zero: 1500.9 gives 1500.
    return value.is_number_integer() ? value.get<qint64>() : static_cast<qint64>(std::trunc(value.get<double>()));
}

bool summaryNumberIs(const Json& object, const char* key, qint64 expected) {
    const Json& value = json::memberOrNull(object, key);
    // Comparing as double lets 12 and 12.0 both match 12, while the text "12" does not. The
    // comparison is exact for ids up to 2^53.
    return value.is_number() && value.get<double>() == double(expected);
}

}  // namespace

CourseSummary CourseSummary::fromJson(const Json& value) { return CourseSummary(objectJson(value)); }

std::vector<CourseSummaryMetric> CourseSummary::metrics() const {
    std::vector<CourseSummaryMetric> metrics;
    for (const Json& metric : reportMetrics(json_)) {
        // This refers into the current metric, which stays alive because the vector from
        // reportMetrics lasts for the whole loop.
        const Json& label = json::memberOrNull(metric, "label");
        // The two labels differ only for a value that is neither text nor null: a label of 5 gives
        // no label but a labelWritten of "5".
        metrics.push_back({.labelKey = reportMetricKey(metric),
                           .label = summaryText(metric, "label"),
                           .labelWritten = label.is_null() ? std::nullopt
                                           : label.is_string() ? summaryText(metric, "label")
                                                               : std::optional(json::dump(label)),
                           .value = reportMetricValue(metric)});
    }
    return metrics;
}

QString CourseSummary::id() const { return summaryText(json_, "summaryId").value_or(QString()); }
std::optional<QString> CourseSummary::title() const { return summaryText(json_, "title"); }
QString CourseSummary::content() const { return summaryText(json_, "content").value_or(QString()); }
std::optional<QString> CourseSummary::courseName() const { return summaryText(json_, "courseName"); }
std::optional<QString> CourseSummary::stageName() const { return summaryText(json_, "stageName"); }
std::optional<QString> CourseSummary::termName() const { return summaryText(json_, "termName"); }
std::optional<QString> CourseSummary::sourceType() const { return summaryText(json_, "sourceType"); }
std::optional<QString> CourseSummary::sourceName() const { return summaryText(json_, "sourceName"); }
// A missing or mistyped rangeMode is an empty optional, which equals no text, so the range counts
// as partial.
bool CourseSummary::coversEntireTerm() const { return summaryText(json_, "rangeMode") == QLatin1String("ENTIRE_TERM"); }
std::optional<qint64> CourseSummary::startAt() const { return summaryMillis(json_, "startAt"); }
std::optional<qint64> CourseSummary::endAt() const { return summaryMillis(json_, "endAt"); }
// A "publishedAt" given as text makes this true while publishedAt() has no value, so one does not
// imply the other.
bool CourseSummary::hasPublishedAt() const { return !json::memberOrNull(json_, "publishedAt").is_null(); }
std::optional<qint64> CourseSummary::publishedAt() const { return summaryMillis(json_, "publishedAt"); }
QString CourseSummary::recordCountText() const {
    const Json& count = json::memberOrNull(json_, "recordCount");
    // Only a JSON number counts; the text "12" reads as "0".
    return count.is_number() ? courseServiceNumberText(count) : QStringLiteral("0");
}
bool CourseSummary::aiAssisted() const { return summaryAiAssisted(json_); }
bool CourseSummary::belongsTo(qint64 courseId, qint64 termId) const {
    // Both ids must match, so a summary that lacks either one belongs to no course and term.
    return summaryNumberIs(json_, "courseId", courseId) && summaryNumberIs(json_, "termId", termId);
}

}  // namespace verdane
