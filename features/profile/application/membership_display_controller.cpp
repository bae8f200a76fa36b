/*
 * Derives the membership to show from the profile and the clock, and asks for a fresh profile when
 * a paid membership has run out. Profile changes, returns to the foreground and the expiry timer
 * all lead to updateDisplay, which sets the state and then waits for the expiry or schedules
 * refreshExpired. lastExpiredKey_ and refreshInFlight_ together limit those reads. The provider at
 * the end feeds in the current profile and ties the subscription to its own lifetime.
 */
#include "features/profile/application/membership_display_controller.h"

#include "core/utils/one_shot_timers.h"
#include "features/profile/application/profile_controller.h"
#include "features/profile/application/profile_providers.h"

#include <QGuiApplication>
#include <QTimer>

namespace verdane {
namespace {

QCoro::Task<> refreshProfileForMembership(std::shared_ptr<ProfileController> controller) {
    // Adapts the bool result to the plain task that Refresh expects; the parameter keeps the
    // controller alive during the await.
    auto refreshing = controller->refreshFromSignal();
    co_await std::move(refreshing);
}

}  // namespace

MembershipDisplayController::MembershipDisplayController(Refresh refresh, std::function<QDateTime()> clock,
                                                         std::shared_ptr<OneShotTimers> timers)
    : StateNotifier<MembershipStatus>(MembershipStatus::free()),
      refresh_(std::move(refresh)),
      clock_(std::move(clock)),
      timers_(std::move(timers)) {
    // Without a QGuiApplication, there is no state to follow and foreground_ keeps its default of
    // true.
    if (qGuiApp) {
        foreground_ = qGuiApp->applicationState() == Qt::ApplicationActive ||
                      qGuiApp->applicationState() == Qt::ApplicationInactive;
        lifecycle_ = connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                             &MembershipDisplayController::didChangeAppLifecycleState);
    }
}

MembershipDisplayController::~MembershipDisplayController() { disconnect(lifecycle_); }

bool MembershipDisplayController::expiryTimerActive() const { return expiryTimer_ && expiryTimer_->active(); }

void MembershipDisplayController::updateProfile(std::optional<UserProfile> profile) {
    const std::optional<QString> previous = profile_ ? std::optional<QString>(profile_->userId) : std::nullopt;
    const std::optional<QString> next = profile ? std::optional<QString>(profile->userId) : std::nullopt;
    // Another user, or none, forgets the last expired key, so a user who comes back gets a new
    // read.
    if (previous != next) {
        lastExpiredKey_.reset();
    }
    profile_ = std::move(profile);
    updateDisplay();
}

void MembershipDisplayController::didChangeAppLifecycleState(Qt::ApplicationState state) {
    foreground_ = state == Qt::ApplicationActive;
    if (foreground_) {
        updateDisplay(true);
    } else {
        expiryTimer_.reset();
    }
}

void MembershipDisplayController::dispose() {
    expiryTimer_.reset();
    disconnect(lifecycle_);
    StateNotifier<MembershipStatus>::dispose();
}

void MembershipDisplayController::updateDisplay(bool retryExpired) {
    // Dropping the old timer first leaves at most one pending, whichever path led here.
    expiryTimer_.reset();
    if (!mounted()) {
        return;
    }
    const QDateTime now = clock_();
    setState(profile_ ? resolveMembershipDisplayStatus(now, profile_->vipExpireTime, profile_->vipLevel)
                      : MembershipStatus::free());
    // Level 0 or a missing expiry has nothing to wait for; in the background the display is
    // updated but no timer or read is started.
    if (!foreground_ || !profile_ || profile_->vipLevel.value_or(0) <= 0 || !profile_->vipExpireTime) {
        return;
    }
    const QDateTime expiry = *profile_->vipExpireTime;
    if (now < expiry) {
        // With 500 ms left the timer runs 500 ms and calls back here. At the exact expiry, now <
        // expiry is false, so the read below is due; a timer that fires early just starts another
        // for the rest.
        expiryTimer_ = timers_->start(std::chrono::milliseconds(now.msecsTo(expiry)), [this] { updateDisplay(); });
        return;
    }
    // UTC makes the same instant give the same key, whatever time zone the profile's value
    // carries.
    const QString key = profile_->userId + u':' + QString::number(*profile_->vipLevel) + u':' +
                        expiry.toUTC().toString(Qt::ISODateWithMs);
    // If the service still reports the expired membership, its profile comes back with the same
    // key and stops here instead of causing reads without end. A return to the foreground passes
    // retryExpired and skips the key test, but not the one for a running read.
    if (refreshInFlight_ || (!retryExpired && lastExpiredKey_ == key)) {
        return;
    }
    lastExpiredKey_ = key;
    refreshInFlight_ = true;
    // Deferred to the event loop, so the read doesn't start inside the caller's update. With this
    // as context, Qt drops the call if the object is destroyed first.
    QTimer::singleShot(0, this, [this, userId = profile_->userId] { tasks_.start(refreshExpired(userId)); });
}

QCoro::Task<> MembershipDisplayController::refreshExpired(QString userId) {
    const auto self = guardOf(this);
    // The user may have changed between scheduling and running; the read is then skipped, but the
    // flag is still cleared below.
    if (mounted() && profile_ && profile_->userId == userId) {
        const Refresh refresh = refresh_;
        try {
            auto refreshing = refresh();
            co_await std::move(refreshing);
        } catch (...) {
        }
    }
    // Reached after a failure too; a flag left set would block later reads.
    if (self) {
        self->refreshInFlight_ = false;
    }
}

const Provider<MembershipDisplayController> membershipDisplayProvider{
    "membershipDisplayProvider",
    [](Ref& ref) {
        ProviderContainer& container = ref.container();
        const std::weak_ptr<const bool> containerAlive = container.liveness().token();
        auto controller = std::make_shared<MembershipDisplayController>(
            [&container, containerAlive]() -> QCoro::Task<> {
                if (containerAlive.expired()) {
                    // A finished empty task gives the caller something to await when the container
                    // is gone.
                    return []() -> QCoro::Task<> { co_return; }();
                }
                return refreshProfileForMembership(container.read(profileControllerProvider));
            },
            *ref.read(profileClockProvider), ref.read(profileTimersProvider));
        controller->updateProfile(*container.read(currentUserProfileProvider));
        auto following = std::make_shared<ProviderSubscription>(
            ref.listen(currentUserProfileProvider, [weak = std::weak_ptr(controller), &container] {
                if (const auto alive = weak.lock()) {
                    alive->updateProfile(*container.read(currentUserProfileProvider));
                }
            }));
        ref.onDispose([following] { following->close(); });
        return controller;
    },
    Lifetime::autoDispose};

}  // namespace verdane
