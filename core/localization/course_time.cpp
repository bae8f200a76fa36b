/*
 * Formats epoch milliseconds at a fixed UTC+8, so the text does not depend on the device's time
 * zone: 0 gives "1970/1/1 08:00".
 */
#include "core/localization/course_time.h"

#include "core/localization/feature_text.h"

#include <QDateTime>
#include <QTimeZone>

#include <cmath>

namespace verdane {

QString formatCourseTime(const AppLocalizations& context, const Json& value) {
    if (!value.is_number()) {
        return featureText(context, QStringLiteral("未设置"));
    }
    // Fractions are cut toward zero, so 1500.9 becomes 1500.
    const qint64 millis = value.is_number_integer() ? value.get<qint64>() : static_cast<qint64>(std::trunc(value.get<double>()));
    const QDateTime at = QDateTime::fromMSecsSinceEpoch(millis, QTimeZone(8 * 3600));
    return at.toString(QStringLiteral("yyyy/M/d HH:mm"));
}

}  // namespace verdane
