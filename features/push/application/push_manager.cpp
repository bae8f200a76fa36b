/*
 * Offers the push operations to the app and passes them to a shared core that does the work. Most
 * methods wrap one core call in runPushOperation(), which makes it wait for its turn in the core's
 * chain. Opening the system settings goes straight to the native service instead. The core reports
 * new states through a guarded callback, because a running operation can keep it alive longer than
 * the manager.
 */
#include "features/push/application/push_manager.h"

#include "core/auth/auth_session_validation.h"
#include "features/push/application/push_manager_core.h"
#include "features/push/domain/push_native_service.h"

namespace verdane {
namespace {

// Runs one operation of the manager in its turn; the core stays alive until it ends.
QCoro::Task<> runPushOperation(std::shared_ptr<PushManagerCore> core,
                               std::function<QCoro::Task<>(PushManagerCore&)> operation) {
    // Joining happens before the first await, and a QCoro task starts when called, so turns follow
    // the order of the calls. The turn is held until the operation has ended.
    OperationChain::Turn turn = core->chain.join();
    auto myTurn = turn.ready();
    co_await std::move(myTurn);
    // The function object is a by-value parameter, so its captures last as long as the operation
    // that may still use them.
    auto running = operation(*core);
    co_await std::move(running);
}

}  // namespace

PushManager::PushManager(PushManagerPorts ports) : StateNotifier<PushState>(PushState{}) {
    core_ = std::make_shared<PushManagerCore>(std::move(ports), [self = guardOf(this)](PushState next) {
        // States reported after the manager is gone are dropped.
        if (self) {
            self->setState(std::move(next));
        }
    });
}

PushManager::~PushManager() = default;

QString PushManager::recordPrefix(const QString& environment) {
    // The encoded environment is part of the key, so each API base has its own records.
    return QStringLiteral("verdane.push.") + auth_session::unpaddedBase64Url(environment);
}

QString PushManager::markerKey(const QString& environment) {
    return QStringLiteral("push_installation_marker.") + auth_session::unpaddedBase64Url(environment);
}

QCoro::Task<> PushManager::synchronize(std::optional<bool> desiredEnabled, bool requestPermission) {
    auto running = runPushOperation(core_, [desiredEnabled, requestPermission](PushManagerCore& core) {
        return core.synchronize(desiredEnabled, requestPermission);
    });
    co_await std::move(running);
}

QCoro::Task<> PushManager::prepareSessionLogout(QString userId, QString authSessionId) {
    auto running = runPushOperation(core_, [userId, authSessionId](PushManagerCore& core) {
        return core.prepareSessionLogout(userId, authSessionId);
    });
    co_await std::move(running);
}

QCoro::Task<> PushManager::beforeLogout() {
    auto running = runPushOperation(core_, [](PushManagerCore& core) { return core.beforeLogout(); });
    co_await std::move(running);
}

QCoro::Task<> PushManager::acknowledge(PushPayload payload, QString event) {
    // The account is bound when the call is made.
    const UserApi api = core_->ports.api(core_->ports.currentUserId());
    // The lambda holds copies of the client, payload and event, since the operation may have to
    // wait behind others.
    auto running = runPushOperation(core_, [api, payload, event](PushManagerCore& core) {
        return core.acknowledge(api, payload, event);
    });
    co_await std::move(running);
}

QCoro::Task<> PushManager::reviewRejectedOperation() {
    auto running = runPushOperation(core_, [](PushManagerCore& core) { return core.reviewRejectedOperation(); });
    co_await std::move(running);
}

QCoro::Task<std::optional<QString>> PushManager::openSystemSettings() {
    const std::shared_ptr<PushNativeService> native = core_->ports.native;
    auto opening = native->openSettings();
    const Json answer = co_await std::move(opening);
    // A missing "configured" counts as true. So {"configured": false, "reason": "x"} returns "x",
    // while an answer without a text reason returns nothing.
    if (answer.value("configured", true) == false && answer.contains("reason") && answer["reason"].is_string()) {
        co_return json::toQt(answer["reason"].get<std::string>());
    }
    co_return std::nullopt;
}

void PushManager::dispose() {
    // The core is told first, as an operation may still be under way when the manager is disposed.
    core_->disposed = true;
    StateNotifier<PushState>::dispose();
}

}  // namespace verdane
