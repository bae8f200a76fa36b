#pragma once
// The signed-in state of this installation: one protected session document
// per API base ("verdane.auth.v146." + unpadded base64url of the base) with
// the current multi-device credentials, the record of a refresh in progress
// and the queue of remote logouts. It is the only place tokens are stored.
// Every read-then-change step runs in one serial order; network calls run
// outside it on the store's own client, so the steps after a call re-check
// the context key, the generation or the login attempt number they rely on.
#include "core/auth/single_flight.h"
#include "core/json/json.h"
#include "core/network/interceptors/auth_credentials.h"
#include "core/network/interceptors/auth_session_port.h"
#include "core/platform/api_config.h"
#include "core/storage/atomic_protected_document.h"
#include "core/storage/operation_chain.h"

#include <QObject>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace verdane {

class DiagnosticStore;
class SessionEndpointClient;
class StorageService;

// One login, registration or code login as the store began it.
struct AuthLoginAttempt {
    int number = 0;
    // {installationId, deviceName}: the `session` object of the login request.
    Json session;
    // Set for a repair: the damaged document's version as read.
    std::optional<DocumentVersion> damagedVersion;
};

struct AuthSessionSettings {
    ApiConfig config = ApiConfig::fromEnvironment();
    // Epoch milliseconds; the system clock unless given.
    std::function<qint64()> clock;
    // The pause between the two refresh tries; a timer unless given.
    std::function<QCoro::Task<>(std::chrono::milliseconds)> delay;
    // The store's own client records its requests here.
    std::shared_ptr<DiagnosticStore> diagnostics;
};

class AuthSessionService : public QObject,
                           public AuthSessionPort,
                           public std::enable_shared_from_this<AuthSessionService> {
    Q_OBJECT
public:
    // Asks the user whether damaged sign-in data may be replaced.
    using ConfirmRepair = std::function<QCoro::Task<bool>()>;

    static inline const QString deviceName = QStringLiteral("Verdane windows");
    static inline const QString legacyMarkerKey = QStringLiteral("auth_legacy_migrated_environment");
    static QString documentKey(const QString& apiBaseUrl);

    AuthSessionService(std::shared_ptr<StorageService> storage, AuthSessionSettings settings);
    ~AuthSessionService() override;

    QCoro::Task<> initialize();
    QCoro::Task<std::optional<AuthCredentials>> credentials() override;
    std::optional<AuthCredentials> current() const override;

    QCoro::Task<AuthLoginAttempt> beginLogin(QString deviceName, ConfirmRepair confirmRepair = {});
    QCoro::Task<bool> acceptLogin(Json answer, AuthLoginAttempt attempt);

    // Token refresh.
    bool needsAccessRefresh() const;
    bool hasPendingRefresh() const;
    bool canAutoRecoverRefresh() const;
    std::optional<QString> issueMessage() const;
    QCoro::Task<> refreshIfNeeded() override;
    QCoro::Task<bool> refresh(std::optional<QString> expectedContext = std::nullopt,
                              bool explicitRetry = false) override;

    // Local logout and the logout queue.
    QCoro::Task<> logoutLocally(bool allDevices = false,
                                std::optional<QString> expectedContext = std::nullopt) override;
    QCoro::Task<> endRefusedSession(QString expectedContext, AuthSessionProblem reason) override;
    // Why the last sign-in ended without the user signing out (the service
    // refused it, or refused to renew it); none after a login or a sign-out
    // the user asked for. Set before the change is published.
    const std::optional<AuthSessionProblem>& sessionEndReason() const { return sessionEndReason_; }
    QCoro::Task<> recoverLogouts();
    QList<Json> completedLogouts() const;
    QCoro::Task<> consumeLogoutResult(QString requestId);
    bool hasPendingLogout() const;
    bool hasLogoutWork() const;
    bool loginBlocked() const;
    // Set when a logout of all devices was refused and became a logout of this device.
    std::optional<QString> logoutAllFailure() const;

    int sessionRevision() const { return revision_; }
    // A copy of the document in memory (none before the first load).
    std::optional<Json> document() const { return document_; }
    void dispose();
    bool disposed() const { return disposed_; }

Q_SIGNALS:
    // After every stored change, with the new revision.
    void sessionRevisionChanged(int revision);

private:
    qint64 now() const;
    QCoro::Task<> load();
    QCoro::Task<> loadInOrder();
    QCoro::Task<> createDocument();
    QCoro::Task<> publish(Json next);
    Json copy() const;
    Json validatedCredentials(const Json& answer, const Json& installationId) const;
    QCoro::Task<AuthLoginAttempt> begin(QString deviceName, ConfirmRepair confirmRepair, int number);
    QCoro::Task<bool> acceptInOrder(Json answer, AuthLoginAttempt attempt);

    // Refresh steps.
    struct Prepared;
    QCoro::Task<bool> runRefresh(QString context, bool explicitRetry);
    QCoro::Task<Prepared> prepareRefresh(QString context, bool explicitRetry);
    QCoro::Task<bool> applyRefresh(QString context, Json record, Json data);
    QCoro::Task<bool> recordRefreshFailure(QString context, Json record, QString code, QString message,
                                           std::optional<int> status);
    QCoro::Task<Json> sendRefresh(QString context, Json record, bool& stillCurrent);

    // Logout steps.
    static void enqueueLogout(Json& document, const AuthCredentials& credentials, bool allDevices);
    QCoro::Task<> logoutInOrder(bool allDevices, std::optional<QString> expectedContext,
                                std::optional<AuthSessionProblem> reason);
    QCoro::Task<> runRecoverLogouts();
    QCoro::Task<> recordLogoutAnswer(QString requestId, bool allDevices, Json data);
    QCoro::Task<bool> recordLogoutProblem(QString requestId, bool allDevices, QString code, QString message,
                                          std::optional<int> status);
    QCoro::Task<> consumeInOrder(QString requestId);

    std::shared_ptr<StorageService> storage_;
    AuthSessionSettings settings_;
    AtomicProtectedDocument store_;
    std::unique_ptr<SessionEndpointClient> endpoints_;
    OperationChain chain_;
    std::optional<Json> document_;
    SingleFlight<bool> refreshFlight_;
    SingleFlight<void> logoutFlight_;
    int loginAttempt_ = 0;
    std::optional<QString> repairInstallationId_;
    bool disposed_ = false;
    int revision_ = 0;
    std::optional<AuthSessionProblem> sessionEndReason_;
};

}  // namespace verdane
