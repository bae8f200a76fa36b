/*
 * Builds the notifier behind the check-in buttons and fills it from one status request run as a
 * container task. A good answer sets the state and starts a timer for the next read; when that
 * fires, the provider is invalidated, so a rebuild asks again. The timer sits in a holder shared
 * by the task and the dispose callback, so either can reach it.
 */
#include "features/profile/application/daily_reward_providers.h"

#include "core/network/snapshots/read_snapshot_store.h"
#include "core/platform/container_tasks.h"
#include "core/utils/one_shot_timers.h"
#include "features/auth/application/auth_providers.h"
#include "features/profile/application/profile_providers.h"
#include "features/profile/infrastructure/user_api_service.h"

namespace verdane {
namespace {

struct AvailabilityRefresh {
    std::unique_ptr<PendingTimer> timer;
};

QCoro::Task<> readDailyRewardAvailability(std::shared_ptr<DailyRewardAvailability> value,
                                          std::shared_ptr<UserApiService> api,
                                          std::shared_ptr<OneShotTimers> timers,
                                          std::shared_ptr<AvailabilityRefresh> refresh,
                                          std::function<void()> invalidate, std::function<QDateTime()> clock) {
    // Taken before the co_await and tested after it, so a late answer neither starts a timer nor
    // sets a state.
    const auto self = guardOf(value.get());
    try {
        auto reading = api->getDailyRewardStatus();
        const ApiResponse<DailyRewardStatus> answer = co_await std::move(reading);
        if (!self) {
            co_return;
        }
        if (answer.code != 200 || !answer.data) {
            // Thrown into this function's own catch, so a refused answer and a failed request both
            // end as an error state. Neither starts a timer.
            throw StateError(answer.message);
        }
        refresh->timer = timers->start(answer.data->untilNextRefresh(clock()), std::move(invalidate));
        value->setState(AsyncValue<bool>::data(answer.data->claimable));
    } catch (...) {
        if (self) {
            value->setState(AsyncValue<bool>::error(std::current_exception()));
        }
    }
}

}  // namespace

const Provider<DailyRewardAvailability> dailyRewardAvailableProvider{
    "dailyRewardAvailableProvider",
    [](Ref& ref) {
        const QString userId = *ref.watch(currentUserIdProvider);
        // Watching the user id rebuilds the entry when the user changes; the signed-out result is
        // complete at once and needs no task or timer.
        if (userId.isEmpty() || isSignedOutUserId(userId)) {
            return std::make_shared<DailyRewardAvailability>(AsyncValue<bool>::data(false));
        }
        auto value = std::make_shared<DailyRewardAvailability>(AsyncValue<bool>::loading());
        auto refresh = std::make_shared<AvailabilityRefresh>();
        ref.onDispose([refresh] { refresh->timer.reset(); });
        ProviderContainer& container = ref.container();
        const std::weak_ptr<const bool> alive = container.liveness().token();
        ref.read(containerTasksProvider)
            ->start(readDailyRewardAvailability(
                value, ref.watch(userApiServiceProvider), ref.read(profileTimersProvider), refresh,
                [&container, alive] {
                    // The timer may fire after the container is gone, so the token is tested
                    // before the captured reference is used.
                    if (!alive.expired()) {
                        container.invalidate(dailyRewardAvailableProvider);
                    }
                },
                *ref.read(profileClockProvider)));
        return value;
    },
    Lifetime::autoDispose};

bool dailyRewardClaimable(const AsyncValue<bool>& value) {
    // An error or a reload gives false even if an earlier value is still held; value() is reached
    // last, once one is known to exist.
    return !value.isLoading() && !value.hasError() && value.hasValue() && value.value();
}

}  // namespace verdane
