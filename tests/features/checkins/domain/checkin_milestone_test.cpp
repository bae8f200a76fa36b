// Business days at UTC+8 and the milestone of a record within its history.
#include "features/checkins/domain/checkin_milestone.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Parses ISO text that carries either Z or an explicit offset and normalises it to UTC, so
// 2026-03-02T08:00:00+08:00 becomes 00:00 UTC on the same date.
QDateTime utc(const char* text) { return QDateTime::fromString(QString::fromLatin1(text), Qt::ISODate).toUTC(); }

CheckinStamp stamp(const char* id, const char* time) { return {QString::fromLatin1(id), QStringLiteral("Read"), utc(time)}; }

// Midnight at UTC+8 is 16:00 UTC, so 15:59:59Z still belongs to March 1 and 16:00:00Z already to
// March 2. The last row crosses a year: 20:00 at -05:00 is 01:00Z on January 1, which is 09:00 at
// UTC+8.
TEST(CheckinBusinessDay, IsTheDateAtUtcPlusEight) {
    const struct {
        const char* time;
        const char* day;
    } cases[] = {
        {"2026-03-01T15:59:59Z", "2026-03-01"},
        {"2026-03-01T16:00:00Z", "2026-03-02"},
        {"2026-03-01T23:30:00Z", "2026-03-02"},
        {"2026-03-02T00:30:00Z", "2026-03-02"},
        {"2026-03-02T08:00:00+08:00", "2026-03-02"},
        {"2026-12-31T20:00:00-05:00", "2027-01-01"},
    };
    for (const auto& c : cases) {
        const QDateTime day = checkinBusinessDay(utc(c.time));
        EXPECT_EQ(day.date().toString(Qt::ISODate), QString::fromLatin1(c.day)) << c.time;
        // The day is carried as midnight in UTC, a plain calendar marker, and not as the instant
        // at which that day began at UTC+8.
        EXPECT_EQ(day.time(), QTime(0, 0));
        EXPECT_EQ(day.timeSpec(), Qt::UTC);
    }
}

TEST(CheckinMilestone, StreakAndCountFromTheHistory) {
    // The stamps are out of time order on purpose: fromHistory must not rely on the order of the
    // list it is given.
    const QList<CheckinStamp> history = {
        stamp("d4", "2026-03-04T02:00:00Z"),  // business day 4
        stamp("late1", "2026-03-01T23:30:00Z"),  // business day 2
        stamp("early2", "2026-03-02T00:30:00Z"),  // business day 2
        stamp("d1", "2026-03-01T01:00:00Z"),  // business day 1
        stamp("d5", "2026-03-05T01:00:00Z"),  // after all the others
    };
    // late1 and early2 fall on one business day, so the count rises from 2 to 3 while the streak
    // stays at 2. Day 3 has no record, so d4 starts again at 1 and d5 brings the streak back to 2.
    const struct {
        const char* record;
        qint64 streak;
        qint64 count;
        const char* day;
    } cases[] = {
        {"d1", 1, 1, "2026-03-01"},
        {"late1", 2, 2, "2026-03-02"},
        {"early2", 2, 3, "2026-03-02"},
        {"d4", 1, 4, "2026-03-04"},
        {"d5", 2, 5, "2026-03-05"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.record);
        const CheckinMilestone milestone = CheckinMilestone::fromHistory(history, QString::fromLatin1(c.record));
        EXPECT_EQ(milestone.streak, c.streak);
        EXPECT_EQ(milestone.count, c.count);
        EXPECT_EQ(milestone.day.date().toString(Qt::ISODate), QString::fromLatin1(c.day));
        EXPECT_EQ(milestone.checkinName, QStringLiteral("Read"));
    }
}

TEST(CheckinMilestone, SameTimeOrderedByRecordIdAndLaterRecordsIgnored) {
    // Equal times fall back to the record id, so "a" counts as 1 and "b" as 2 although "b" is
    // listed first.
    const QList<CheckinStamp> sameTime = {stamp("b", "2026-03-01T01:00:00Z"), stamp("a", "2026-03-01T01:00:00Z")};
    EXPECT_EQ(CheckinMilestone::fromHistory(sameTime, QStringLiteral("a")).count, 1);
    EXPECT_EQ(CheckinMilestone::fromHistory(sameTime, QStringLiteral("b")).count, 2);

    // A milestone depends only on records up to its own, so adding y a day later must leave x's
    // result equal in full.
    const QList<CheckinStamp> before = {stamp("x", "2026-03-02T01:00:00Z")};
    QList<CheckinStamp> after = before;
    after.append(stamp("y", "2026-03-03T01:00:00Z"));
    EXPECT_EQ(CheckinMilestone::fromHistory(before, QStringLiteral("x")),
              CheckinMilestone::fromHistory(after, QStringLiteral("x")));
}

TEST(CheckinMilestone, UnavailableForMissingOrRepeatedRecords) {
    const QList<CheckinStamp> history = {stamp("a", "2026-03-01T01:00:00Z"), stamp("b", "2026-03-02T01:00:00Z")};
    EXPECT_THROW(CheckinMilestone::fromHistory(history, QStringLiteral("z")), CheckinMilestoneUnavailable);
    // The repeated id is "a" but the question is about "b": a duplicate anywhere in the history
    // makes the milestone unavailable, not just one of the record asked for.
    QList<CheckinStamp> repeated = history;
    repeated.append(stamp("a", "2026-03-03T01:00:00Z"));
    EXPECT_THROW(CheckinMilestone::fromHistory(repeated, QStringLiteral("b")), CheckinMilestoneUnavailable);
}

}  // namespace
}  // namespace verdane
