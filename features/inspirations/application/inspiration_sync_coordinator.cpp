/*
 * A widget that wraps the given child and runs a draft sync for as long as it exists. It follows
 * the repository entry of the container: each new repository replaces the sync and the response
 * interceptor, and a null one leaves both absent. Application state changes resume or pause the
 * sync, while successful answers for the same user reach it through the interceptor.
 */
#include "features/inspirations/application/inspiration_sync_coordinator.h"

#include "core/network/api/request_extra.h"
#include "core/network/api/user_api.h"
#include "core/network/http/http_client.h"
#include "features/inspirations/application/inspiration_providers.h"
#include "features/inspirations/application/inspiration_sync.h"
#include "features/inspirations/infrastructure/inspiration_repository.h"

#include <QGuiApplication>
#include <QVBoxLayout>

namespace verdane {

InspirationSyncWake::InspirationSyncWake(QString userId, std::function<void()> wake)
    : userId_(std::move(userId)), wake_(std::move(wake)) {}

// Hands back the response as it came. The body is tested step by step, first for an object, then
// for the key, then for a number, so an answer of another shape is ignored instead of raising an
// error.
QCoro::Task<Interceptor::ResponseResult> InspirationSyncWake::onResponse(HttpResponse response) {
    const QVariant expected = response.requestOptions.extra.value(requestExtra::expectedUserId);
    const Json& body = response.json();
    if (expected.isValid() && expected.toString() == userId_ && body.is_object() && body.contains("code") &&
        body["code"].is_number() && body["code"] == 200) {
        wake_();
    }
    co_return response;
}

InspirationSyncCoordinator::InspirationSyncCoordinator(ProviderContainer& container, QWidget* child, QWidget* parent,
                                                       std::shared_ptr<OneShotTimers> timers)
    : QWidget(parent), container_(container), timers_(std::move(timers)) {
    setObjectName(QStringLiteral("inspiration-sync-coordinator"));
    auto* layout = new QVBoxLayout(this);
    // Without margins the child fills the whole area, so the wrapper does not show in the layout.
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        layout->addWidget(child);
    }
    // Without a GUI application there is no state to follow, and the flag keeps its initial value.
    if (qGuiApp) {
        const Qt::ApplicationState state = qGuiApp->applicationState();
        foreground_ = state == Qt::ApplicationActive || state == Qt::ApplicationInactive;
        connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
                &InspirationSyncCoordinator::setLifecycleState);
    }
    subscription_ = container_.listen(inspirationRepositoryProvider, [this] { follow(); });
    // Listening covers changes from here on; this call picks up the repository that already
    // exists.
    follow();
}

// Runs the teardown half of bind(): the sync is disposed and the interceptor leaves the client.
InspirationSyncCoordinator::~InspirationSyncCoordinator() { bind(nullptr); }

void InspirationSyncCoordinator::setLifecycleState(Qt::ApplicationState state) {
    // The flag is stored even when no sync exists, because bind() reads it to decide whether a
    // later sync starts at once.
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

void InspirationSyncCoordinator::follow() { bind(container_.read(inspirationRepositoryProvider)); }

void InspirationSyncCoordinator::bind(std::shared_ptr<InspirationRepository> repository) {
    // Without this test a notification for an unchanged repository would throw away the running
    // sync and its waits.
    if (repository == repository_) {
        return;
    }
    // Disposing first cancels a delivery of the old account before anything is set up for the next
    // one.
    if (sync_) {
        sync_->dispose();
        sync_.reset();
    }
    if (wake_ && wakeClient_) {
        wakeClient_->removeInterceptor(wake_);
    }
    wake_.reset();
    wakeClient_.reset();
    repository_ = std::move(repository);
    if (!repository_) {
        return;
    }
    sync_ = std::make_unique<InspirationSync>(repository_, timers_);
    // Held weakly, because the client also owns the interceptor and may call it when the sync no
    // longer exists.
    QPointer<InspirationSync> woken(sync_.get());
    wake_ = std::make_shared<InspirationSyncWake>(repository_->api()->userId(), [woken] {
        if (woken) {
            woken->connectionAvailable();
        }
    });
    // Kept in a member so that the next bind() can remove the interceptor from this same client,
    // even if the new repository uses another one.
    wakeClient_ = repository_->api()->client();
    wakeClient_->addInterceptor(wake_);
    if (foreground_) {
        sync_->resume();
    }
}

}  // namespace verdane
