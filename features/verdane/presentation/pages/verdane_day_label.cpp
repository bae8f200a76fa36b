#include "features/verdane/presentation/pages/verdane_day_label.h"

namespace verdane {

QString verdaneDayLabel(TextLanguage language, QDate day, QDate today) {
    const bool english = language == TextLanguage::english;
    const qint64 days = day.daysTo(today);
    // A record dated after today (a clock set back, a record from another
    // device) is labelled by its date rather than by a negative count.
    if (days >= 0 && days < 7) {
        switch (days) {
            case 0:
                return english ? QStringLiteral("Today") : QStringLiteral("今天");
            case 1:
                return english ? QStringLiteral("Yesterday") : QStringLiteral("昨天");
            case 2:
                return english ? QStringLiteral("Day before") : QStringLiteral("前天");
            default:
                return english ? QString::number(days) + QStringLiteral(" days ago")
                               : QString::number(days) + QStringLiteral("天前");
        }
    }
    const QString month = QString::number(day.month());
    const QString date = QString::number(day.day());
    if (day.year() == today.year()) {
        return english ? month + QLatin1Char('/') + date : month + QStringLiteral("月") + date + QStringLiteral("日");
    }
    const QString year = QString::number(day.year());
    return english ? year + QLatin1Char('/') + month + QLatin1Char('/') + date
                   : year + QStringLiteral("年") + month + QStringLiteral("月") + date + QStringLiteral("日");
}

}  // namespace verdane
