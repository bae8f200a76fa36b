/*
 * Holds the rules for which summaries are shown, what their statistics and images say, and how
 * image files are accepted, named and trimmed, all without state of its own. reportMetrics passes
 * on object items, which reportMetricKey and reportMetricValue can then search by member.
 * reportCertificateId accepts only an id that reportImageIds lists, so callers can look up its
 * place without a miss. summaryCacheTrim works on a file list and leaves each removal to its
 * callback.
 */
#include "features/course_services/domain/course_summary_rules.h"

#include "features/course_services/domain/service_points_rules.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cmath>

namespace verdane {
namespace {

std::optional<QString> summaryTextMember(const Json& object, const char* key) {
    const auto found = object.find(key);
    if (found == object.end() || !found->is_string()) {
        return std::nullopt;
    }
    return json::toQt(found->get<std::string>());
}

}  // namespace

bool summaryIsPublished(const Json& summary) {
    const std::optional<QString> publication = summaryTextMember(summary, "publicationStatus");
    const std::optional<QString> status = summaryTextMember(summary, "status");
    // Presence is tested apart from the text, so a publicationStatus of another type still counts
    // as given and ends in false below.
    const bool publicationPresent = summary.contains("publicationStatus") && !summary["publicationStatus"].is_null();
    if ((publication == QLatin1String("PUBLISHED") || publication == QLatin1String("LEGACY_VISIBLE")) &&
        status == QLatin1String("SUCCEEDED")) {
        return true;
    }
    // A publication status that is given decides alone: "PUBLISHED" with a status of "RUNNING" is
    // not published. The status by itself counts only when the publication status is missing or
    // null.
    if (publicationPresent) {
        return false;
    }
    // With neither member the summary is published; a status that is a number is neither absent
    // nor equal to the text, so it is not.
    const bool statusAbsent = !summary.contains("status") || summary["status"].is_null();
    return statusAbsent || status == QLatin1String("SUCCEEDED");
}

// The summary must be an object, as value throws on other types. A missing mark becomes null,
// which differs from false and so counts as assisted.
bool summaryAiAssisted(const Json& summary) { return summary.value("aiAssisted", Json()) != Json(false); }

std::vector<Json> reportMetrics(const Json& summary) {
    std::vector<Json> metrics;
    const auto statistics = summary.find("statistics");
    if (statistics == summary.end() || !statistics->is_object()) {
        return metrics;
    }
    const auto list = statistics->find("metrics");
    if (list == statistics->end() || !list->is_array()) {
        return metrics;
    }
    for (const Json& metric : *list) {
        if (metric.is_object()) {
            metrics.push_back(metric);
        }
    }
    return metrics;
}

QStringList reportImageIds(const Json& summary) {
    QStringList ids;
    const auto images = summary.find("images");
    if (images == summary.end() || !images->is_array()) {
        return ids;
    }
    for (const Json& image : *images) {
        if (!image.is_object()) {
            continue;
        }
        const std::optional<QString> id = summaryTextMember(image, "mediaId");
        // Dropping empty and repeated ids keeps the first place of each: m1, m2, m1 gives m1, m2.
        // Image positions are counted on this list.
        if (id && !id->isEmpty() && !ids.contains(*id)) {
            ids.append(*id);
        }
    }
    return ids;
}

std::optional<QString> reportCertificateId(const Json& summary) {
    const std::optional<QString> id = summaryTextMember(summary, "certificateMediaId");
    return id && reportImageIds(summary).contains(*id) ? id : std::nullopt;
}

std::optional<QString> reportMetricKey(const Json& metric) {
    static const QStringList known{QStringLiteral("assignmentSubmissions"), QStringLiteral("submittedAssignments"),
                                   QStringLiteral("publishedGrades"),       QStringLiteral("checkinRecords"),
                                   QStringLiteral("checkinItems"),          QStringLiteral("checkinDays"),
                                   QStringLiteral("serviceSummaries"),      QStringLiteral("servicePoints")};
    const std::optional<QString> key = summaryTextMember(metric, "key");
    // A key outside the list gives none, so no message key is formed from whatever the service
    // sends.
    if (!key || !known.contains(*key)) {
        return std::nullopt;
    }
    return QStringLiteral("termMetric_") + *key;
}

QString reportMetricValue(const Json& metric) {
    const auto value = metric.find("value");
    if (value == metric.end() || value->is_null()) {
        return QStringLiteral("—");
    }
    // An empty text stays empty; the dash is for a missing or null value.
    if (value->is_string()) {
        return json::toQt(value->get<std::string>());
    }
    if (value->is_number()) {
        return courseServiceNumberText(*value);
    }
    // What is left, such as true or a list, is shown as its JSON text.
    return json::dump(*value);
}

int reportMetricColumns(double width, double textScale) {
    // A cell grows with the text scale. A width of 500 gives 3 columns at scale 1, and 2 at scale
    // 1.5, where a cell takes 228. A scale of zero or less counts as 1.
    const double cell = 152.0 * (textScale > 0 ? textScale : 1.0);
    const double columns = std::floor(width / cell);
    // Clamping comes before the cast, so a width of 100 gives 1 column instead of 0, and 1000
    // gives 4 instead of 6.
    return static_cast<int>(std::clamp(columns, 1.0, 4.0));
}

QString reportImageExtension(const QByteArray& bytes) {
    // The casts are needed because char may be signed, and byte 137 would then read as -119 and
    // never match.
    if (bytes.size() >= 4 && static_cast<unsigned char>(bytes[0]) == 137 && static_cast<unsigned char>(bytes[1]) == 80) {
        return QStringLiteral("png");
    }
    if (bytes.size() >= 4 && static_cast<unsigned char>(bytes[0]) == 255 && static_cast<unsigned char>(bytes[1]) == 216) {
        return QStringLiteral("jpeg");
    }
    // Everything else is named webp, data shorter than four bytes included; the content is not
    // checked for it.
    return QStringLiteral("webp");
}

bool summaryImageAccepted(const QByteArray& contentType, qint64 size) {
    if (size < 1 || size > summaryImageMaxBytes) {
        return false;
    }
    // Parameters are cut off, so "image/png; q=1" passes as "image/png". The rest must match
    // exactly, letter case included.
    const qsizetype cut = contentType.indexOf(';');
    const QByteArray type = cut < 0 ? contentType : contentType.left(cut);
    return type == "image/png" || type == "image/jpeg" || type == "image/webp";
}

QString summaryPairHash(const QString& a, const QString& b) {
    // Hashing a JSON array keeps the border between the two texts: "ab" with "c" and "a" with "bc"
    // give different input, which plain joining would not.
    const QByteArray text = json::dump(Json::array({json::toStd(a), json::toStd(b)})).toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex());
}

void summaryCacheTrim(std::vector<SummaryCacheFile> files, const QString& kept,
                      const std::function<bool(const QString& name)>& remove, qint64 limit) {
    // Oldest first, with files of equal time left in the order given. The list is a copy, so the
    // caller's order is untouched.
    std::stable_sort(files.begin(), files.end(),
                     [](const SummaryCacheFile& a, const SummaryCacheFile& b) { return a.modifiedMs < b.modifiedMs; });
    qint64 total = 0;
    for (const SummaryCacheFile& file : files) {
        total += file.size;
    }
    for (const SummaryCacheFile& file : files) {
        // With a limit of 100 and files of 60, 30 and 40, oldest first, the total of 130 drops to
        // 70 after the first removal and the rest stay.
        if (total <= limit) {
            break;
        }
        // The kept file counts towards the total but is passed over, so the cache can stay above
        // the limit. A failed removal leaves the total as it was, and the next newer file is
        // tried.
        if (file.name != kept && remove(file.name)) {
            total -= file.size;
        }
    }
}

}  // namespace verdane
