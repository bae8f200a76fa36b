/*
 * Fills the local practice cache from the service and then answers from that cache alone, so a
 * load builds its snapshot the same way with or without a refresh. The refresh goes from plans to
 * calendar history, entries and the schedules of the plans that need them, and writes a coverage
 * mark last; a failure on the way becomes a text instead of an exception. The load turns that text
 * into the snapshot's warning and uses the coverage mark to decide whether the history counts as
 * complete.
 */
#include "features/practice/application/practice_history_service.h"

#include "core/error/platform_errors.h"
#include "core/network/snapshots/snapshot_read_budget.h"
#include "features/practice/domain/practice_json_fields.h"
#include "features/practice/domain/practice_repository.h"
#include "features/practice/domain/practice_schedule_rules.h"

#include <algorithm>

namespace verdane {

namespace {

constexpr qint64 practiceScheduleAheadMs = 2'592'000'000;  // 30 days

// The budget's batches give values: the steps that only fill the cache give this.
QCoro::Task<PracticeRefreshed> practiceHistoryEntries(std::shared_ptr<PracticeRepository> repository) {
    auto reading = repository->entries(true);
    co_await std::move(reading);
    co_return PracticeRefreshed{};
}

QCoro::Task<PracticeRefreshed> practiceHistoryCalendarSlots(std::shared_ptr<PracticeRepository> repository,
                                                            qint64 from, qint64 to) {
    auto reading = repository->calendarHistory(from, to);
    co_await std::move(reading);
    co_return PracticeRefreshed{};
}

// The refresh steps one after another within one budget; the failure's text, or none.
QCoro::Task<std::optional<QString>> refreshPracticeHistory(std::shared_ptr<PracticeRepository> repository,
                                                           qint64 now, std::chrono::milliseconds limit) {
    // One budget is shared by the reads below, so a slow early step leaves less time for the later
    // ones; the coverage write at the end is outside it.
    SnapshotReadBudget budget({.limit = limit});
    try {
        auto readingPlans = budget.read([repository] { return repository->plans(true); });
        const std::vector<PracticePlan> plans = co_await std::move(readingPlans);
        auto readingCalendar = budget.read([repository] { return repository->calendar(); });
        const std::optional<PracticeCalendar> calendar = co_await std::move(readingCalendar);
        if (calendar) {
            std::optional<qint64> earliest;
            for (const PracticePlan& plan : calendar->plans()) {
                // Plans without a creation time are passed over: 5000, none and 3000 give 3000. If
                // no plan has one, the calendar history is not read.
                if (const std::optional<qint64> createdAt = practice_json::optionalInteger(plan.json(), "createdAt")) {
                    earliest = earliest ? std::min(*earliest, *createdAt) : *createdAt;
                }
            }
            if (earliest) {
                const qint64 from = PracticeScheduleRules::dayStart(*earliest);
                // Ending at now + 1 puts the present millisecond inside the range even if the end
                // itself is not counted.
                auto readingHistory =
                    budget.read([repository, from, now] { return practiceHistoryCalendarSlots(repository, from, now + 1); });
                co_await std::move(readingHistory);
            }
        }
        auto readingEntries = budget.read([repository] { return practiceHistoryEntries(repository); });
        co_await std::move(readingEntries);
        for (const PracticePlan& plan : plans) {
            if (plan.status() == QLatin1String("DRAFT") || plan.hasFrozenOccurrences()) {
                continue;
            }
            const std::optional<qint64> startedAt = practice_json::optionalInteger(plan.json(), "startedAt");
            const qint64 start = PracticeScheduleRules::dayStart(
                startedAt ? *startedAt : practice_json::requiredInteger(plan.json(), "createdAt"));
            // A cancel time wins over a completion time; a plan with neither is read 30 days ahead
            // of now.
            std::optional<qint64> end = practice_json::optionalInteger(plan.json(), "canceledAt");
            if (!end) {
                end = practice_json::optionalInteger(plan.json(), "completedAt");
            }
            // Adding a day before rounding down takes the range to the start of the day after the
            // end, so the last day is read whole: an end at 10:00 on the 5th gives 00:00 on the
            // 6th.
            const qint64 until = PracticeScheduleRules::dayStart(end.value_or(now + practiceScheduleAheadMs) +
                                                                 PracticeScheduleRules::dayMs);
            const QString planId = plan.id();
            auto readingSchedule = budget.read([repository, planId, start, until] {
                return repository->schedule(planId, start, until, true);
            });
            co_await std::move(readingSchedule);
        }
        // Read again so that entries changed while the schedules were loading can reach the cache
        // before coverage is declared.
        auto readingAgain = budget.read([repository] { return practiceHistoryEntries(repository); });
        co_await std::move(readingAgain);
        // Must stay last, since the mark says that the steps before it succeeded. A refresh at
        // 09:00 on the 5th marks 00:00 on the 6th, so a load without refresh is still complete
        // that evening but not the next morning.
        auto covering = repository->putHistoryCoverage(
            Json{{"syncedAt", now}, {"completeThrough", PracticeScheduleRules::dayStart(now) + PracticeScheduleRules::dayMs}});
        co_await std::move(covering);
    } catch (...) {
        co_return errorText(std::current_exception());
    }
    co_return std::nullopt;
}

}  // namespace

PracticeHistoryService::PracticeHistoryService(std::shared_ptr<PracticeRepository> repository, Clock clock,
                                               std::chrono::milliseconds budget)
    : repository_(std::move(repository)), clock_(std::move(clock)), budget_(budget) {}

QCoro::Task<PracticeHistorySnapshot> PracticeHistoryService::load(bool refresh) {
    const std::shared_ptr<PracticeRepository> repository = repository_;
    // Taken once, before the refresh, so the ranges, the coverage mark and loadedAt agree on one
    // moment however long the reads take.
    const qint64 now = clock_();
    std::optional<QString> warning;
    if (refresh) {
        auto refreshing = refreshPracticeHistory(repository, now, budget_);
        if (std::optional<QString> failure = co_await std::move(refreshing)) {
            warning = practiceHistoryWarningPrefix + *failure;
        }
    }
    auto reading = repository->historyDocuments();
    PracticeHistoryDocuments documents = co_await std::move(reading);
    PracticeHistorySnapshot snapshot;
    snapshot.plans = std::move(documents.plans);
    snapshot.occurrences = std::move(documents.occurrences);
    snapshot.entries = std::move(documents.entries);
    snapshot.loadedAt = now;
    snapshot.warning = warning;
    const std::optional<qint64> completeThrough =
        documents.coverage ? practice_json::optionalInteger(*documents.coverage, "completeThrough") : std::nullopt;
    // A warning overrides the mark, because a mark left by an earlier refresh may still reach past
    // now after this one failed.
    snapshot.complete = !warning && completeThrough && *completeThrough >= now;
    co_return snapshot;
}

}  // namespace verdane
