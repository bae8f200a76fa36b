/*
 * Ties the life of a draft sync to the drafts object in the container and to the state of the
 * application. A change of the drafts entry leads through follow() to bind(), which takes down the
 * old sync and its interceptor before it sets up new ones. The interceptor watches the answers of
 * the account's own client and tells the sync when the service can be reached again.
 */
#include "features/inspirations/application/inspiration_sync_binding.h"

#include "core/network/api/request_extra.h"
#include "core/network/http/http_client.h"
#include "features/inspirations/application/inspiration_providers.h"
#include "features/inspirations/application/inspiration_sync.h"
#include "features/inspirations/infrastructure/inspiration_drafts.h"
#include "features/inspirations/infrastructure/inspiration_store.h"

#include <QGuiApplication>

namespace verdane {

InspirationSyncWake::InspirationSyncWake(QString userId, std::function<void()> wake)
    : userId_(std::move(userId)), wake_(std::move(wake)) {}

// Passes the response on unchanged. The request must carry the expected user, so answers to
// requests without one, or for another user, wake nothing; a "code" sent as text does not count
// either.
QCoro::Task<Interceptor::ResponseResult> InspirationSyncWake::onResponse(HttpResponse response) {
    const QVariant expected = response.requestOptions.extra.value(requestExtra::expectedUserId);
    const Json& body = response.json();
    if (expected.isValid() && expected.toString() == userId_ && body.is_object() && body.contains("code") &&
        body["code"].is_number() && body["code"] == 200) {
        wake_();
    }
    co_return response;
}

InspirationSyncBinding::InspirationSyncBinding(ProviderContainer& container, QObject* parent,
                                               std::shared_ptr<OneShotTimers> timers)
    : QObject(parent), container_(container), timers_(std::move(timers)) {
    if (qGuiApp) {
        const Qt::ApplicationState state = qGuiApp->applicationState();
        // At construction an inactive application counts as foreground too; later changes go
        // through setLifecycleState(), where just the active state does.
        foreground_ = state == Qt::ApplicationActive || state == Qt::ApplicationInactive;
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                &InspirationSyncBinding::setLifecycleState);
    }
    subscription_ = container_.listen(inspirationDraftsProvider, [this] { follow(); });
    // The subscription reports later changes, so the drafts present now are bound by hand.
    follow();
}

// Binding null disposes the sync and takes the interceptor off the client, which is shared and may
// live longer than this object.
InspirationSyncBinding::~InspirationSyncBinding() { bind(nullptr); }

void InspirationSyncBinding::setLifecycleState(Qt::ApplicationState state) {
    foreground_ = state == Qt::ApplicationActive;
    if (!sync_) {
        return;
    }
    if (foreground_) {
        sync_->resume();
    } else {
        sync_->pause();
    }
}

void InspirationSyncBinding::follow() { bind(container_.read(inspirationDraftsProvider)); }

void InspirationSyncBinding::bind(std::shared_ptr<InspirationDrafts> drafts) {
    // The same drafts object keeps its running sync, along with its failure counts and retry
    // times.
    if (drafts == drafts_) {
        return;
    }
    if (sync_) {
        sync_->dispose();
        sync_.reset();
    }
    // The interceptor must come off the client it was added to, which is why that client is
    // remembered and not read from the container, where a new one may already stand.
    if (wake_ && wakeClient_) {
        wakeClient_->removeInterceptor(wake_);
    }
    wake_.reset();
    wakeClient_.reset();
    drafts_ = std::move(drafts);
    if (!drafts_) {
        return;
    }
    // The drafts and the store are rebuilt together, for the same account and client.
    const std::shared_ptr<InspirationStore> store = container_.read(inspirationStoreProvider);
    sync_ = std::make_unique<InspirationSync>(drafts_, timers_);
    // The client shares ownership of the interceptor, so the callback could run after the sync is
    // gone; the weak pointer turns that call into nothing.
    QPointer<InspirationSync> woken(sync_.get());
    wake_ = std::make_shared<InspirationSyncWake>(store->userId(), [woken] {
        if (woken) {
            woken->connectionAvailable();
        }
    });
    wakeClient_ = store->client();
    wakeClient_->addInterceptor(wake_);
    // In the background the sync is built but left idle until setLifecycleState() resumes it.
    if (foreground_) {
        sync_->resume();
    }
}

}  // namespace verdane
