#pragma once
// Keeps one InspirationSync bound to the signed-in account: resumed while the
// app is in the foreground, paused otherwise, rebuilt for every account, and
// woken by any successful answer to a request of that account.
#include "core/di/provider.h"
#include "core/network/api/interceptor.h"
#include "core/utils/one_shot_timers.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace verdane {

class HttpClient;
class InspirationDrafts;
class InspirationSync;

// Calls `wake` for a response to a request of `userId` whose JSON "code" is 200.
class InspirationSyncWake : public Interceptor {
public:
    InspirationSyncWake(QString userId, std::function<void()> wake);
    QCoro::Task<ResponseResult> onResponse(HttpResponse response) override;

private:
    QString userId_;
    std::function<void()> wake_;
};

class InspirationSyncBinding : public QObject {
    Q_OBJECT
public:
    InspirationSyncBinding(ProviderContainer& container, QObject* parent = nullptr,
                           std::shared_ptr<OneShotTimers> timers = systemOneShotTimers());
    ~InspirationSyncBinding() override;

    void setLifecycleState(Qt::ApplicationState state);
    InspirationSync* sync() const { return sync_.get(); }

private:
    void follow();
    void bind(std::shared_ptr<InspirationDrafts> drafts);

    ProviderContainer& container_;
    std::shared_ptr<OneShotTimers> timers_;
    bool foreground_ = true;
    std::shared_ptr<InspirationDrafts> drafts_;
    std::unique_ptr<InspirationSync> sync_;
    std::shared_ptr<InspirationSyncWake> wake_;
    std::shared_ptr<HttpClient> wakeClient_;
    ProviderSubscription subscription_;
};

}  // namespace verdane
