/*
 * Turns stored entries and occurrences into counts, streaks and per-day figures, and orders the
 * plans that can be chosen. The calculation indexes entries by id and by the occurrence they wait
 * to sync for, folds duplicate slots together, keeps those in range and walks them once in time
 * order. Each walked occurrence is first matched to an entry; its status, that entry and the clock
 * then decide which counters move. The streaks are running values, so the walk depends on the sort
 * before it.
 */
#include "features/practice/domain/practice_history.h"

#include "core/error/platform_errors.h"
#include "features/practice/domain/practice_json_fields.h"
#include "features/practice/domain/practice_schedule_rules.h"

#include <QHash>

#include <algorithm>
#include <set>

namespace verdane {

using namespace practice_json;

namespace {

// Both windows apply only to occurrences without a calendarAllocationId; the others carry their
// own opensAt and closesAt.
constexpr qint64 earlyWindowMs = 900'000;   // 15 minutes before
constexpr qint64 lateWindowMs = 3'600'000;  // one hour after

QString statusOf(const Json& object) { return textForm(object, "status").value_or(QString()); }

// Only a real boolean true counts as pending; a missing value or another JSON type reads as false.
bool isLocalPending(const Json& entry) {
    const Json* pending = present(entry, "localPending");
    return pending != nullptr && pending->is_boolean() && pending->get<bool>();
}

// An integer createdAt, or none when the entry carries none.
std::optional<qint64> integerCreatedAt(const Json& entry) {
    const Json* createdAt = present(entry, "createdAt");
    if (createdAt == nullptr || !isWholeNumber(*createdAt)) {
        return std::nullopt;
    }
    return integerOf(*createdAt, "createdAt");
}

// Borrows the occurrence from the caller's vector and keeps its time and id beside it, so sorting
// need not read them from the JSON again.
struct WalkedOccurrence {
    const PracticeOccurrence* occurrence;
    qint64 scheduledAt;
    QString id;
};

}  // namespace

std::vector<PracticePlan> PracticeHistorySnapshot::selectablePlans(PracticeType type) const {
    std::vector<PracticePlan> selectable;
    for (const PracticePlan& plan : plans) {
        if (plan.type() == type && plan.status() != QLatin1String("DRAFT")) {
            selectable.push_back(plan);
        }
    }
    std::stable_sort(selectable.begin(), selectable.end(), [](const PracticePlan& a, const PracticePlan& b) {
        if (a.active() != b.active()) {
            return a.active();
        }
        // A plan without createdAt counts as 0 and so lands behind the dated plans of its group.
        const qint64 createdA = optionalInteger(a.json(), "createdAt").value_or(0);
        const qint64 createdB = optionalInteger(b.json(), "createdAt").value_or(0);
        if (createdA != createdB) {
            return createdA > createdB;
        }
        return a.id() < b.id();
    });
    return selectable;
}

PracticeAchievements PracticeAchievements::calculate(const std::vector<Json>& entries,
                                                     const std::vector<PracticeOccurrence>& occurrences, qint64 now,
                                                     std::optional<qint64> start, std::optional<qint64> end) {
    // Both maps point into the caller's entries, and insert replaces, so the last entry with a
    // repeated key wins.
    QHash<QString, const Json*> entriesById;
    QHash<QString, const Json*> pendingByOccurrence;
    for (const Json& entry : entries) {
        if (const std::optional<QString> id = textForm(entry, "entryId")) {
            entriesById.insert(*id, &entry);
        }
        const Json* occurrenceId = present(entry, "occurrenceId");
        if (isLocalPending(entry) && statusOf(entry) == QLatin1String("ACTIVE") && occurrenceId != nullptr &&
            occurrenceId->is_string()) {
            pendingByOccurrence.insert(json::toQt(occurrenceId->get<std::string>()), &entry);
        }
    }

    // The same slot delivered by two caches counts once: the later copy takes the earlier one's place.
    struct Candidate {
        const PracticeOccurrence* occurrence;
        QString id;
    };
    QHash<QString, std::size_t> keyed;
    keyed.reserve(qsizetype(occurrences.size()));
    std::vector<Candidate> unique;
    unique.reserve(occurrences.size());
    for (const PracticeOccurrence& occurrence : occurrences) {
        QString id = occurrence.id();
        const bool calendar = present(occurrence.json(), "calendarAllocationId") != nullptr;
        // The prefixes keep slot ids and occurrence ids apart, so a slot "7" (key "s7") cannot
        // merge with an occurrence "7" (key "o7").
        const QString key = calendar ? QLatin1Char('s') + requiredText(occurrence.json(), "slotId") : QLatin1Char('o') + id;
        const auto found = keyed.constFind(key);
        if (found == keyed.constEnd()) {
            keyed.insert(key, unique.size());
            unique.push_back({&occurrence, std::move(id)});
        } else {
            unique[found.value()] = {&occurrence, std::move(id)};
        }
    }
    std::vector<WalkedOccurrence> walked;
    walked.reserve(unique.size());
    for (Candidate& candidate : unique) {
        const std::optional<qint64> scheduledAt = candidate.occurrence->scheduledAt();
        // The range is half-open: with start 100 and end 200, a time of 100 is kept and 200 is
        // dropped. Occurrences without a time cannot be placed in the walk and are left out.
        if (!scheduledAt || (start && *scheduledAt < *start) || (end && *scheduledAt >= *end)) {
            continue;
        }
        walked.push_back({candidate.occurrence, *scheduledAt, std::move(candidate.id)});
    }
    // Streaks need chronological order; equal times fall back to the id, so the order of the input
    // does not decide between different ids.
    std::sort(walked.begin(), walked.end(), [](const WalkedOccurrence& a, const WalkedOccurrence& b) {
        return a.scheduledAt != b.scheduledAt ? a.scheduledAt < b.scheduledAt : a.id < b.id;
    });

    PracticeAchievements result;
    // Counts consecutive on-time records. Unlike currentStreak, a late record ends it, and only
    // its best value is reported.
    qint64 onTimeRun = 0;
    std::set<QString> missedDays;
    for (const WalkedOccurrence& item : walked) {
        const Json& o = item.occurrence->json();
        const std::optional<QString> allocation = textForm(o, "calendarAllocationId");
        const QString status = statusOf(o);
        const Json* entry = nullptr;
        if (const std::optional<QString> completedBy = item.occurrence->completedEntryId()) {
            entry = entriesById.value(*completedBy, nullptr);
        }
        // Reached also when completedEntryId names an entry that is not in the list. A pending
        // entry is accepted for a calendar occurrence only if it carries the same allocation id,
        // since the occurrence id alone does not prove the match.
        if (entry == nullptr) {
            const Json* pending = pendingByOccurrence.value(item.id, nullptr);
            if (pending != nullptr && (!allocation || textForm(*pending, "calendarAllocationId") == allocation)) {
                entry = pending;
            }
        }
        // A voided entry is treated as no entry, so the occurrence is judged below by its status
        // and time.
        if (entry != nullptr && statusOf(*entry) == QLatin1String("VOID")) {
            entry = nullptr;
        }
        // A pending entry on a canceled occurrence counts only if it was created strictly before
        // the cancellation: with canceledAt 1000, 999 counts and 1000 does not. If either time is
        // not a number, the entry is dropped.
        if (entry != nullptr && isLocalPending(*entry) && status == QLatin1String("CANCELED")) {
            const Json* canceledAt = present(o, "canceledAt");
            const Json* createdAt = present(*entry, "createdAt");
            const bool before = canceledAt != nullptr && canceledAt->is_number() && createdAt != nullptr &&
                                createdAt->is_number() && createdAt->get<double>() < canceledAt->get<double>();
            if (!before) {
                entry = nullptr;
            }
        }
        // A cancellation without a record is neutral: it adds nothing and leaves both streaks
        // running.
        if (entry == nullptr && status == QLatin1String("CANCELED")) {
            continue;
        }
        // The occurrence is marked completed but no usable entry backs it, so it is neither
        // recorded nor missed, yet it breaks both streaks.
        if (entry == nullptr && status == QLatin1String("COMPLETED")) {
            ++result.unconfirmed;
            result.currentStreak = 0;
            onTimeRun = 0;
            continue;
        }
        const QString day = PracticeScheduleRules::dateKey(item.scheduledAt);
        if (entry == nullptr) {
            // SHIFTED is missed whatever the time. Otherwise an unallocated occurrence is missed
            // only after the full hour, not at it, while an allocated one is missed from closesAt
            // itself. One that is not missed yet leaves the streaks alone.
            const bool missed = status == QLatin1String("SHIFTED") ||
                                (!allocation ? item.scheduledAt + lateWindowMs < now
                                             : now >= requiredInteger(o, "closesAt"));
            if (missed) {
                missedDays.insert(day);
                ++result.missed;
                result.currentStreak = 0;
                onTimeRun = 0;
            }
            continue;
        }
        result.dailyCounts[day] += 1;
        ++result.recorded;
        if (isLocalPending(*entry)) {
            ++result.pendingSync;
        }
        ++result.currentStreak;
        result.bestStreak = std::max(result.bestStreak, result.currentStreak);
        // Without a whole-number createdAt the record still counts for currentStreak, but its
        // punctuality is unknown, so it ends the on-time run.
        const std::optional<qint64> createdAt = integerCreatedAt(*entry);
        if (!createdAt) {
            ++result.unconfirmed;
            onTimeRun = 0;
            continue;
        }
        // The unallocated window includes both ends: for a time of 10,000,000 it runs from
        // 9,100,000 to 13,600,000. The allocated window includes opensAt and excludes closesAt,
        // matching the missed test above.
        const bool onTime = !allocation ? item.scheduledAt - earlyWindowMs <= *createdAt &&
                                              *createdAt <= item.scheduledAt + lateWindowMs
                                        : requiredInteger(o, "opensAt") <= *createdAt &&
                                              *createdAt < requiredInteger(o, "closesAt");
        if (onTime) {
            ++result.onTime;
            ++onTimeRun;
            result.bestOnTimeStreak = std::max(result.bestOnTimeStreak, onTimeRun);
        } else {
            // A record outside its window is counted in both recorded and missed, so the two can
            // add up to more than the number of occurrences. It keeps currentStreak going.
            ++result.missed;
            missedDays.insert(day);
            onTimeRun = 0;
        }
    }
    // The set has already removed repeated days, and its text order is date order for year-first
    // keys.
    for (const QString& day : missedDays) {
        result.missedDays.push_back(day);
    }
    return result;
}

}  // namespace verdane
