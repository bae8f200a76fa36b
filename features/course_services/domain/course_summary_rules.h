#pragma once
// What the client reads out of a course summary (the service's JSON object):
// whether it may be shown, its statistics and report images, the names of
// its cached images, and which downloaded images it accepts.
#include "core/json/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

namespace verdane {

// Published and succeeded; an old summary without a publication status only needs to have succeeded.
bool summaryIsPublished(const Json& summary);
// Only an explicit false means the summary was written without AI.
bool summaryAiAssisted(const Json& summary);
// statistics.metrics, the object items only.
std::vector<Json> reportMetrics(const Json& summary);
// The non-empty media ids of the images, each once, in their first place.
QStringList reportImageIds(const Json& summary);
// The certificate's image id when it is listed among the images.
std::optional<QString> reportCertificateId(const Json& summary);
// The key of the metric's label, "termMetric_" + key, for the eight known keys.
std::optional<QString> reportMetricKey(const Json& metric);
// The figure as text, "—" without one.
QString reportMetricValue(const Json& metric);
// The columns of the metrics grid: ⌊width ÷ (152 × text scale)⌋ held in 1..4.
int reportMetricColumns(double width, double textScale);
// "png" for bytes that begin 137 80, "jpeg" for 255 216 (each at least 4 bytes long), else "webp".
QString reportImageExtension(const QByteArray& bytes);

inline constexpr qint64 summaryImageMaxBytes = 10'485'760;
inline constexpr qint64 summaryImageCacheBytes = 104'857'600;
// A body of 1 to 10 MiB whose content type up to ";" is exactly image/png, image/jpeg or image/webp.
bool summaryImageAccepted(const QByteArray& contentType, qint64 size);
// Lower-case hexadecimal SHA-256 of the JSON text of [a, b].
QString summaryPairHash(const QString& a, const QString& b);

// One file of an owner's image folder.
struct SummaryCacheFile {
    QString name;
    qint64 size = 0;
    qint64 modifiedMs = 0;
};
// Deletes files through `remove`, oldest first, until the folder holds at most
// the limit; `kept` (the file just written) always stays, and a file whose
// removal fails keeps counting.
void summaryCacheTrim(std::vector<SummaryCacheFile> files, const QString& kept,
                      const std::function<bool(const QString& name)>& remove, qint64 limit = summaryImageCacheBytes);

}  // namespace verdane
