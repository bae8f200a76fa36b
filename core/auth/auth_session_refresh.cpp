// Access-token refresh: single flight per sign-in, the refresh record kept in
// the document before sending (so an interrupted refresh is sent again with
// the same request id), two tries 300 ms apart for answers that may pass,
// and the record-failure rules that end, block or keep the session.
#include "core/auth/auth_session_service.h"

#include "core/auth/auth_session_validation.h"
#include "core/auth/session_endpoint_client.h"
#include "core/network/interceptors/auth_session_problem.h"

namespace verdane {
namespace {

using auth_session::textField;

// A token counts as due one minute early: with a local expiry of 1,000,000 ms, refreshing starts
// at 940,000.
constexpr qint64 kRefreshAheadMs = 60'000;
constexpr std::chrono::milliseconds kRetryPause{300};

// Either sign is enough: a 401 with an unknown code, or one of these codes with another status.
// recordRefreshFailure asks this before blocksRecord, so a 401 ends the session and does not
// merely block the record.
bool endsSession(const AuthSessionProblem& problem) {
    static const QStringList codes{QStringLiteral("AUTH_SESSION_INVALID"), QStringLiteral("AUTH_REFRESH_REUSED"),
                                   QStringLiteral("AUTH_REFRESH_SUPERSEDED"),
                                   QStringLiteral("AUTH_REFRESH_RECOVERY_EXPIRED")};
    return problem.status() == 401 || codes.contains(problem.code());
}

// A refusal that resending would not change, such as 409, blocks the record. Without a status, or
// with 408, 425, 429 or 503, the record stays open and a later refresh sends it again.
bool blocksRecord(const AuthSessionProblem& problem) {
    const std::optional<int> status = problem.status();
    return status && *status < 500 && *status != 408 && *status != 425 && *status != 429;
}

// A 429 gets no second try here, since 300 ms is a short wait, yet it does not block the record
// either.
bool mayPassOnSecondTry(const AuthSessionProblem& problem) { return !problem.status() || *problem.status() >= 500; }

// A record without a usable generation counts as 0, so it is outdated as soon as the credentials
// have a higher one.
qint64 baseGeneration(const Json& record) {
    return record.contains("baseGeneration") && record["baseGeneration"].is_number_integer()
               ? record["baseGeneration"].get<qint64>()
               : 0;
}

}  // namespace

// An empty record means the sign-in changed before the request was made ready; nothing is sent
// then.
struct AuthSessionService::Prepared {
    std::optional<Json> record;
};

// A stored refresh record decides before the expiry does: an open one has to be finished even if
// the token is still good, and a blocked one gives false even if the token has run out. current()
// returning a value implies a loaded document, hence the unchecked access.
bool AuthSessionService::needsAccessRefresh() const {
    const std::optional<AuthCredentials> credentials = current();
    if (!credentials || !credentials->sessionId()) {
        return false;
    }
    const Json record = document_->value("refresh", Json());
    if (record.is_object()) {
        return !record.contains("blockedCode");
    }
    return now() + kRefreshAheadMs >= credentials->localAccessExpiresAt();
}

// Counts blocked records too; canAutoRecoverRefresh() leaves them out.
bool AuthSessionService::hasPendingRefresh() const {
    return document_ && document_->contains("refresh") && (*document_)["refresh"].is_object();
}

bool AuthSessionService::canAutoRecoverRefresh() const {
    return hasPendingRefresh() && !(*document_)["refresh"].contains("blockedCode");
}

std::optional<QString> AuthSessionService::issueMessage() const {
    if (!document_ || !document_->contains("issueMessage") || !(*document_)["issueMessage"].is_string()) {
        return std::nullopt;
    }
    return json::toQt((*document_)["issueMessage"].get<std::string>());
}

QCoro::Task<> AuthSessionService::refreshIfNeeded() {
    const auto self = shared_from_this();
    auto initializing = initialize();
    co_await std::move(initializing);
    const std::optional<AuthCredentials> credentials = current();
    if (!credentials || !credentials->sessionId()) {
        co_return;
    }
    // A blocked record also leads into refresh(), where prepareRefresh throws the stored problem,
    // so the caller learns why the session cannot be renewed.
    if (hasPendingRefresh() || now() + kRefreshAheadMs >= credentials->localAccessExpiresAt()) {
        auto refreshing = refresh(credentials->contextKey(), false);
        co_await std::move(refreshing);
    }
}

// Without an expected context the current sign-in is renewed. A context that is no longer current
// gives false and sends nothing.
QCoro::Task<bool> AuthSessionService::refresh(std::optional<QString> expectedContext, bool explicitRetry) {
    const auto self = shared_from_this();
    auto initializing = initialize();
    co_await std::move(initializing);
    const std::optional<AuthCredentials> credentials = current();
    const std::optional<QString> context =
        expectedContext ? expectedContext : (credentials ? std::optional(credentials->contextKey()) : std::nullopt);
    if (!context || !credentials || credentials->contextKey() != *context) {
        co_return false;
    }
    // The context is the key of the flight, so a caller from another sign-in does not take this
    // one's result for its own.
    auto running = refreshFlight_.run(
        [this, context = *context, explicitRetry] { return runRefresh(context, explicitRetry); }, *context);
    co_return co_await std::move(running);
}

// Preparing, applying and recording each take their own turn in the chain, and the request is sent
// between turns. A slow network therefore does not hold up a logout or sign-in, but each later
// step has to check again that the context is still current.
QCoro::Task<bool> AuthSessionService::runRefresh(QString context, bool explicitRetry) {
    const auto self = shared_from_this();
    auto preparing = prepareRefresh(context, explicitRetry);
    const Prepared prepared = co_await std::move(preparing);
    if (!prepared.record) {
        co_return false;
    }
    const Json record = *prepared.record;
    bool stillCurrent = true;
    std::optional<Json> data;
    std::optional<AuthSessionProblem> problem;
    try {
        auto sending = sendRefresh(context, record, stillCurrent);
        data = co_await std::move(sending);
    } catch (const AuthSessionProblem& failure) {
        problem = failure;
    }
    // The sign-in changed during the retry pause; the empty answer must not be applied or
    // recorded.
    if (!stillCurrent) {
        co_return false;
    }
    if (data) {
        try {
            auto applying = applyRefresh(context, record, *data);
            co_return co_await std::move(applying);
        } catch (const AuthSessionProblem& failure) {
            // An answer that fails validation is recorded in the same way as a failed request.
            problem = failure;
        }
    }
    // problem is set here: either sending threw and left no data, or applying the data threw.
    auto recording = recordRefreshFailure(context, record, problem->code(), problem->message(), problem->status());
    co_return co_await std::move(recording);
}

// stillCurrent refers to a local of runRefresh, which stays alive because runRefresh awaits this
// coroutine. It turns false only when the second try is given up.
QCoro::Task<Json> AuthSessionService::sendRefresh(QString context, Json record, bool& stillCurrent) {
    std::optional<AuthSessionProblem> first;
    try {
        auto sending = endpoints_->post(QStringLiteral("/auth/sessions/refresh"), record["body"]);
        co_return co_await std::move(sending);
    } catch (const AuthSessionProblem& problem) {
        if (!mayPassOnSecondTry(problem)) {
            throw;
        }
        first = problem;
    }
    // The pause comes after the handler because co_await is not allowed inside a catch block.
    auto pausing = settings_.delay(kRetryPause);
    co_await std::move(pausing);
    const std::optional<AuthCredentials> credentials = current();
    if (!credentials || credentials->contextKey() != context) {
        stillCurrent = false;
        co_return Json();
    }
    // The same body, and so the same request id, is sent again. A second failure goes straight to
    // runRefresh.
    auto again = endpoints_->post(QStringLiteral("/auth/sessions/refresh"), record["body"]);
    co_return co_await std::move(again);
}

QCoro::Task<AuthSessionService::Prepared> AuthSessionService::prepareRefresh(QString context, bool explicitRetry) {
    OperationChain::Turn turn = chain_.join();
    auto myTurn = turn.ready();
    co_await std::move(myTurn);
    auto loading = load();
    co_await std::move(loading);
    const std::optional<AuthCredentials> credentials = current();
    if (!credentials || credentials->contextKey() != context) {
        co_return Prepared{};
    }
    if (!credentials->sessionId()) {
        throw AuthSessionProblem(QStringLiteral("AUTH_LEGACY_RELOGIN_REQUIRED"),
                                 QStringLiteral("请重新登录，启用多设备登录"));
    }
    const Json& stored = (*document_)["refresh"];
    if (stored.is_object()) {
        // An open record is sent again as it stands. An explicit retry also sends a blocked one,
        // whose block remains stored until an answer is applied or the session ends.
        if (!stored.contains("blockedCode") || explicitRetry) {
            co_return Prepared{stored};
        }
        throw AuthSessionProblem(textField(stored, "blockedCode"),
                                 issueMessage().value_or(QStringLiteral("登录续期需要核对，请重新登录")));
    }
    // baseGeneration remembers which credentials the request started from, so that a late answer
    // can be recognized.
    Json record{{"context", json::toStd(context)},
                {"owner", json::toStd(credentials->userId())},
                {"baseGeneration", credentials->generation()},
                {"body", credentials->operationBody(auth_session::newId())}};
    Json next = copy();
    next["refresh"] = record;
    auto publishing = publish(std::move(next));
    co_await std::move(publishing);
    co_return Prepared{record};
}

QCoro::Task<bool> AuthSessionService::applyRefresh(QString context, Json record, Json data) {
    OperationChain::Turn turn = chain_.join();
    auto myTurn = turn.ready();
    co_await std::move(myTurn);
    auto loading = load();
    co_await std::move(loading);
    const std::optional<AuthCredentials> credentials = current();
    if (!credentials || credentials->contextKey() != context) {
        co_return false;
    }
    // The credentials have moved on since the request: with base 3 and current generation 4 the
    // renewal is already done, so this answer is dropped and the result is still true.
    if (baseGeneration(record) < credentials->generation()) {
        co_return true;
    }
    Json fresh = validatedCredentials(data, (*document_)["installationId"]);
    const AuthCredentials renewed(fresh);
    // The answer must be for the same user and session and raise the generation: from 3, at least
    // 4 is needed. Otherwise the stored credentials stay untouched and the refresh record is kept.
    if (renewed.userId() != credentials->userId() || renewed.sessionId() != credentials->sessionId() ||
        renewed.generation() <= credentials->generation()) {
        throw AuthSessionProblem(QStringLiteral("AUTH_RESPONSE_INVALID"),
                                 QStringLiteral("续期响应与当前会话不符，请保留原请求"));
    }
    Json next = copy();
    next["current"] = std::move(fresh);
    next["refresh"] = nullptr;
    next.erase("issueCode");
    next.erase("issueMessage");
    auto publishing = publish(std::move(next));
    co_await std::move(publishing);
    co_return true;
}

// Returns only when the failure no longer matters: false if the sign-in changed, true if newer
// credentials are in place. In the remaining cases it stores the issue and throws the problem to
// the caller.
QCoro::Task<bool> AuthSessionService::recordRefreshFailure(QString context, Json record, QString code, QString message,
                                                           std::optional<int> status) {
    OperationChain::Turn turn = chain_.join();
    auto myTurn = turn.ready();
    co_await std::move(myTurn);
    auto loading = load();
    co_await std::move(loading);
    const std::optional<AuthCredentials> credentials = current();
    if (!credentials || credentials->contextKey() != context) {
        co_return false;
    }
    if (baseGeneration(record) < credentials->generation()) {
        co_return true;
    }
    const AuthSessionProblem problem(code, message, status);
    Json next = copy();
    next["issueCode"] = json::toStd(code);
    next["issueMessage"] = json::toStd(message);
    if (endsSession(problem)) {
        // The session ends here and its logout is queued in the same document. Raising
        // loginAttempt_ drops a sign-in still under way, and the end reason is set before publish
        // tells the listeners.
        enqueueLogout(next, *credentials, false);
        next["current"] = nullptr;
        next["refresh"] = nullptr;
        ++loginAttempt_;
        sessionEndReason_ = problem;
    } else if (blocksRecord(problem) && next["refresh"].is_object()) {
        next["refresh"]["blockedCode"] = json::toStd(code);
        // blocksRecord was true, so a status is present. Storing it also keeps isUnblockedAtStart
        // from lifting the block at the next start.
        next["refresh"]["blockedStatus"] = *status;
    }
    // Published before throwing, so the issue is already stored when the caller handles the
    // problem.
    auto publishing = publish(std::move(next));
    co_await std::move(publishing);
    throw problem;
}

}  // namespace verdane
