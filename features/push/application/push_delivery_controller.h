#pragma once
// Keeps the push registration fresh (after the first frame, on every return
// to the foreground, on every change of user and every 30 s while in the
// foreground with logout work pending), handles the native side's push
// events one at a time, acknowledges each delivery and, for an opened push,
// leads to the notification's target once. It never reports an error: a
// failed lookup for an opened push leads to the inbox.
#include "core/di/provider.h"
#include "core/di/state_notifier.h"
#include "core/json/json.h"
#include "core/storage/operation_chain.h"
#include "core/utils/one_shot_timers.h"

#include <QCoroTask>
#include <QStringList>

#include <functional>
#include <memory>

namespace verdane {

class PushNativeService;

// Where an opened push leads; the pages belong to the view that owns the controller.
struct PushNavigation {
    std::function<void(QString targetType, QString targetId)> target;
    std::function<void()> inbox;
    // Makes the inbox's unread count be read again.
    std::function<void()> unreadChanged;
};

struct PushDeliveryState {
    // The keys user id + ":" + deliveryId of the deliveries opened so far, oldest first.
    QStringList openedKeys;
    bool foreground = true;
};

class PushDeliveryController : public StateNotifier<PushDeliveryState> {
public:
    PushDeliveryController(ProviderContainer& container, PushNavigation navigation,
                           std::shared_ptr<OneShotTimers> timers = systemOneShotTimers(),
                           std::function<qint64()> clock = {});
    ~PushDeliveryController() override;

    // Returning to the foreground refreshes the registration.
    void setForeground(bool foreground);
    // Completes when every event queued so far has been handled.
    QCoro::Task<> idle();

private:
    void enqueue(Json event);
    QCoro::Task<> refresh();
    QCoro::Task<> handle(Json event);
    void inbox();
    void userChanged();
    // Adds an opened delivery's key, keeping the newest 128.
    void remember(const QString& key);

    ProviderContainer& container_;
    PushNavigation navigation_;
    std::shared_ptr<OneShotTimers> timers_;
    std::function<qint64()> clock_;
    std::shared_ptr<PushNativeService> native_;
    RepeatingTimer periodic_;
    std::unique_ptr<PendingTimer> firstFrame_;
    ProviderSubscription userSubscription_;
    QString lastUser_;
    bool inboxPending_ = false;
    bool refreshing_ = false;
    OperationChain events_;
};

}  // namespace verdane
