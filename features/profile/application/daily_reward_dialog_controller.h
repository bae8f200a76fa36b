#pragma once
// What the daily check-in dialog shows and does: the status read (checked for
// a consistent eligibility), the claim (sent once; its answer must be for the
// dialog's owner), and after a failed claim a second status read, so that a
// claim that took effect although its answer was lost ends as a success. The
// owner is the user signed in when the dialog opened; results for anyone
// else change nothing.
#include "core/di/provider.h"
#include "core/di/state_notifier.h"
#include "core/platform/owned_tasks.h"
#include "features/profile/domain/entities/daily_reward_entities.h"

#include <QCoroTask>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace verdane {

class OneShotTimers;
class PendingTimer;
class UserApiService;

struct DailyRewardDialogState {
    std::optional<DailyRewardStatus> status;
    // The claim shown: the one made now, or today's earlier one.
    std::optional<DailyRewardClaim> claim;
    std::exception_ptr error;
    bool loading = true;
    bool claiming = false;
    bool claimedNow = false;
    // The owner signed out or was replaced: the dialog closes.
    bool ownerGone = false;
};

class DailyRewardDialogController : public StateNotifier<DailyRewardDialogState> {
    Q_OBJECT
public:
    // Reads the owner and the service of the container now.
    explicit DailyRewardDialogController(ProviderContainer& container);
    ~DailyRewardDialogController() override;

    QCoro::Task<> loadStatus();
    QCoro::Task<> claim();
    // The refresh timer and a return to the foreground: a load once nothing runs.
    void refreshWhenIdle();
    void dispose() override;

    bool refreshTimerActive() const;

private:
    QCoro::Task<DailyRewardStatus> requestStatus();
    bool sameOwner() const;
    void ownerChanged();

    ProviderContainer& container_;
    std::weak_ptr<const bool> containerAlive_;
    std::optional<QString> owner_;
    std::shared_ptr<UserApiService> api_;
    std::shared_ptr<OneShotTimers> timers_;
    std::function<QDateTime()> clock_;
    std::unique_ptr<PendingTimer> refreshTimer_;
    ProviderSubscription user_;
    OwnedTasks tasks_;
};

// The dialog's text of an error (English / Simplified / Traditional by the caller's choice).
enum class DailyRewardErrorKind { balanceLimit, disabled, alreadyClaimed, network, unconfirmed };
DailyRewardErrorKind dailyRewardErrorKind(const std::exception_ptr& error);

}  // namespace verdane
