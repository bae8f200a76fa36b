// Local logout and the logout queue: the session ends on this device at once,
// its remote logout (of this device or of all devices) waits in the document
// until the service confirms it; the confirmation stays until consumed.
#include "core/auth/auth_session_service.h"

#include "core/auth/auth_session_validation.h"
#include "core/auth/session_endpoint_client.h"
#include "core/network/interceptors/auth_session_problem.h"

#include <algorithm>

namespace verdane {
namespace {

using auth_session::textField;

// Document key for the text shown after a refused logout of all devices. acceptInOrder leaves it
// in place on an ordinary sign-in, so the user still sees it afterwards; recordLogoutAnswer erases
// it once a logout of all devices is confirmed.
const char* const kLogoutAllFailure = "logoutAllFailure";
// The service refused to end every session; the user was only told on a 401 before.
const char* const kLogoutAllRefusedByService =
    "退出所有设备未成功，其他设备可能仍处于登录状态，请重新登录后在「登录设备」中再次确认。";
const char* const kLogoutAllRefusedUnauthorized = "退出所有设备未成功，请重新登录后再次确认。";

// An entry without the flag counts as a logout of this device only.
bool isAllDevices(const Json& entry) { return entry.value("allDevices", false) == true; }
// An entry counts as answered once recordLogoutAnswer has stored a result in it, whatever the
// result holds; until then it still carries the body to send.
bool isAnswered(const Json& entry) { return entry.contains("result"); }

// Returns a reference into the document, so edits land in the caller's copy and the reference must
// not outlive it. A missing or non-array value is replaced by an empty array, which is why the
// const readers below test the key themselves instead of calling this.
Json& logoutList(Json& document) {
    if (!document["logouts"].is_array()) {
        document["logouts"] = Json::array();
    }
    return document["logouts"];
}

// The answer must echo both the session and the scope of the request. With allDevices true in the
// entry, an answer saying false is no confirmation even for the right session. disabledDevices may
// be empty but has to be an array.
bool confirms(const Json& data, const Json& entry) {
    return data.contains("sessionId") && data["sessionId"] == entry["sessionId"] && data.contains("allDevices") &&
           data["allDevices"].is_boolean() && data["allDevices"].get<bool>() == isAllDevices(entry) &&
           data.contains("disabledDevices") && data["disabledDevices"].is_array();
}

}  // namespace

// Adds to the given copy only; the caller has to publish it. Session and scope together identify a
// logout, so repeating the same one adds nothing, while one session can have both a single-device
// entry and an all-devices entry.
void AuthSessionService::enqueueLogout(Json& document, const AuthCredentials& credentials, bool allDevices) {
    const QString sessionId = credentials.sessionId().value_or(QString());
    Json& list = logoutList(document);
    for (const Json& entry : list) {
        if (textField(entry, "sessionId") == sessionId && isAllDevices(entry) == allDevices) {
            return;
        }
    }
    // The same id goes into the entry and into its body: a resend repeats the request unchanged,
    // and the answer finds its entry by this id.
    const QString requestId = auth_session::newId();
    list.push_back(Json{{"owner", json::toStd(credentials.userId())},
                        {"sessionId", json::toStd(sessionId)},
                        {"requestId", json::toStd(requestId)},
                        {"allDevices", allDevices},
                        {"body", credentials.operationBody(requestId)}});
}

// The counter is raised before waiting for a turn, so a sign-in already under way loses at once:
// an attempt numbered 4 meets a counter of 5 in acceptInOrder and is dropped. The turn stays in
// scope until the logout has been published.
QCoro::Task<> AuthSessionService::logoutLocally(bool allDevices, std::optional<QString> expectedContext) {
    const auto self = shared_from_this();
    ++loginAttempt_;
    OperationChain::Turn turn = chain_.join();
    auto myTurn = turn.ready();
    co_await std::move(myTurn);
    auto ending = logoutInOrder(allDevices, std::move(expectedContext), std::nullopt);
    co_await std::move(ending);
}

// Ends only this device's session, and only if expectedContext is still the signed-in one. The
// reason is kept for whoever asks why the session ended.
QCoro::Task<> AuthSessionService::endRefusedSession(QString expectedContext, AuthSessionProblem reason) {
    const auto self = shared_from_this();
    ++loginAttempt_;
    OperationChain::Turn turn = chain_.join();
    auto myTurn = turn.ready();
    co_await std::move(myTurn);
    auto ending = logoutInOrder(false, std::move(expectedContext), std::move(reason));
    co_await std::move(ending);
}

// The caller must already hold a turn in chain_. That is why this calls load() and not
// initialize(), which would join the chain and wait behind its own caller.
QCoro::Task<> AuthSessionService::logoutInOrder(bool allDevices, std::optional<QString> expectedContext,
                                                std::optional<AuthSessionProblem> reason) {
    auto loading = load();
    co_await std::move(loading);
    const std::optional<AuthCredentials> credentials = current();
    // With nobody signed in, or another sign-in in place by now, there is nothing to end and
    // nothing is published.
    if (!credentials || (expectedContext && *expectedContext != credentials->contextKey())) {
        co_return;
    }
    // Credentials taken over from the old token keys have no session id, so the service cannot be
    // asked to end the other devices. Throwing here, before any change, leaves the user signed in;
    // a logout of this device alone goes ahead without a queue entry.
    if (allDevices && !credentials->sessionId()) {
        throw AuthSessionProblem(QStringLiteral("AUTH_LEGACY_RELOGIN_REQUIRED"),
                                 QStringLiteral("请先重新登录，再退出所有设备"));
    }
    Json next = copy();
    if (credentials->sessionId()) {
        enqueueLogout(next, *credentials, allDevices);
    }
    // The queue entry and the cleared session go out in one publish, so the session does not end
    // on this device without its remote logout being kept.
    next["current"] = nullptr;
    next["refresh"] = nullptr;
    next.erase("issueCode");
    next.erase("issueMessage");
    // Set before publishing, because publish emits the revision signal and listeners may read the
    // reason then. A logout by the user passes no reason and so clears an older one.
    sessionEndReason_ = std::move(reason);
    auto publishing = publish(std::move(next));
    co_await std::move(publishing);
}

// Initializing first guarantees a loaded document, which runRecoverLogouts dereferences without a
// check.
QCoro::Task<> AuthSessionService::recoverLogouts() {
    const auto self = shared_from_this();
    auto initializing = initialize();
    co_await std::move(initializing);
    auto running = logoutFlight_.run([this] { return runRecoverLogouts(); });
    co_await std::move(running);
}

QCoro::Task<> AuthSessionService::runRecoverLogouts() {
    const auto self = shared_from_this();
    // Works on copies, since recording each answer replaces document_ and would leave references
    // into the old list dangling. Entries queued or rewritten during the run wait for the next
    // one.
    QList<Json> entries;
    for (const Json& entry : logoutList(*document_)) {
        if (!isAnswered(entry)) {
            entries.push_back(entry);
        }
    }
    for (const Json& entry : entries) {
        const bool allDevices = isAllDevices(entry);
        const QString requestId = textField(entry, "requestId");
        std::optional<AuthSessionProblem> problem;
        std::optional<Json> data;
        try {
            auto sending = endpoints_->post(
                allDevices ? QStringLiteral("/auth/sessions/logout-all") : QStringLiteral("/auth/sessions/logout"),
                entry["body"]);
            data = co_await std::move(sending);
            // An incomplete confirmation is handled like a failed send, so the entry stays queued.
            if (!confirms(*data, entry)) {
                throw AuthSessionProblem(QStringLiteral("AUTH_RESPONSE_INVALID"),
                                         QStringLiteral("退出响应不完整，请保留原请求"));
            }
        } catch (const AuthSessionProblem& failure) {
            // Kept for later because co_await is not allowed inside a catch handler.
            problem = failure;
        }
        if (!problem) {
            auto recording = recordLogoutAnswer(requestId, allDevices, *data);
            co_await std::move(recording);
            continue;
        }
        auto recording =
            recordLogoutProblem(requestId, allDevices, problem->code(), problem->message(), problem->status());
        // False means the outcome is still open, for instance when there was no connection. If the
        // second of three entries ends that way, the third is not sent and both stay for the next
        // run.
        if (!co_await std::move(recording)) {
            break;
        }
    }
}

// Takes its turn only after the network wait and looks the entry up again in a fresh copy, as the
// document may have changed meanwhile. If the entry is gone, no result is stored.
QCoro::Task<> AuthSessionService::recordLogoutAnswer(QString requestId, bool allDevices, Json data) {
    OperationChain::Turn turn = chain_.join();
    auto myTurn = turn.ready();
    co_await std::move(myTurn);
    auto loading = load();
    co_await std::move(loading);
    Json next = copy();
    if (allDevices) {
        next.erase(kLogoutAllFailure);
    }
    for (Json& entry : logoutList(next)) {
        if (textField(entry, "requestId") == requestId) {
            // Storing the result moves the entry from pending to completed; the request body is
            // dropped because it will not be sent again.
            entry["result"] = data;
            entry.erase("body");
        }
    }
    auto publishing = publish(std::move(next));
    co_await std::move(publishing);
}

// Records a refused or unanswered logout; true when the replay goes on with the next entry.
QCoro::Task<bool> AuthSessionService::recordLogoutProblem(QString requestId, bool allDevices, QString code,
                                                          QString message, std::optional<int> status) {
    OperationChain::Turn turn = chain_.join();
    auto myTurn = turn.ready();
    co_await std::move(myTurn);
    auto loading = load();
    co_await std::move(loading);
    Json next = copy();
    if (!allDevices && status == 401) {
        // The service no longer knows the session: it has ended there too, and a
        // resend could only be refused again.
        Json& list = logoutList(next);
        list.erase(std::remove_if(list.begin(), list.end(),
                                  [&](const Json& entry) { return textField(entry, "requestId") == requestId; }),
                   list.end());
        // The issue text is shared with refresh problems, so it is cleared only when no logout and
        // no refresh record is left that it could refer to.
        if (list.empty() && !next["refresh"].is_object()) {
            next.erase("issueCode");
            next.erase("issueMessage");
        }
        auto publishing = publish(std::move(next));
        co_await std::move(publishing);
        co_return true;
    }
    next["issueCode"] = json::toStd(code);
    next["issueMessage"] = json::toStd(
        (allDevices ? QStringLiteral("退出所有设备尚未确认：") : QStringLiteral("设备退出尚未确认：")) + message);
    // A missing status equals none of these numbers, so a lost connection gives false and stops
    // the replay, as does 503. A 409 gives true and the replay moves on.
    const bool definitive = status == 400 || status == 401 || status == 409;
    if (allDevices && definitive) {
        // A logout of all devices the service refused for good must not block every later
        // sign-in: it becomes a logout of this device, and the user is told.
        Json& list = logoutList(next);
        for (auto it = list.begin(); it != list.end(); ++it) {
            if (textField(*it, "requestId") != requestId) {
                continue;
            }
            // Owner, session and the rest of the body are kept; the new id must be set in both
            // places to keep entry and body matched. With allDevices false the entry no longer
            // counts in loginBlocked().
            Json replacement = *it;
            const QString freshId = auth_session::newId();
            replacement["allDevices"] = false;
            replacement["requestId"] = json::toStd(freshId);
            replacement["body"]["requestId"] = json::toStd(freshId);
            *it = std::move(replacement);
            break;
        }
        next[kLogoutAllFailure] = status == 401 ? kLogoutAllRefusedUnauthorized : kLogoutAllRefusedByService;
    }
    auto publishing = publish(std::move(next));
    co_await std::move(publishing);
    co_return definitive;
}

// Returns copies of the answered entries. They stay in the document until consumeLogoutResult is
// called with their requestId.
QList<Json> AuthSessionService::completedLogouts() const {
    QList<Json> answered;
    if (!document_ || !document_->contains("logouts") || !(*document_)["logouts"].is_array()) {
        return answered;
    }
    for (const Json& entry : (*document_)["logouts"]) {
        if (isAnswered(entry)) {
            answered.push_back(entry);
        }
    }
    return answered;
}

QCoro::Task<> AuthSessionService::consumeLogoutResult(QString requestId) {
    const auto self = shared_from_this();
    OperationChain::Turn turn = chain_.join();
    auto myTurn = turn.ready();
    co_await std::move(myTurn);
    auto consuming = consumeInOrder(std::move(requestId));
    co_await std::move(consuming);
}

// Needs a turn held by the caller, like logoutInOrder.
QCoro::Task<> AuthSessionService::consumeInOrder(QString requestId) {
    auto loading = load();
    co_await std::move(loading);
    Json next = copy();
    Json& list = logoutList(next);
    for (auto it = list.begin(); it != list.end(); ++it) {
        // A matching id is not enough: an unanswered entry stays, or its remote logout would be
        // lost. The loop ends right after the erase because the iterator is then invalid.
        if (textField(*it, "requestId") == requestId && isAnswered(*it)) {
            list.erase(it);
            break;
        }
    }
    if (list.empty() && !next["refresh"].is_object()) {
        next.erase("issueCode");
        next.erase("issueMessage");
    }
    auto publishing = publish(std::move(next));
    co_await std::move(publishing);
}

// True while a logout of either scope still waits for its answer.
bool AuthSessionService::hasPendingLogout() const {
    if (!document_ || !document_->contains("logouts") || !(*document_)["logouts"].is_array()) {
        return false;
    }
    for (const Json& entry : (*document_)["logouts"]) {
        if (!isAnswered(entry)) {
            return true;
        }
    }
    return false;
}

// Also true for answered entries nobody has consumed yet, unlike hasPendingLogout().
bool AuthSessionService::hasLogoutWork() const {
    return document_ && document_->contains("logouts") && (*document_)["logouts"].is_array() &&
           !(*document_)["logouts"].empty();
}

// Only an unanswered logout of all devices holds up a sign-in. With one pending single-device
// entry and one answered all-devices entry, this is false although hasPendingLogout() is true.
bool AuthSessionService::loginBlocked() const {
    if (!document_ || !document_->contains("logouts") || !(*document_)["logouts"].is_array()) {
        return false;
    }
    for (const Json& entry : (*document_)["logouts"]) {
        if (isAllDevices(entry) && !isAnswered(entry)) {
            return true;
        }
    }
    return false;
}

std::optional<QString> AuthSessionService::logoutAllFailure() const {
    if (!document_ || !document_->contains(kLogoutAllFailure) || !(*document_)[kLogoutAllFailure].is_string()) {
        return std::nullopt;
    }
    return json::toQt((*document_)[kLogoutAllFailure].get<std::string>());
}

}  // namespace verdane
