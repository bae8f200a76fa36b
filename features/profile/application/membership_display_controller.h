#pragma once
// Keeps the shown membership right over time: an expired membership shows as
// level 0 from its expiry on, and the profile is read again once per expired
// membership (user:level:expiry), and once more each time the app returns to
// the foreground while the service still reports it. A one-shot timer waits
// for the expiry only while the app is in the foreground.
#include "core/di/provider.h"
#include "core/di/state_notifier.h"
#include "core/platform/owned_tasks.h"
#include "features/profile/domain/entities/user_profile.h"
#include "features/profile/domain/membership_status.h"

#include <QCoroTask>
#include <QDateTime>

#include <functional>
#include <memory>
#include <optional>

namespace verdane {

class OneShotTimers;
class PendingTimer;

class MembershipDisplayController : public StateNotifier<MembershipStatus> {
    Q_OBJECT
public:
    using Refresh = std::function<QCoro::Task<>()>;
    // Follows the application's state from now on.
    MembershipDisplayController(Refresh refresh, std::function<QDateTime()> clock,
                                std::shared_ptr<OneShotTimers> timers);
    ~MembershipDisplayController() override;

    void updateProfile(std::optional<UserProfile> profile);
    void didChangeAppLifecycleState(Qt::ApplicationState state);
    void dispose() override;

    bool expiryTimerActive() const;
    // A profile read for an expired membership runs.
    bool refreshing() const { return refreshInFlight_; }

private:
    void updateDisplay(bool retryExpired = false);
    QCoro::Task<> refreshExpired(QString userId);

    Refresh refresh_;
    std::function<QDateTime()> clock_;
    std::shared_ptr<OneShotTimers> timers_;
    std::optional<UserProfile> profile_;
    std::unique_ptr<PendingTimer> expiryTimer_;
    std::optional<QString> lastExpiredKey_;
    bool foreground_ = true;
    bool refreshInFlight_ = false;
    QMetaObject::Connection lifecycle_;
    OwnedTasks tasks_;
};

// Lives while a view shows it; follows `currentUserProfileProvider`.
extern const Provider<MembershipDisplayController> membershipDisplayProvider;

}  // namespace verdane
