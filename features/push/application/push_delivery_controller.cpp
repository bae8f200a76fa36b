/*
 * Receives push events from the native service, both as they happen and in batches fetched by
 * refresh(), and puts them through one queue. enqueue() gives each event a turn and handle() then
 * acknowledges it, looks the notification up and, if it was opened, navigates. The signed-in user
 * decides much of the flow: a guest's opened push is held as a pending inbox visit until a refresh
 * finds a user. Since the controller or the user can be gone after an await, the coroutines check
 * a guard, and handle() also compares the user id.
 */
#include "features/push/application/push_delivery_controller.h"

#include "core/auth/auth_session_providers.h"
#include "core/auth/auth_session_service.h"
#include "core/di/guard.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/application/auth_providers.h"
#include "features/push/application/push_manager.h"
#include "features/push/application/push_notification_reads.h"
#include "features/push/application/push_providers.h"
#include "features/push/domain/push_native_service.h"
#include "features/push/domain/push_payload.h"

#include <QDateTime>

namespace verdane {
namespace {

// Once a key has been dropped, opening that same delivery again would navigate again.
constexpr int kOpenedKeyLimit = 128;

QString pushEventField(const Json& event, const char* key) {
    return event.is_object() && event.contains(key) && event[key].is_string()
               ? json::toQt(event[key].get<std::string>())
               : QString();
}

// Takes the task by value, so it lives in this coroutine's frame. Callers may drop the returned
// task without awaiting it: QCoro tasks start at once and run on when their handle is destroyed.
QCoro::Task<> pushIgnoringFailure(QCoro::Task<> work) {
    try {
        co_await std::move(work);
    } catch (...) {
    }
}

}  // namespace

PushDeliveryController::PushDeliveryController(ProviderContainer& container, PushNavigation navigation,
                                               std::shared_ptr<OneShotTimers> timers, std::function<qint64()> clock)
    : StateNotifier(PushDeliveryState{}),
      container_(container),
      navigation_(std::move(navigation)),
      timers_(std::move(timers)),
      clock_(clock ? std::move(clock) : [] { return QDateTime::currentMSecsSinceEpoch(); }),
      native_(container.read(pushNativeServiceProvider)),
      periodic_(timers_, std::chrono::seconds(30), [this] {
          // A tick does nothing in the background or without logout work, so the timer can run for
          // the controller's whole life.
          if (state().foreground && container_.read(authSessionServiceProvider)->hasLogoutWork()) {
              auto refreshing = refresh();
              Q_UNUSED(refreshing);
          }
      }) {
    // The callback is held by the native service, which is shared and may outlive the controller;
    // the guard turns a late event into a no-op.
    native_->setOnEvent([self = guardOf(this)](Json event) {
        if (self) {
            self->enqueue(std::move(event));
        }
    });
    lastUser_ = *container_.read(currentUserIdProvider);
    userSubscription_ = container_.listen(currentUserIdProvider, [this] { userChanged(); });
    // A zero delay puts the first refresh after the constructor, when control is back in the event
    // loop.
    firstFrame_ = timers_->start(std::chrono::milliseconds(0), [this] {
        auto refreshing = refresh();
        Q_UNUSED(refreshing);
    });
    periodic_.start();
}

PushDeliveryController::~PushDeliveryController() {
    periodic_.stop();
    native_->setOnEvent({});
}

void PushDeliveryController::setForeground(bool foreground) {
    update([foreground](PushDeliveryState& s) { s.foreground = foreground; });
    if (foreground) {
        auto refreshing = refresh();
        Q_UNUSED(refreshing);
    }
}

void PushDeliveryController::userChanged() {
    const QString user = *container_.read(currentUserIdProvider);
    // A notification with an unchanged id must not clear the opened keys, or a repeated push would
    // navigate twice.
    if (user == lastUser_) {
        return;
    }
    lastUser_ = user;
    update([](PushDeliveryState& s) { s.openedKeys.clear(); });
    auto refreshing = refresh();
    Q_UNUSED(refreshing);
}

QCoro::Task<> PushDeliveryController::refresh() {
    // A call during a running refresh returns at once and is not made up for later.
    if (refreshing_) {
        co_return;
    }
    refreshing_ = true;
    const auto self = guardOf(this);
    const std::shared_ptr<AuthController> auth = container_.read(authControllerProvider);
    // The user id is only meaningful once the stored session has been restored, so this comes
    // before registering and before events are handled.
    auto restoring = auth->restored();
    co_await std::move(restoring);
    if (!self) {
        co_return;
    }
    // Started but not awaited, so slow registration does not hold back the events waiting on the
    // native side.
    auto synchronizing = pushIgnoringFailure(container_.read(pushManagerProvider)->synchronize());
    Q_UNUSED(synchronizing);
    const std::shared_ptr<PushNativeService> native = native_;
    std::vector<Json> events;
    try {
        auto taking = native->takeEvents();
        // If taking the events fails, the list stays empty and the refresh goes on to the pending
        // inbox.
        events = co_await std::move(taking);
    } catch (...) {
    }
    if (!self) {
        co_return;
    }
    for (Json& event : events) {
        enqueue(std::move(event));
    }
    if (inboxPending_ && *container_.read(currentUserIdProvider) != QLatin1String("guest")) {
        // Cleared before the call, because inbox() sets it again if the user turns out to be a
        // guest.
        inboxPending_ = false;
        inbox();
    }
    refreshing_ = false;
}

void PushDeliveryController::enqueue(Json event) {
    // The lambda captures nothing and takes its data as parameters: those are kept in the
    // coroutine frame, whereas captures would vanish with the temporary lambda at the end of this
    // statement. The turn is joined during the call, so events run in the order they were queued.
    auto handling = [](PushDeliveryController* owner, OperationChain::Turn turn, Json queued) -> QCoro::Task<> {
        const auto self = guardOf(owner);
        auto myTurn = turn.ready();
        co_await std::move(myTurn);
        if (!self) {
            co_return;
        }
        try {
            auto running = self->handle(std::move(queued));
            // A failed event is swallowed here, and the turn ends with the coroutine like that of
            // a successful one.
            co_await std::move(running);
        } catch (...) {
        }
    }(this, events_.join(), std::move(event));
    Q_UNUSED(handling);
}

QCoro::Task<> PushDeliveryController::idle() {
    // Waits by taking a turn of its own behind the events already queued; later events line up
    // after it.
    OperationChain::Turn turn = events_.join();
    auto myTurn = turn.ready();
    co_await std::move(myTurn);
}

void PushDeliveryController::inbox() {
    if (*container_.read(currentUserIdProvider) == QLatin1String("guest")) {
        inboxPending_ = true;
        return;
    }
    navigation_.inbox();
}

void PushDeliveryController::remember(const QString& key) {
    update([&key](PushDeliveryState& s) {
        s.openedKeys.push_back(key);
        while (s.openedKeys.size() > kOpenedKeyLimit) {
            s.openedKeys.removeFirst();
        }
    });
}

QCoro::Task<> PushDeliveryController::handle(Json event) {
    const auto self = guardOf(this);
    const QString kind = pushEventField(event, "event");
    if (kind == QLatin1String("TOKEN_CHANGED")) {
        // Not awaited, so the event queue moves on while the token is being registered.
        auto synchronizing = pushIgnoringFailure(container_.read(pushManagerProvider)->synchronize());
        Q_UNUSED(synchronizing);
        co_return;
    }
    if (kind != QLatin1String("OPENED") && kind != QLatin1String("RECEIVED")) {
        co_return;
    }
    const bool opened = kind == QLatin1String("OPENED");
    const std::optional<PushPayload> payload =
        PushPayload::parse(event.contains("payload") ? event["payload"] : Json(), clock_());
    const QString uid = *container_.read(currentUserIdProvider);
    // Without a user or a readable payload there is nothing to acknowledge. An opened push still
    // leads to the inbox; a received one is dropped.
    if (uid == QLatin1String("guest") || !payload) {
        if (opened) {
            inbox();
        }
        co_return;
    }
    ProviderContainer* container = &container_;
    const std::shared_ptr<PushNotificationReads> reads = container_.read(pushNotificationReadsProvider);
    const std::shared_ptr<PushManager> manager = container_.read(pushManagerProvider);
    auto acknowledging = pushIgnoringFailure(manager->acknowledge(*payload, opened ? QStringLiteral("OPENED")
                                                                                   : QStringLiteral("RECEIVED")));
    // The lookup waits for the acknowledgement to finish, but goes ahead even if that failed.
    co_await std::move(acknowledging);
    // Must be asked after each await. The guard is tested first, and the id comparison stops a
    // push for user A from navigating after a switch to user B.
    const auto stillHere = [&self, container, &uid] {
        return self && *container->read(currentUserIdProvider) == uid;
    };
    if (!stillHere()) {
        co_return;
    }
    bool fallBack = false;
    try {
        auto reading = reads->notification(uid, payload->notificationId);
        const Json notification = co_await std::move(reading);
        if (!stillHere()) {
            co_return;
        }
        // The target in the payload is followed only if the stored notification names the same
        // type and id. On a mismatch an opened push goes to the inbox.
        const bool matches = pushEventField(notification, "targetType") == payload->targetType &&
                             pushEventField(notification, "targetId") == payload->targetId;
        if (!matches) {
            if (opened) {
                inbox();
            }
            co_return;
        }
        // A local copy keeps the callbacks alive even if one of them leads to the controller being
        // destroyed.
        const PushNavigation navigation = navigation_;
        navigation.unreadChanged();
        if (!opened) {
            co_return;
        }
        // User "u1" and delivery "d7" give "u1:d7". A second opening is still acknowledged and
        // updates the unread count, but stops here.
        const QString key = uid + QLatin1Char(':') + payload->deliveryId;
        if (state().openedKeys.contains(key)) {
            co_return;
        }
        // Recorded before marking as read, so the delivery counts as opened even if that request
        // fails; the navigation below goes ahead in that case too.
        remember(key);
        try {
            auto marking = reads->markRead(uid, payload->notificationId);
            co_await std::move(marking);
        } catch (...) {
        }
        if (!stillHere()) {
            co_return;
        }
        navigation.unreadChanged();
        navigation.target(payload->targetType, payload->targetId);
    } catch (...) {
        // Catches a failed lookup as well as an exception from a navigation callback. Marking as
        // read has its own handler and does not end up here.
        fallBack = true;
    }
    if (fallBack && opened && stillHere()) {
        inbox();
    }
}

}  // namespace verdane
