#pragma once
// The working part of the push manager: the records, the journal and the
// operations. The manager hands every operation a shared copy of it, so an
// operation that has started finishes after the manager was rebuilt; only the
// publishing of its state stops once the manager is disposed.
#include "core/storage/operation_chain.h"
#include "features/push/application/push_manager.h"

namespace verdane {

struct PushIdentity {
    QString deviceId;
    QString installationSecret;
};

class PushManagerCore {
public:
    PushManagerCore(PushManagerPorts ports, std::function<void(PushState)> publish);

    PushManagerPorts ports;
    OperationChain chain;
    PushState state;
    bool disposed = false;

    QCoro::Task<> synchronize(std::optional<bool> desiredEnabled, bool requestPermission);
    QCoro::Task<> prepareSessionLogout(QString userId, QString authSessionId);
    QCoro::Task<> beforeLogout();
    QCoro::Task<> acknowledge(UserApi api, PushPayload payload, QString event);
    QCoro::Task<> reviewRejectedOperation();

private:
    // Records of the protected store, JSON objects stored as text.
    QCoro::Task<std::optional<Json>> read(QString name);
    QCoro::Task<> write(QString name, Json value);
    QCoro::Task<> remove(QString name);
    QString preferenceName(const QString& userId) const;

    QCoro::Task<std::optional<PushIdentity>> existingIdentity();
    QCoro::Task<> rememberIdentity(PushIdentity identity);
    QCoro::Task<PushIdentity> identity();

    QCoro::Task<> send(UserApi api, QString method, QString path, Json body);
    QCoro::Task<> replay(UserApi api);
    QCoro::Task<std::optional<Json>> currentDevice(UserApi api, QString deviceId);
    QCoro::Task<> unregister(UserApi api);
    QCoro::Task<> drainAcknowledgements(UserApi api);
    QCoro::Task<> reconcileAuthLogouts();
    QCoro::Task<> disableNative();
    QCoro::Task<> runSynchronize(UserApi api, std::optional<QString> sid, std::optional<bool> desiredEnabled,
                                 bool requestPermission, PushState& progress);
    void checkAccount(const UserApi& api, const std::optional<QString>& sid) const;
    bool signedIn() const;
    void publish(PushState next);

    std::function<void(PushState)> publish_;
};

}  // namespace verdane
