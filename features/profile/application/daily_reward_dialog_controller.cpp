/*
 * Runs the daily reward dialog for the user signed in when it opened: it reads the status, claims
 * the reward and arms a timer for the next status read. A request can outlive the dialog, the
 * container or the sign-in, so after an await the state is touched only if guardOf(this) and
 * sameOwner() still hold. The claiming and loading flags make the timer wait for running work.
 * When a claim fails, the status is read again to find out whether the reward was granted after
 * all.
 */
#include "features/profile/application/daily_reward_dialog_controller.h"

#include "core/error/app_exceptions.h"
#include "core/network/snapshots/read_snapshot_store.h"
#include "core/utils/one_shot_timers.h"
#include "features/auth/application/auth_providers.h"
#include "features/profile/application/profile_controller.h"
#include "features/profile/application/profile_providers.h"
#include "features/profile/infrastructure/user_api_service.h"

#include <QTimer>

namespace verdane {

DailyRewardDialogController::DailyRewardDialogController(ProviderContainer& container)
    : StateNotifier<DailyRewardDialogState>(DailyRewardDialogState{}),
      container_(container),
      containerAlive_(container.liveness().token()),
      api_(container.read(userApiServiceProvider)),
      timers_(container.read(profileTimersProvider)),
      clock_(*container.read(profileClockProvider)) {
    const QString userId = *container.read(currentUserIdProvider);
    // With nobody signed in, owner_ stays unset, and the checks below then accept whichever user
    // is current.
    if (!userId.isEmpty() && !isSignedOutUserId(userId)) {
        owner_ = userId;
    }
    user_ = container.listen(currentUserIdProvider, [this] { ownerChanged(); });
}

DailyRewardDialogController::~DailyRewardDialogController() { refreshTimer_.reset(); }

void DailyRewardDialogController::dispose() {
    // The timer and the listener both call back into this object, so they are stopped before the
    // base is disposed.
    refreshTimer_.reset();
    user_.close();
    StateNotifier<DailyRewardDialogState>::dispose();
}

bool DailyRewardDialogController::refreshTimerActive() const { return refreshTimer_ && refreshTimer_->active(); }

bool DailyRewardDialogController::sameOwner() const {
    // container_ is a plain reference, so the liveness token must be tested before anything is
    // read through it.
    if (!mounted() || containerAlive_.expired()) {
        return false;
    }
    return !owner_ || *container_.read(currentUserIdProvider) == *owner_;
}

void DailyRewardDialogController::ownerChanged() {
    if (owner_ && !containerAlive_.expired() && *container_.read(currentUserIdProvider) != *owner_) {
        // Lets go of the claiming flag at once, but does not cancel a request already sent; its
        // answer is later dropped by sameOwner(). ownerGone is not set back in this controller.
        update([](DailyRewardDialogState& state) {
            state.claiming = false;
            state.ownerGone = true;
        });
    }
}

QCoro::Task<DailyRewardStatus> DailyRewardDialogController::requestStatus() {
    const auto self = guardOf(this);
    // A reference held by the coroutine keeps the service alive if the controller is destroyed
    // during the call.
    const std::shared_ptr<UserApiService> api = api_;
    auto reading = api->getDailyRewardStatus();
    ApiResponse<DailyRewardStatus> answer = co_await std::move(reading);
    if (answer.code != 200 || !answer.data) {
        throw ServerException(answer.message, {.code = answer.code, .errorCode = std::nullopt, .data = std::nullopt});
    }
    const DailyRewardStatus& status = *answer.data;
    // The three flags must agree. With the reward enabled and already claimed, claimable has to be
    // false; an answer saying true is refused.
    if (status.claimable != (status.rewardEnabled && !status.alreadyClaimed)) {
        throw FormatException(QStringLiteral("Inconsistent daily reward eligibility"));
    }
    // The timer is armed only for a live dialog of the same owner, and replaces the handle of an
    // earlier one. The status is returned in either case, so callers repeat the check themselves.
    if (self && sameOwner()) {
        refreshTimer_ = timers_->start(status.untilNextRefresh(clock_()), [this] { refreshWhenIdle(); });
    }
    co_return std::move(*answer.data);
}

QCoro::Task<> DailyRewardDialogController::loadStatus() {
    // A load during a claim would reset claimedNow and the claim under it.
    if (!sameOwner() || state().claiming) {
        co_return;
    }
    const auto self = guardOf(this);
    update([](DailyRewardDialogState& state) {
        state.loading = true;
        state.error = nullptr;
    });
    try {
        auto reading = requestStatus();
        DailyRewardStatus status = co_await std::move(reading);
        if (!self || !sameOwner()) {
            co_return;
        }
        update([&](DailyRewardDialogState& state) {
            // Copied before the next line moves the status away.
            state.claim = status.todayClaim;
            state.status = std::move(status);
            state.claimedNow = false;
            state.loading = false;
        });
    } catch (...) {
        if (self && sameOwner()) {
            const std::exception_ptr error = std::current_exception();
            update([&](DailyRewardDialogState& state) {
                state.loading = false;
                // Without a status claim() refuses to run, so a failed load withdraws the offer
                // until a later load succeeds.
                state.status.reset();
                state.claim.reset();
                state.error = error;
            });
        }
    }
}

void DailyRewardDialogController::refreshWhenIdle() {
    refreshTimer_.reset();
    if (!sameOwner()) {
        return;
    }
    if (state().claiming || state().loading) {
        // Busy now, so it tries again each second instead of dropping the refresh.
        refreshTimer_ = timers_->start(std::chrono::seconds(1), [this] { refreshWhenIdle(); });
        return;
    }
    tasks_.start(loadStatus());
}

QCoro::Task<> DailyRewardDialogController::claim() {
    // A claim needs a loaded status that says claimable, and neither a claim in progress nor one
    // just made, so a double press sends one request.
    if (!sameOwner() || state().claiming || state().claimedNow || !state().status || !state().status->claimable) {
        co_return;
    }
    const auto self = guardOf(this);
    const std::shared_ptr<UserApiService> api = api_;
    const std::optional<QString> owner = owner_;
    // The profile of the owner, taken now: an answer that arrives after the
    // dialog closed still reaches it while the owner is signed in.
    const std::shared_ptr<ProfileController> profile = container_.read(profileControllerProvider);
    update([](DailyRewardDialogState& state) {
        state.claiming = true;
        state.error = nullptr;
    });
    std::exception_ptr failure;
    try {
        auto claiming = api->claimDailyReward();
        ApiResponse<DailyRewardClaimResult> answer = co_await std::move(claiming);
        if (answer.code != 200 || !answer.data) {
            throw ServerException(answer.message,
                                  {.code = answer.code, .errorCode = std::nullopt, .data = std::nullopt});
        }
        // An answer for another user counts as a failure and goes through the status check below.
        // It is compared with the local copy, since the controller may be gone.
        if (owner && answer.data->user.userId != *owner) {
            throw FormatException(QStringLiteral("Daily reward response owner mismatch"));
        }
        // Runs before the check of the dialog, so the profile is updated even when the dialog has
        // closed. If it throws, the status read below can still find the reward claimed.
        if (profile->mounted() && profile->userId() == answer.data->user.userId) {
            auto applying = profile->applyDailyRewardProfile(answer.data->user);
            co_await std::move(applying);
        }
        if (!self || !sameOwner()) {
            co_return;
        }
        update([&](DailyRewardDialogState& state) {
            state.claim = answer.data->claim;
            state.claimedNow = true;
            state.claiming = false;
        });
        // The status read before the claim still offers today's check-in:
        // read it again so that the next check-in time is tomorrow's. The
        // claim stands when this read fails.
        try {
            auto reading = requestStatus();
            DailyRewardStatus status = co_await std::move(reading);
            // A reload in the meantime sets claimedNow to false and brings its own status, which
            // this older read must not overwrite.
            if (self && sameOwner() && self->state().claimedNow) {
                update([&](DailyRewardDialogState& state) { state.status = std::move(status); });
            }
        } catch (...) {
        }
        co_return;
    } catch (...) {
        // Kept for after the block, because co_await is not allowed in a catch handler.
        failure = std::current_exception();
    }
    if (!self || !sameOwner()) {
        co_return;
    }
    try {
        // A failed answer does not prove a failed claim. If the connection broke after the reward
        // was booked, this status says alreadyClaimed with today's claim, and the dialog shows
        // success instead of the error.
        auto reading = requestStatus();
        DailyRewardStatus status = co_await std::move(reading);
        if (!self || !sameOwner()) {
            co_return;
        }
        if (status.alreadyClaimed && status.todayClaim) {
            // The claim's answer brought no usable profile in this case, so the profile is loaded
            // anew before success is shown.
            auto reloading = profile->loadUserProfile();
            co_await std::move(reloading);
            if (!self || !sameOwner()) {
                co_return;
            }
            update([&](DailyRewardDialogState& state) {
                state.claim = status.todayClaim;
                state.status = std::move(status);
                state.claimedNow = true;
                state.claiming = false;
            });
            co_return;
        }
        // Not granted: the fresh status is shown with the error of the claim, and the user can try
        // again if it is still claimable.
        update([&](DailyRewardDialogState& state) {
            state.claim = status.todayClaim;
            state.status = std::move(status);
            state.claiming = false;
            state.error = failure;
        });
    } catch (...) {
        // The outcome stays unknown. The error shown is the claim's, not that of this read, and
        // the earlier status is kept.
        if (self && sameOwner()) {
            update([&](DailyRewardDialogState& state) {
                state.claiming = false;
                state.error = failure;
            });
        }
    }
}

// Sorts an error by rethrowing it, so the pointer must not be null. Server errors are told apart
// by their code text; one without a code, like those thrown in this controller, ends as
// unconfirmed, as does a code not listed here.
DailyRewardErrorKind dailyRewardErrorKind(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ServerException& server) {
        const QString code = server.errorCode().value_or(QString());
        if (code == u"DAILY_REWARD_BALANCE_LIMIT_EXCEEDED") {
            return DailyRewardErrorKind::balanceLimit;
        }
        if (code == u"DAILY_REWARD_DISABLED") {
            return DailyRewardErrorKind::disabled;
        }
        if (code == u"DAILY_REWARD_ALREADY_CLAIMED") {
            return DailyRewardErrorKind::alreadyClaimed;
        }
    } catch (const NetworkException&) {
        return DailyRewardErrorKind::network;
    } catch (...) {
    }
    return DailyRewardErrorKind::unconfirmed;
}

}  // namespace verdane
