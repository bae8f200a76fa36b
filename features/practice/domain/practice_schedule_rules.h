#pragma once
// The practice day: a calendar day at the fixed offset UTC+8, whatever the
// device's time zone. Every time is an integer of epoch milliseconds.
#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

namespace verdane {

struct PracticeScheduleRules {
    static constexpr qint64 offsetMs = 28'800'000;
    static constexpr qint64 dayMs = 86'400'000;

    // A UTC date-time whose fields are the wall clock at UTC+8 of `t`.
    static QDateTime businessDate(qint64 t);
    // "yyyy-MM-dd" of the business date.
    static QString dateKey(qint64 t);
    // 00:00 at UTC+8 of t's business day.
    static qint64 dayStart(qint64 t);
    // 0 … 1439.
    static int minuteOfDay(qint64 t);
    // The first failure text of a plan's time points, or none; `scheduleMode` is "ONCE" or "DAILY".
    static std::optional<QString> validateTimes(const std::vector<qint64>& times, const QString& scheduleMode);
};

}  // namespace verdane
