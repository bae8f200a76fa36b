/*
 * Keeps the sign-in state in one JSON document that is read on first use and afterwards held in
 * memory. A change waits for its turn in chain_, edits a copy and hands it to publish, which
 * stores it and signals a new revision. Signing in takes two calls: beginLogin numbers the attempt
 * and gives the session data for the request, and acceptLogin stores the answer if loginAttempt_
 * still has that number. A damaged document is replaced only through this same path, after the
 * user has agreed.
 */
#include "core/auth/auth_session_service.h"

#include "core/auth/auth_session_validation.h"
#include "core/auth/session_endpoint_client.h"
#include "core/error/data_format_exception.h"
#include "core/network/interceptors/auth_session_problem.h"
#include "core/storage/storage_service.h"

#include <QDateTime>
#include <QTimer>

#include <QCoroTimer>

namespace verdane {
namespace {

using auth_session::newId;
using auth_session::textField;

QCoro::Task<> timerDelay(std::chrono::milliseconds pause) {
    auto sleeping = QCoro::sleepFor(pause);
    co_await std::move(sleeping);
}

// Only a block with one of these two codes and no stored status is lifted at start; a block set by
// recordRefreshFailure carries a status and stays.
bool isUnblockedAtStart(const Json& refresh) {
    if (!refresh.is_object() || refresh.contains("blockedStatus")) {
        return false;
    }
    const QString code = textField(refresh, "blockedCode");
    return code == QLatin1String("AUTH_REQUEST_FAILED") || code == QLatin1String("AUTH_NETWORK_UNCERTAIN");
}

// A `current` whose session names another installation than the document's
// was not written by this installation; it is never used.
bool holdsForeignSession(const Json& document) {
    const Json& current = document.contains("current") ? document["current"] : Json();
    // Credentials without an authSession, such as those taken over by createDocument, name no
    // installation and are accepted.
    if (!current.is_object() || !current.contains("authSession") || !current["authSession"].is_object()) {
        return false;
    }
    const Json& session = current["authSession"];
    return !session.contains("installationId") || session["installationId"] != document["installationId"];
}

}  // namespace

// The API address is part of the key, so each address has its own document and sign-in.
QString AuthSessionService::documentKey(const QString& apiBaseUrl) {
    return QStringLiteral("verdane.auth.v146.") + auth_session::unpaddedBase64Url(apiBaseUrl);
}

// store_ and endpoints_ are built from settings_, so settings_ has to be initialized before them;
// members follow their declaration order, not the order of this list.
AuthSessionService::AuthSessionService(std::shared_ptr<StorageService> storage, AuthSessionSettings settings)
    : storage_(std::move(storage)),
      settings_(std::move(settings)),
      store_(storage_, documentKey(settings_.config.apiBaseUrl())),
      endpoints_(std::make_unique<SessionEndpointClient>(settings_.config, settings_.diagnostics)) {
    if (!settings_.clock) {
        settings_.clock = [] { return QDateTime::currentMSecsSinceEpoch(); };
    }
    if (!settings_.delay) {
        settings_.delay = timerDelay;
    }
}

AuthSessionService::~AuthSessionService() = default;

qint64 AuthSessionService::now() const { return settings_.clock(); }

// Work already running may still finish and write, but publish then emits no signal and
// acceptInOrder refuses the sign-in.
void AuthSessionService::dispose() {
    disposed_ = true;
    endpoints_->close();
}

Json AuthSessionService::copy() const { return document_ ? *document_ : Json::object(); }

Json AuthSessionService::validatedCredentials(const Json& answer, const Json& installationId) const {
    return auth_session::validatedCredentials(answer, installationId, now());
}

// Writes first: if that throws, the document in memory stays as it was and no signal goes out.
// Callers hold a turn from copy() to here, or two copies of the same document would overwrite each
// other's changes.
QCoro::Task<> AuthSessionService::publish(Json next) {
    auto writing = store_.write(next);
    co_await std::move(writing);
    document_ = std::move(next);
    if (!disposed_) {
        ++revision_;
        Q_EMIT sessionRevisionChanged(revision_);
    }
}

// Joins the chain itself, so code that already holds a turn must call load() instead.
QCoro::Task<> AuthSessionService::initialize() {
    const auto self = shared_from_this();
    OperationChain::Turn turn = chain_.join();
    auto myTurn = turn.ready();
    co_await std::move(myTurn);
    auto loading = load();
    co_await std::move(loading);
}

// The caller must hold a turn. Once the document is in memory this returns at once; if reading
// throws, document_ stays empty and the next call reads again.
QCoro::Task<> AuthSessionService::load() {
    if (document_) {
        co_return;
    }
    auto reading = store_.read();
    std::optional<Json> stored = co_await std::move(reading);
    if (!stored) {
        auto creating = createDocument();
        co_await std::move(creating);
        co_return;
    }
    // Checked before document_ is set, so a document with another version is neither used nor
    // overwritten.
    if (!stored->is_object() || !(*stored)["schemaVersion"].is_number_integer() ||
        (*stored)["schemaVersion"].get<qint64>() != 1) {
        throw AuthSessionProblem(QStringLiteral("AUTH_STORAGE_VERSION_UNSUPPORTED"),
                                 QStringLiteral("本机登录信息版本不受支持，请先更新应用"));
    }
    document_ = *stored;
    Json next = copy();
    bool changed = false;
    // A foreign session is dropped together with its refresh record, while queued logouts remain.
    if (holdsForeignSession(next)) {
        next["current"] = nullptr;
        next["refresh"] = nullptr;
        changed = true;
    }
    if (isUnblockedAtStart(next["refresh"])) {
        next["refresh"].erase("blockedCode");
        changed = true;
    }
    if (changed) {
        auto publishing = publish(std::move(next));
        co_await std::move(publishing);
    }
}

QCoro::Task<> AuthSessionService::createDocument() {
    const QString apiBase = settings_.config.apiBaseUrl();
    auto markerReading = storage_->get<QString>(legacyMarkerKey);
    const std::optional<QString> marker = co_await std::move(markerReading);
    Json legacy;
    // Without a marker the old tokens have not been claimed yet; a marker equal to this address
    // means they belong here. With another address in the marker they are left out and the
    // document starts signed out.
    if (!marker || *marker == apiBase) {
        auto accessReading = storage_->get<QString>(QStringLiteral("access_token"));
        const std::optional<QString> access = co_await std::move(accessReading);
        auto refreshReading = storage_->get<QString>(QStringLiteral("refresh_token"));
        const std::optional<QString> refresh = co_await std::move(refreshReading);
        auto userReading = storage_->get<QString>(QStringLiteral("current_user_id"));
        const std::optional<QString> user = co_await std::move(userReading);
        // All three values are needed, and the access token must not be empty; otherwise current
        // is stored as null.
        if (access && !access->isEmpty() && refresh && user) {
            legacy = Json{{"userId", json::toStd(*user)},
                          {"token", json::toStd(*access)},
                          {"refreshToken", json::toStd(*refresh)},
                          {"loginNonce", json::toStd(newId())}};
        }
    }
    auto publishing = publish(Json{{"schemaVersion", 1},
                                   {"installationId", json::toStd(newId())},
                                   {"current", legacy},
                                   {"refresh", nullptr},
                                   {"logouts", Json::array()}});
    co_await std::move(publishing);
    // The old tokens are removed only after the document holding them is written, so a stop in
    // between does not lose the sign-in.
    auto marking = storage_->set(legacyMarkerKey, apiBase);
    co_await std::move(marking);
    auto removingAccess = storage_->remove(QStringLiteral("access_token"));
    co_await std::move(removingAccess);
    auto removingRefresh = storage_->remove(QStringLiteral("refresh_token"));
    co_await std::move(removingRefresh);
}

QCoro::Task<std::optional<AuthCredentials>> AuthSessionService::credentials() {
    // The document is read after the wait: the service stays until then.
    const auto self = shared_from_this();
    auto initializing = initialize();
    co_await std::move(initializing);
    co_return current();
}

std::optional<AuthCredentials> AuthSessionService::current() const {
    if (!document_ || !document_->contains("current") || !(*document_)["current"].is_object()) {
        return std::nullopt;
    }
    return AuthCredentials((*document_)["current"]);
}

// The number is taken before the first wait, so the latest call wins: of attempts 7 and 8, number
// 7 is refused even if its answer arrives last.
QCoro::Task<AuthLoginAttempt> AuthSessionService::beginLogin(QString name, ConfirmRepair confirmRepair) {
    const auto self = shared_from_this();
    const int number = ++loginAttempt_;
    auto beginning = begin(std::move(name), std::move(confirmRepair), number);
    co_return co_await std::move(beginning);
}

// Runs without a turn, because initialize() and recoverLogouts() take their own.
QCoro::Task<AuthLoginAttempt> AuthSessionService::begin(QString name, ConfirmRepair confirmRepair, int number) {
    bool damaged = false;
    try {
        auto initializing = initialize();
        co_await std::move(initializing);
    } catch (const AuthStorageCorruption&) {
        if (!confirmRepair) {
            throw;
        }
        damaged = true;
    }
    if (damaged) {
        // The version is noted before the user is asked and travels with the attempt to
        // replaceDamaged.
        auto versioning = store_.version();
        DocumentVersion version = co_await std::move(versioning);
        if (!disposed_ && number == loginAttempt_) {
            auto asking = confirmRepair();
            const bool confirmed = co_await std::move(asking);
            // Checked again after the question, since a newer sign-in, a logout or dispose() may
            // have come while it was open.
            if (confirmed && !disposed_ && number == loginAttempt_) {
                // The id is kept until a repair succeeds, so repeated attempts present the same
                // installation to the service.
                if (!repairInstallationId_) {
                    repairInstallationId_ = newId();
                }
                co_return AuthLoginAttempt{
                    number,
                    Json{{"installationId", json::toStd(*repairInstallationId_)}, {"deviceName", json::toStd(name)}},
                    version};
            }
        }
        throw AuthSessionProblem(QStringLiteral("AUTH_LOGIN_CANCELLED"), QString());
    }
    if (loginBlocked()) {
        // The replay may settle the logout by a confirmation or turn it into one of this device
        // only; both let the sign-in go on.
        auto replaying = recoverLogouts();
        co_await std::move(replaying);
        if (loginBlocked()) {
            throw AuthSessionProblem(QStringLiteral("AUTH_LOGOUT_ALL_PENDING"),
                                     QStringLiteral("正在确认退出所有设备，请联网后重试"));
        }
    }
    co_return AuthLoginAttempt{
        number, Json{{"installationId", (*document_)["installationId"]}, {"deviceName", json::toStd(name)}},
        std::nullopt};
}

QCoro::Task<bool> AuthSessionService::acceptLogin(Json answer, AuthLoginAttempt attempt) {
    const auto self = shared_from_this();
    OperationChain::Turn turn = chain_.join();
    auto myTurn = turn.ready();
    co_await std::move(myTurn);
    auto accepting = acceptInOrder(std::move(answer), std::move(attempt));
    co_return co_await std::move(accepting);
}

QCoro::Task<bool> AuthSessionService::acceptInOrder(Json answer, AuthLoginAttempt attempt) {
    // Checked once the turn has come, so a logout or newer sign-in that started during the wait
    // counts.
    if (attempt.number != loginAttempt_ || disposed_) {
        co_return false;
    }
    if (!attempt.damagedVersion) {
        auto loading = load();
        co_await std::move(loading);
        Json next = copy();
        // Throws on an invalid answer before anything is published, which leaves the earlier state
        // in place. Queued logouts are kept on this path, while a repaired document starts with an
        // empty queue.
        next["current"] = validatedCredentials(answer, next["installationId"]);
        next["refresh"] = nullptr;
        next.erase("issueCode");
        next.erase("issueMessage");
        sessionEndReason_.reset();
        auto publishing = publish(std::move(next));
        co_await std::move(publishing);
        co_return true;
    }
    const Json installationId = attempt.session["installationId"];
    Json fresh{{"schemaVersion", 1},
               {"installationId", installationId},
               {"current", validatedCredentials(answer, installationId)},
               {"refresh", nullptr},
               {"logouts", Json::array()}};
    const auto changed = [] {
        return AuthSessionProblem(QStringLiteral("AUTH_STORAGE_CHANGED"),
                                  QStringLiteral("本机登录状态已变更，请重新登录"));
    };
    // A document in memory means it could be loaded after all since the attempt began, so it must
    // not be replaced.
    if (document_) {
        throw changed();
    }
    auto replacing = store_.replaceDamaged(fresh, *attempt.damagedVersion);
    if (!co_await std::move(replacing)) {
        throw changed();
    }
    // replaceDamaged has already written the document, so the in-memory copy and the signal are
    // handled here without publish.
    document_ = std::move(fresh);
    repairInstallationId_.reset();
    sessionEndReason_.reset();
    if (!disposed_) {
        ++revision_;
        Q_EMIT sessionRevisionChanged(revision_);
    }
    co_return true;
}

}  // namespace verdane
