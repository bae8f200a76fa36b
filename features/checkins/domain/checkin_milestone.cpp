/*
 * Derives a record's day, streak and ordinal from a list of stamps by sorting them, finding the
 * record and walking back over the distinct days up to it. An empty list, an unknown record or a
 * repeated id throws, so no figure comes from a doubtful history.
 */
#include "features/checkins/domain/checkin_milestone.h"

#include <QSet>

#include <algorithm>

namespace verdane {

QDateTime checkinBusinessDay(const QDateTime& time) {
    // 17:30 UTC on the 1st becomes 01:30 on the 2nd, so the business day is the 2nd.
    const QDate date = time.toUTC().addSecs(8 * 3600).date();
    return QDateTime(date, QTime(0, 0), Qt::UTC);
}

CheckinMilestone CheckinMilestone::fromHistory(const QList<CheckinStamp>& stamps, const QString& recordId) {
    QList<CheckinStamp> sorted = stamps;
    std::stable_sort(sorted.begin(), sorted.end(), [](const CheckinStamp& a, const CheckinStamp& b) {
        if (a.submittedAt != b.submittedAt) {
            return a.submittedAt < b.submittedAt;
        }
        return a.recordId < b.recordId;
    });
    QSet<QString> ids;
    qsizetype position = -1;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        if (ids.contains(sorted[i].recordId)) {
            throw CheckinMilestoneUnavailable();
        }
        ids.insert(sorted[i].recordId);
        if (sorted[i].recordId == recordId) {
            position = i;
        }
    }
    if (position < 0) {
        throw CheckinMilestoneUnavailable();
    }
    QSet<qint64> days;
    for (qsizetype i = 0; i <= position; ++i) {
        days.insert(checkinBusinessDay(sorted[i].submittedAt).toMSecsSinceEpoch());
    }
    CheckinMilestone milestone;
    milestone.checkinName = sorted[position].checkinName;
    milestone.day = checkinBusinessDay(sorted[position].submittedAt);
    milestone.streak = 0;
    constexpr qint64 kDayMs = 24LL * 3600 * 1000;
    // Days are UTC midnights, exactly 24 hours apart. With days 3, 4, 6 and 7, a record on 7 gets
    // a streak of 2.
    for (qint64 day = milestone.day.toMSecsSinceEpoch(); days.contains(day); day -= kDayMs) {
        ++milestone.streak;
    }
    milestone.count = position + 1;
    return milestone;
}

}  // namespace verdane
