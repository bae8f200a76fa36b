/*
 * Turns the chosen days into a half-open range of epoch milliseconds and tests local drafts
 * against it, the keyword and the tags. Every condition must hold, and one left unset lets each
 * draft object through.
 */
#include "features/inspirations/domain/inspiration_filters.h"

#include <QDateTime>

#include <algorithm>

namespace verdane {
namespace {

qint64 localMidnight(const QDate& day) { return QDateTime(day, QTime(0, 0), Qt::LocalTime).toMSecsSinceEpoch(); }

QString draftText(const Json& draft, const char* key) {
    const auto found = draft.find(key);
    return found != draft.end() && found->is_string() ? json::toQt(found->get<std::string>()) : QString();
}

}  // namespace

std::optional<qint64> InspirationFilters::from() const {
    return start ? std::optional(localMidnight(*start)) : std::nullopt;
}

std::optional<qint64> InspirationFilters::until() const {
    // The day is added to the date, not as 24 hours, so the bound stays at midnight when the
    // clocks change.
    return end ? std::optional(localMidnight(end->addDays(1))) : std::nullopt;
}

bool InspirationFilters::isActive() const { return !trimmedKeyword().isEmpty() || !tagIds.isEmpty() || start || end; }

QStringList InspirationFilters::sortedTagIds() const {
    QStringList ids(tagIds.begin(), tagIds.end());
    // QSet has no stable order; sorting gives equal sets the same list.
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool InspirationFilters::matchesDraft(const Json& draft) const {
    if (!draft.is_object()) {
        return false;
    }
    // The line break keeps a keyword such as "ab" from matching a title ending in "a" before a
    // content starting with "b".
    const QString text = (draftText(draft, "title") + QLatin1Char('\n') + draftText(draft, "content")).toLower();
    if (!text.contains(trimmedKeyword().toLower())) {
        return false;
    }
    QSet<QString> carried;
    if (const auto tags = draft.find("tagIds"); tags != draft.end() && tags->is_array()) {
        for (const Json& tag : *tags) {
            if (tag.is_string()) {
                carried.insert(json::toQt(tag.get<std::string>()));
            }
        }
    }
    if (!carried.contains(tagIds)) {
        return false;
    }
    const auto recorded = draft.find("recordedAt");
    // Without an integer time the draft counts as recorded at 0, so a recent first day filters it
    // out.
    const qint64 recordedAt = recorded != draft.end() && recorded->is_number_integer() ? recorded->get<qint64>() : 0;
    if (const auto lower = from(); lower && recordedAt < *lower) {
        return false;
    }
    if (const auto upper = until(); upper && recordedAt >= *upper) {
        return false;
    }
    return true;
}

}  // namespace verdane
