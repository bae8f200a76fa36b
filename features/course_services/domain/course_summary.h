#pragma once
// A published course summary as the summary pages read it. It keeps the object
// the service sent, unknown keys included, for the rules that read its
// statistics, images and blocks; a member that is missing or of another type
// reads as none. What is not an object is refused with the service's format error.
#include "core/json/json.h"

#include <QString>

#include <optional>
#include <vector>

namespace verdane {

// One figure of a summary's statistics as the report shows it.
struct CourseSummaryMetric {
    // The message key of a known metric's label ("termMetric_" + its key).
    std::optional<QString> labelKey;
    // The label the service wrote, when it is a text.
    std::optional<QString> label;
    // The label as written: a text as it is, another value as its JSON text; none when missing or null.
    std::optional<QString> labelWritten;
    // The figure as text, "—" without one.
    QString value;

    bool operator==(const CourseSummaryMetric&) const = default;
};

class CourseSummary {
public:
    static CourseSummary fromJson(const Json& value);

    const Json& json() const { return json_; }
    // "" when the service gave no text id.
    QString id() const;
    std::optional<QString> title() const;
    // The markdown report, "" without one.
    QString content() const;
    std::optional<QString> courseName() const;
    std::optional<QString> stageName() const;
    std::optional<QString> termName() const;
    // "TERM", "ASSIGNMENT", "CHECKIN" or what the service wrote.
    std::optional<QString> sourceType() const;
    std::optional<QString> sourceName() const;
    bool coversEntireTerm() const;
    // Epoch milliseconds; none when the member is not a number.
    std::optional<qint64> startAt() const;
    std::optional<qint64> endAt() const;
    // Whether "publishedAt" is given at all, and its time when it is a number.
    bool hasPublishedAt() const;
    std::optional<qint64> publishedAt() const;
    // The number of records summed up, as the service wrote it; "0" without one.
    QString recordCountText() const;
    // Only an explicit false means the summary was written without AI.
    bool aiAssisted() const;
    // The object items of its statistics' metrics, in their order.
    std::vector<CourseSummaryMetric> metrics() const;
    // Its course and term are numbers equal to these.
    bool belongsTo(qint64 courseId, qint64 termId) const;

    bool operator==(const CourseSummary&) const = default;

private:
    explicit CourseSummary(Json json) : json_(std::move(json)) {}
    Json json_;
};

}  // namespace verdane
