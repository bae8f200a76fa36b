#pragma once
// The practice data in the container, per signed-in account. Each kind has a
// remote provider (reads the service through the repository and so refreshes
// the local copy) and a local-first twin (the remote value when there is one,
// else the local copy, else it waits for the remote one). Invalidating a
// remote provider refreshes both.
#include "core/di/provider.h"
#include "features/practice/application/practice_async_source.h"
#include "features/practice/domain/practice_calendar.h"
#include "features/practice/domain/practice_plan.h"
#include "features/practice/domain/practice_repository.h"

#include <QCoroTask>

#include <functional>
#include <vector>

namespace verdane {

class PracticeHistoryService;
class PracticeRefreshGate;

using PracticePlansSource = PracticeAsyncSource<std::vector<PracticePlan>>;
using PracticeCalendarSource = PracticeAsyncSource<std::optional<PracticeCalendar>>;
using PracticeExecutionSource = PracticeAsyncSource<PracticeExecutionStatus>;
using PracticeRefreshedSource = PracticeAsyncSource<PracticeRefreshed>;
using PracticeJsonListSource = PracticeAsyncSource<std::vector<Json>>;
using PracticeJsonSource = PracticeAsyncSource<Json>;
using PracticeConfigurationsSource = PracticeAsyncSource<std::vector<PracticeConfiguration>>;
using PracticeOccurrencesSource = PracticeAsyncSource<std::vector<PracticeOccurrence>>;

// The current time in epoch ms; tests give one they move by hand.
using PracticeClock = std::function<qint64()>;
extern const Provider<PracticeClock> practiceClockProvider;

// Fails with UserApiException "请先登录" without a signed-in account.
extern const Provider<PracticeRepository> practiceRepositoryProvider;
extern const Provider<PracticeRefreshGate> practiceRefreshGateProvider;
extern const Provider<PracticeHistoryService> practiceHistoryServiceProvider;

extern const Provider<PracticePlansSource> practiceRemotePlansProvider;
extern const Provider<PracticePlansSource> practicePlansProvider;
extern const Provider<PracticeCalendarSource> practiceRemoteCalendarProvider;
extern const Provider<PracticeCalendarSource> practiceCalendarProvider;
extern const Provider<PracticeExecutionSource> practiceRemoteExecutionProvider;
extern const Provider<PracticeExecutionSource> practiceExecutionStatusProvider;
// Only the cache update counts: the list itself is dropped.
extern const Provider<PracticeRefreshedSource> practiceRemoteEntriesProvider;
// Downloaded and queued entries, newest first; follows the offline queue too.
extern const Provider<PracticeJsonListSource> practiceEntriesProvider;
// The stored list at once, then the service's.
extern const Provider<PracticeConfigurationsSource> practiceConfigurationsProvider;
// One page of missed calendar occurrences, read after the remote calendar.
extern const ProviderFamily<PracticeJsonSource, int> practiceCalendarMissedProvider;

// A family key of the schedules: the plan (compared by identity, so a
// reloaded plan list gives new keys) and the start of a business day.
struct PracticeScheduleKey {
    PracticePlan plan;
    qint64 dayStart = 0;
};
QString familyKeyText(const PracticeScheduleKey& key);

// The plan's occurrences on [dayStart, dayStart + one day), read with refresh.
extern const ProviderFamily<PracticeOccurrencesSource, PracticeScheduleKey> practiceRemoteScheduleProvider;
// The occurrences of one plan on one business day for the practice home.
extern const ProviderFamily<PracticeOccurrencesSource, PracticeScheduleKey> practiceHomeScheduleProvider;
// Drops every entry of both schedule families.
void invalidatePracticeSchedules(ProviderContainer& container);

// Refreshes the calendar, plans, execution status and entries at once through
// the refresh gate; true when all four reads succeeded. Never fails.
QCoro::Task<bool> refreshPracticeHome(ProviderContainer& container, bool automatic = false);

// Drops the remote entries, plans, calendar and execution providers, in this order.
void invalidatePracticeRemotes(ProviderContainer& container);

}  // namespace verdane
