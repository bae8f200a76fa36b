/*
 * Reads the practice history in two passes and computes figures from the snapshot held in the
 * state. start() publishes load(false), then hands over to refresh(true), which swaps in the
 * result of load(true). The user id taken at construction is compared again after each read,
 * because another account may have signed in while the coroutine was suspended. Choosing a plan or
 * range reads nothing; statistics() applies both when it is called.
 */
#include "features/practice/application/practice_calendar_statistics_controller.h"

#include "features/auth/application/auth_providers.h"
#include "features/practice/application/practice_history_service.h"
#include "features/practice/application/practice_providers.h"

namespace verdane {

PracticeCalendarStatisticsController::PracticeCalendarStatisticsController(ProviderContainer& container)
    : StateNotifier<PracticeCalendarStatisticsState>(PracticeCalendarStatisticsState{}), container_(container),
      owner_(*container.read(currentUserIdProvider)) {}

bool PracticeCalendarStatisticsController::ownerSignedIn() const {
    return *container_.read(currentUserIdProvider) == owner_;
}

QCoro::Task<> PracticeCalendarStatisticsController::start() {
    const auto self = guardOf(this);
    try {
        const std::shared_ptr<PracticeHistoryService> history = container_.read(practiceHistoryServiceProvider);
        auto loading = history->load(false);
        PracticeHistorySnapshot snapshot = co_await std::move(loading);
        // Tested after the wait: the controller may be gone by then, and history read for the
        // former account must not enter the state.
        if (self && ownerSignedIn()) {
            update([&](PracticeCalendarStatisticsState& s) { s.snapshot = std::move(snapshot); });
        }
    } catch (...) {
        // A failed stored read does not end start(): the refresh below still runs, and its success
        // clears this error.
        if (self) {
            update([error = std::current_exception()](PracticeCalendarStatisticsState& s) { s.error = error; });
        }
    }
    if (!self) {
        co_return;
    }
    auto refreshing = refresh(true);
    co_await std::move(refreshing);
}

QCoro::Task<PracticeCalendarStatisticsController::RefreshResult> PracticeCalendarStatisticsController::refresh(
    bool automatic) {
    // No suspension lies between this test and raising the flag, so two refreshes cannot overlap;
    // the second caller gets none at once.
    if (state().refreshing || !ownerSignedIn()) {
        co_return RefreshResult::none;
    }
    const auto self = guardOf(this);
    update([](PracticeCalendarStatisticsState& s) { s.refreshing = true; });
    RefreshResult result = RefreshResult::failed;
    std::optional<PracticeHistorySnapshot> snapshot;
    std::exception_ptr failure;
    try {
        const std::shared_ptr<PracticeHistoryService> history = container_.read(practiceHistoryServiceProvider);
        auto loading = history->load(true);
        snapshot = co_await std::move(loading);
        result = snapshot->complete ? RefreshResult::complete : RefreshResult::partial;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        co_return RefreshResult::none;
    }
    const bool mine = ownerSignedIn();
    update([&](PracticeCalendarStatisticsState& s) {
        // Lowered before the account test, since a flag left up would turn away every later
        // refresh.
        s.refreshing = false;
        if (!mine) {
            return;
        }
        if (snapshot) {
            s.snapshot = std::move(snapshot);
            s.error = nullptr;
        } else if (!s.snapshot) {
            // A failure enters the state only when there is no snapshot to show; otherwise the
            // result alone tells of it.
            s.error = failure;
        }
    });
    co_return automatic || !mine ? RefreshResult::none : result;
}

void PracticeCalendarStatisticsController::choosePlan(std::optional<QString> planId) {
    update([&](PracticeCalendarStatisticsState& s) { s.planId = std::move(planId); });
}

void PracticeCalendarStatisticsController::chooseRange(CalendarStatisticsRange range) {
    update([range](PracticeCalendarStatisticsState& s) { s.range = range; });
}

std::optional<CalendarStatistics> PracticeCalendarStatisticsController::statistics() const {
    if (!state().snapshot || !ownerSignedIn()) {
        return std::nullopt;
    }
    return calendarStatistics(*state().snapshot, state().planId, state().range);
}

}  // namespace verdane
