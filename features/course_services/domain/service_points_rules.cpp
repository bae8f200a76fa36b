/*
 * Formats point figures the same way on every device, with a plus sign before a change that is not
 * negative.
 */
#include "features/course_services/domain/service_points_rules.h"

#include <QLocale>

namespace verdane {

QString courseServiceNumberText(const Json& value) {
    if (value.is_number_integer()) {
        return QString::number(value.get<qint64>());
    }
    if (value.is_number()) {
        // Fifteen significant digits drop binary noise: 0.1 + 0.2 reads "0.3".
        return QLocale::c().toString(value.get<double>(), 'g', 15);
    }
    return {};
}

bool servicePointsAward(const Json& delta) { return !delta.is_number() || delta.get<double>() >= 0; }

QString servicePointsDeltaText(const Json& delta) {
    const QString text = courseServiceNumberText(delta);
    return servicePointsAward(delta) ? QStringLiteral("+") + text : text;
}

}  // namespace verdane
