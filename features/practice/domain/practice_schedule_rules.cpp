#include "features/practice/domain/practice_schedule_rules.h"

#include <QTimeZone>

#include <algorithm>
#include <set>

namespace verdane {
namespace {

constexpr qint64 minimumSpacingMs = 4'500'000;  // 1 h 15 min

qint64 nonNegativeModulo(qint64 value, qint64 modulus) {
    const qint64 rest = value % modulus;
    return rest < 0 ? rest + modulus : rest;
}

}  // namespace

QDateTime PracticeScheduleRules::businessDate(qint64 t) {
    return QDateTime::fromMSecsSinceEpoch(t + offsetMs, QTimeZone::utc());
}

QString PracticeScheduleRules::dateKey(qint64 t) {
    const QDate date = businessDate(t).date();
    return QStringLiteral("%1-%2-%3")
        .arg(date.year())
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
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
        const qint64 next = i + 1 < clock.size() ? clock[i + 1] : clock.front() + dayMs;
        if (next - clock[i] < minimumSpacingMs) {
            return QStringLiteral("相邻时间点至少间隔 1 小时 15 分钟，包括跨日间隔");
        }
    }
    return std::nullopt;
}

}  // namespace verdane
