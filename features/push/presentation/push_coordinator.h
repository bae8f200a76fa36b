#pragma once
// An invisible view around the routed pages that keeps the push registration
// fresh (after the first frame, on every resume, on every change of user and
// every 30 s while in the foreground with logout work pending), handles the
// native side's push events one at a time, acknowledges each delivery and,
// for an opened push, shows the notification's target once. It never shows
// an error: a failed lookup for an opened push opens the inbox.
#include "core/di/provider.h"
#include "core/json/json.h"
#include "core/storage/operation_chain.h"
#include "core/utils/one_shot_timers.h"

#include <QCoroTask>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

namespace verdane {

class PushNativeService;

class PushCoordinator : public QWidget {
    Q_OBJECT
public:
    PushCoordinator(ProviderContainer& container, QWidget* child, QWidget* parent = nullptr,
                    std::shared_ptr<OneShotTimers> timers = systemOneShotTimers(),
                    std::function<qint64()> clock = {});
    ~PushCoordinator() override;

    void setLifecycleState(Qt::ApplicationState state);
    // The keys user id + ":" + deliveryId of the deliveries opened so far, oldest first.
    const QStringList& openedKeys() const { return openedKeys_; }
    // Completes when every event queued so far has been handled.
    QCoro::Task<> idle();

private:
    void enqueue(Json event);
    QCoro::Task<> refresh();
    QCoro::Task<> handle(Json event);
    void inbox();
    void userChanged();

    ProviderContainer& container_;
    std::shared_ptr<OneShotTimers> timers_;
    std::function<qint64()> clock_;
    std::shared_ptr<PushNativeService> native_;
    RepeatingTimer periodic_;
    std::unique_ptr<PendingTimer> firstFrame_;
    ProviderSubscription userSubscription_;
    QString lastUser_;
    bool foreground_ = true;
    bool inboxPending_ = false;
    bool refreshing_ = false;
    QStringList openedKeys_;
    OperationChain events_;
};

}  // namespace verdane
