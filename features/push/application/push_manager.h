#pragma once
// Keeps this installation registered (or not) as a push device of the
// signed-in account. Every device request is journaled in the protected store
// ("pending") before it is sent and replayed with the same requestId until
// the service has answered it; acknowledgements are queued (at most 200) and
// posted in order. Operations run one at a time in call order. Secrets and
// tokens stay in the protected store: nothing of them reaches the state.
#include "core/di/state_notifier.h"
#include "core/json/json.h"
#include "core/network/api/user_api.h"
#include "features/push/domain/native_token.h"
#include "features/push/domain/push_payload.h"
#include "features/push/domain/push_state.h"

#include <QCoroTask>
#include <QList>

#include <functional>
#include <memory>
#include <optional>

namespace verdane {

class ProtectedKeyValueStore;
class PushNativeService;
class StorageService;

struct PushManagerPorts {
    std::shared_ptr<ProtectedKeyValueStore> records;
    // The key-value store: only the installation marker lives here.
    std::shared_ptr<StorageService> preferences;
    std::shared_ptr<PushNativeService> native;
    // The API base URL at construction.
    QString environment;
    // "guest" when nobody is signed in.
    std::function<QString()> currentUserId;
    std::function<UserApi(QString userId)> api;
    std::function<std::optional<QString>()> currentSessionId;
    std::function<bool()> hasPendingLogout;
    // Recovers the queued logouts first, then lists the answered ones.
    std::function<QCoro::Task<QList<Json>>()> completedLogouts;
    std::function<QCoro::Task<>(QString requestId)> consumeLogoutResult;
    QString windowsChannelDomain = kDefaultWindowsChannelDomain;
};

class PushManagerCore;

class PushManager : public StateNotifier<PushState> {
public:
    explicit PushManager(PushManagerPorts ports);
    ~PushManager() override;

    // Never fails: its failures end in the state's message.
    QCoro::Task<> synchronize(std::optional<bool> desiredEnabled = std::nullopt, bool requestPermission = false);
    QCoro::Task<> prepareSessionLogout(QString userId, QString authSessionId);
    QCoro::Task<> beforeLogout();
    // `event` is "RECEIVED" or "OPENED"; failures of the posting reach the caller.
    QCoro::Task<> acknowledge(PushPayload payload, QString event);
    QCoro::Task<> reviewRejectedOperation();
    // Opens the system's notification settings; the reason they could not
    // open (no push channel here), else nothing. Other failures reach the caller.
    QCoro::Task<std::optional<QString>> openSystemSettings();

    void dispose() override;

    // "verdane.push." + unpadded base64url of the API base.
    static QString recordPrefix(const QString& environment);
    static QString markerKey(const QString& environment);

private:
    std::shared_ptr<PushManagerCore> core_;
};

}  // namespace verdane
