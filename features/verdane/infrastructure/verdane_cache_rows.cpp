/*
 * Maps commitments between the domain value and the cache's table row, and builds small pieces of
 * SQL text for the stores' queries. A row holds its filing time, deadline and completion time
 * twice, as a date-time column and as epoch milliseconds. Writing derives both from the same
 * value; reading prefers the milliseconds and turns to the date-time column only where they are
 * NULL.
 */
#include "features/verdane/infrastructure/verdane_cache_rows.h"

#include "core/error/platform_errors.h"
#include "core/platform/local_time.h"

namespace verdane::domain::cache {
namespace {
// Equals 100,000,000 days of 86,400,000 milliseconds, allowed on either side of the epoch.
constexpr qint64 kMaxEpochMillis = 8'640'000'000'000'000;
}

QString placeholders(std::size_t count) {
    QString marks;
    // Three characters per mark is a slight overestimate: a count of 3 needs 7 and reserves 9. A
    // count of 0 gives an empty string.
    marks.reserve(qsizetype(count * 3));
    for (std::size_t i = 0; i < count; ++i) {
        marks += i == 0 ? QStringLiteral("?") : QStringLiteral(", ?");
    }
    return marks;
}

QDateTime instantOfMillis(qint64 millis) {
    // Both limits are themselves still valid; one millisecond beyond either throws before any
    // conversion is tried.
    if (millis > kMaxEpochMillis || millis < -kMaxEpochMillis) {
        throw ArgumentError(QStringLiteral("Value %1 out of range").arg(millis));
    }
    return localTime::fromMSecsSinceEpoch(millis);
}

// Only stored milliseconds pass the range check; the fallback is returned as it stands, empty
// included.
std::optional<QDateTime> optionalInstant(const OptInt& millis, const OptTime& fallback) {
    if (millis) {
        return instantOfMillis(*millis);
    }
    return fallback;
}

CommitmentsTableCompanion commitmentColumns(const CommitmentEntity& commitment, const QString& userId,
                                            std::optional<QString> ownedActionId) {
    // The creation time wins over the timestamp, and the result fills both the timestamp and the
    // createdAtMs column, so the two agree.
    const QDateTime filed = commitment.createdAt.value_or(commitment.timestamp);
    const auto millis = [](const std::optional<QDateTime>& time) {
        return time ? OptInt(time->toMSecsSinceEpoch()) : OptInt();
    };
    CommitmentsTableCompanion columns;
    columns.commitmentId = commitment.id;
    // The action id comes from the caller's argument; commitment.actionId is not consulted.
    columns.actionId = OptText(std::move(ownedActionId));
    columns.content = commitment.content;
    columns.timestamp = filed;
    columns.deadline = OptTime(commitment.deadline);
    columns.timeFrame = OptInt(commitment.timeFrame);
    columns.status = commitment.status;
    columns.completedAt = OptTime(commitment.completedAt);
    columns.userId = userId;
    columns.createdAtMs = OptInt(filed.toMSecsSinceEpoch());
    columns.syncedAtMs = millis(commitment.syncedAt);
    columns.deadlineMs = millis(commitment.deadline);
    columns.completedAtMs = millis(commitment.completedAt);
    columns.practiceEntryId = OptText(commitment.practiceEntryId);
    columns.itemVersionId = OptText(commitment.itemVersionId);
    return columns;
}

CommitmentEntity commitmentFromRow(const verdane::CommitmentEntity& row) {
    CommitmentEntity commitment;
    commitment.id = row.commitmentId;
    commitment.actionId = row.actionId;
    commitment.userId = row.userId;
    commitment.content = row.content;
    commitment.timestamp = row.createdAtMs ? instantOfMillis(*row.createdAtMs) : row.timestamp;
    // Both fields get the same instant, so writing a commitment that was read from a row files it
    // under an unchanged time.
    commitment.createdAt = commitment.timestamp;
    // No date-time column backs this one up, so NULL milliseconds mean no sync time.
    commitment.syncedAt = optionalInstant(row.syncedAtMs, std::nullopt);
    commitment.practiceEntryId = row.practiceEntryId;
    commitment.itemVersionId = row.itemVersionId;
    commitment.deadline = optionalInstant(row.deadlineMs, row.deadline);
    commitment.timeFrame = row.timeFrame.value_or(0);
    commitment.status = row.status;
    commitment.completedAt = optionalInstant(row.completedAtMs, row.completedAt);
    return commitment;
}

QString containsPattern(const QString& keyword) {
    QString escaped;
    escaped.reserve(keyword.size() + 2);
    for (const QChar c : keyword) {
        // The escape character has to be escaped too, or a backslash in the keyword would act on
        // the character after it. The keyword 5%_a becomes %5\%\_a%, and an empty one becomes %%,
        // which matches any text.
        if (c == u'\\' || c == u'%' || c == u'_') {
            escaped += u'\\';
        }
        escaped += c;
    }
    return u'%' + escaped + u'%';
}

}  // namespace verdane::domain::cache
