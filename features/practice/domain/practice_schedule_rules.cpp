/*
 * Computes business days and clock times by adding the fixed offset to epoch milliseconds and then
 * using plain integer arithmetic. The checks of a plan's times build on the same shift.
 */
#include "features/practice/domain/practice_schedule_rules.h"

#include <QTimeZone>

#include <algorithm>
#include <set>

namespace verdane {
namespace {

constexpr qint64 minimumSpacingMs = 4'500'000;  // 1 h 15 min

// The % operator keeps the sign of the value, so times before the epoch need the correction: -1
// becomes 86,399,999 for a day.
qint64 nonNegativeModulo(qint64 value, qint64 modulus) {
    const qint64 rest = value % modulus;
    return rest < 0 ? rest + modulus : rest;
}

}  // namespace

QDateTime PracticeScheduleRules::businessDate(qint64 t) {
    // The result is t moved by the offset, so read its fields but do not convert it back to an
    // epoch time.
    return QDateTime::fromMSecsSinceEpoch(t + offsetMs, QTimeZone::utc());
}

QString PracticeScheduleRules::dateKey(qint64 t) {
    // The civil date of a day count (days since 1970-01-01), without a date object: history counts call this
    // for every occurrence.
    const qint64 days = (t + offsetMs - nonNegativeModulo(t + offsetMs, dayMs)) / dayMs + 719468;
    // Rounds down for negative day counts too. Years are counted from March, which puts the leap
    // day last. For t = 0: days 719468, era 4, day of era 135080, year of era 369, day of year
    // 306, month index 10, giving 1970-01-01.
    const qint64 era = (days >= 0 ? days : days - 146096) / 146097;
    const qint64 dayOfEra = days - era * 146097;
    const qint64 yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const qint64 dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const qint64 monthIndex = (5 * dayOfYear + 2) / 153;
    const int day = int(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    const int month = int(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    const qint64 year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    return QString::number(year) + QLatin1Char('-') + QLatin1Char(char('0' + month / 10)) +
           QLatin1Char(char('0' + month % 10)) + QLatin1Char('-') + QLatin1Char(char('0' + day / 10)) +
           QLatin1Char(char('0' + day % 10));
}

qint64 PracticeScheduleRules::dayStart(qint64 t) { return (t + offsetMs) / dayMs * dayMs - offsetMs; }

int PracticeScheduleRules::minuteOfDay(qint64 t) { return int(nonNegativeModulo(t + offsetMs, dayMs) / 60'000); }

std::optional<QString> PracticeScheduleRules::validateTimes(const std::vector<qint64>& times,
                                                           const QString& scheduleMode) {
    if (times.empty()) {
        return QStringLiteral("请设置至少一个时间点");
    }
    if (std::set<qint64>(times.begin(), times.end()).size() < times.size()) {
        return QStringLiteral("时间点不能重复");
    }
    if (scheduleMode == QLatin1String("ONCE")) {
        return std::nullopt;
    }
    std::vector<qint64> clock;
    clock.reserve(times.size());
    for (const qint64 t : times) {
        clock.push_back(nonNegativeModulo(t + offsetMs, dayMs));
    }
    std::sort(clock.begin(), clock.end());
    for (std::size_t i = 0; i < clock.size(); ++i) {
        // The last time is compared with the first one a day later: 00:30 and 23:30 are only one
        // hour apart across midnight and are refused. A single time is 24 hours from itself and
        // passes, while equal clock times on different dates have gap 0 and fail.
        const qint64 next = i + 1 < clock.size() ? clock[i + 1] : clock.front() + dayMs;
        if (next - clock[i] < minimumSpacingMs) {
            return QStringLiteral("相邻时间点至少间隔 1 小时 15 分钟，包括跨日间隔");
        }
    }
    return std::nullopt;
}

}  // namespace verdane
