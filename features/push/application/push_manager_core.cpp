/*
 * Keeps this installation's push registration in step with the server and the signed-in account,
 * with stored records as the state that outlives a run. synchronize is the main path: it checks
 * the stored identity, settles finished logouts, then lets runSynchronize replay an unfinished
 * request, read routes and devices, and switch the native channel on or off. Server-side device
 * changes go through send, which journals the request as the pending record before replay performs
 * it, so an interrupted change is repeated from the record. Except for preferences, the records
 * are shared by the accounts of an environment, so code compares the owner or session inside them
 * before acting. The outcome reaches the outside as a PushState handed to publish.
 */
#include "features/push/application/push_manager_core.h"

#include "core/auth/auth_session_validation.h"
#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"
#include "core/network/api/api_path_segment.h"
#include "core/platform/settled.h"
#include "core/storage/protected_key_value_store.h"
#include "core/storage/storage_service.h"
#include "features/push/domain/push_native_service.h"
#include "features/push/domain/push_route.h"

#include <QUuid>

#include <sodium.h>

namespace verdane {
namespace {

// Upper bound of the stored acknowledgement queue; acknowledge drops entries from the front,
// oldest first, once it is passed.
constexpr int kAcknowledgementLimit = 200;

QString newPushRequestId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); }

// An absent key, a non-string value and an empty string all give an empty result here. Where
// absence has its own meaning, as with session ids, pushOptionalText is used instead.
QString pushText(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key) || !object[key].is_string()) {
        return {};
    }
    return json::toQt(object[key].get<std::string>());
}

// Keeps "absent" apart from "empty", so a record saved without a session compares equal to a
// current session id of nullopt.
std::optional<QString> pushOptionalText(const Json& object, const char* key) {
    if (!object.is_object() || !object.contains(key) || !object[key].is_string()) {
        return std::nullopt;
    }
    return json::toQt(object[key].get<std::string>());
}

// Only a JSON true counts; a number such as 1 or the string "true" reads as false.
bool pushFlag(const Json& object, const char* key) {
    return object.is_object() && object.contains(key) && object[key].is_boolean() && object[key].get<bool>();
}

// A version as an integer: -1 when absent (or not a number).
qint64 pushVersion(const Json& object) {
    // The -1 sorts below every non-negative version, so in reconcileAuthLogouts a missing local
    // version loses to a numbered one.
    if (!object.is_object() || !object.contains("version") || !object["version"].is_number()) {
        return -1;
    }
    return object["version"].is_number_integer() ? object["version"].get<qint64>()
                                                 : qint64(object["version"].get<double>());
}

// No session is stored as JSON null, which pushOptionalText reads back as nullopt, so the round
// trip keeps the two cases distinct.
Json pushSessionJson(const std::optional<QString>& sid) { return sid ? Json(json::toStd(*sid)) : Json(); }

// Raised when the stored id or secret is missing, or when other traces show that this installation
// had an identity before.
UserApiException credentialLost() {
    return UserApiException(QStringLiteral("安装凭证缺失，不能接管已有绑定"),
                            {.errorCode = QStringLiteral("PUSH_INSTALLATION_CREDENTIAL_LOST")});
}

// The pointer must hold an exception, because rethrowing a null exception_ptr is undefined.
// Anything not derived from std::exception falls through to the fixed text.
QString pushFailureText(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const UserApiException& failure) {
        return failure.message();
    } catch (const std::exception& failure) {
        return errorText(failure);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

// Everything except the message stays at the PushState defaults, so routes, devices and flags of
// an earlier account do not carry over.
PushState pushResetState(std::optional<QString> message = std::nullopt) {
    PushState state;
    state.message = std::move(message);
    return state;
}

QString secureRandomSecret() {
    // The buffer may start uninitialized because randombytes_buf fills all 32 bytes. Unpadded
    // Base64url turns them into 43 characters, since 256 bits at 6 bits each round up to 43.
    QByteArray bytes(32, Qt::Uninitialized);
    randombytes_buf(bytes.data(), size_t(bytes.size()));
    return QString::fromLatin1(bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace

// In the initializer the parameter hides the member of the same name, so the moved-from object is
// the argument. Code after the initializer list that needs the ports has to use the member.
PushManagerCore::PushManagerCore(PushManagerPorts ports, std::function<void(PushState)> publish)
    : ports(std::move(ports)), publish_(std::move(publish)) {}

// The state is updated even after disposal, because running coroutines still read it; only the
// callback is held back. It is copied first and moved second, so both receivers get the full
// value.
void PushManagerCore::publish(PushState next) {
    state = next;
    if (!disposed) {
        publish_(std::move(next));
    }
}

// ---- records

QCoro::Task<std::optional<Json>> PushManagerCore::read(QString name) {
    // The environment prefix is part of each key, so records of two environments do not mix.
    auto reading = ports.records->read(PushManager::recordPrefix(ports.environment) + QLatin1Char('.') + name);
    const std::optional<QString> text = co_await std::move(reading);
    if (!text) {
        co_return std::nullopt;
    }
    // Only a missing key yields nullopt. Text that does not parse is passed to objectJson as JSON
    // null, not reported as a missing record.
    const std::optional<Json> parsed = json::parse(*text);
    co_return objectJson(parsed.value_or(Json()));
}

QCoro::Task<> PushManagerCore::write(QString name, Json value) {
    auto writing =
        ports.records->write(PushManager::recordPrefix(ports.environment) + QLatin1Char('.') + name, json::dump(value));
    co_await std::move(writing);
}

QCoro::Task<> PushManagerCore::remove(QString name) {
    auto removing = ports.records->remove(PushManager::recordPrefix(ports.environment) + QLatin1Char('.') + name);
    co_await std::move(removing);
}

QString PushManagerCore::preferenceName(const QString& userId) const {
    // One preference record exists per account, so each keeps its own switch on a shared device.
    // Encoding the id keeps its characters within the Base64url alphabet inside the key.
    return QStringLiteral("preference.") + auth_session::unpaddedBase64Url(userId);
}

// ---- identity

QCoro::Task<std::optional<PushIdentity>> PushManagerCore::existingIdentity() {
    // Has three outcomes: a stored identity that agrees with the marker is returned, a clean
    // installation gives nullopt, and traces of a lost identity throw. Only the nullopt case lets
    // identity() create a new one.
    auto readingIdentity = read(QStringLiteral("identity"));
    const std::optional<Json> stored = co_await std::move(readingIdentity);
    if (stored) {
        const PushIdentity found{pushText(*stored, "deviceId"), pushText(*stored, "installationSecret")};
        auto remembering = rememberIdentity(found);
        co_await std::move(remembering);
        co_return found;
    }
    auto readingMarker = ports.preferences->get<QString>(PushManager::markerKey(ports.environment));
    const std::optional<QString> marker = co_await std::move(readingMarker);
    auto readingDevice = read(QStringLiteral("device"));
    const std::optional<Json> device = co_await std::move(readingDevice);
    auto readingPending = read(QStringLiteral("pending"));
    const std::optional<Json> pending = co_await std::move(readingPending);
    // A marker, device or pending record without an identity means an earlier identity existed
    // here. Returning nullopt would let identity() replace it with a new id while the old binding
    // may still stand.
    if (!marker && !device && !pending) {
        co_return std::nullopt;
    }
    throw credentialLost();
}

// Ties the identity record to a marker kept in the separate preferences store. A missing marker is
// filled in, while a differing one is an error and is never overwritten.
QCoro::Task<> PushManagerCore::rememberIdentity(PushIdentity identity) {
    if (identity.deviceId.isEmpty() || identity.installationSecret.isEmpty()) {
        throw credentialLost();
    }
    const QString key = PushManager::markerKey(ports.environment);
    auto reading = ports.preferences->get<QString>(key);
    std::optional<QString> marker = co_await std::move(reading);
    if (!marker) {
        auto writing = ports.preferences->set(key, identity.deviceId);
        co_await std::move(writing);
        // Reading the marker back makes the comparison below test what the store really holds; a
        // write that did not stick leaves nullopt, which is unequal to the id and throws.
        auto again = ports.preferences->get<QString>(key);
        marker = co_await std::move(again);
    }
    if (marker != identity.deviceId) {
        throw credentialLost();
    }
}

QCoro::Task<PushIdentity> PushManagerCore::identity() {
    auto existing = existingIdentity();
    const std::optional<PushIdentity> found = co_await std::move(existing);
    if (found) {
        co_return *found;
    }
    const PushIdentity created{QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(), secureRandomSecret()};
    // The identity has to be written before the marker. If the run stops in between, the next
    // existingIdentity finds the record and adds the marker; in the reverse order a marker without
    // identity would remain and every later call would throw.
    auto writing = write(QStringLiteral("identity"), Json{{"deviceId", json::toStd(created.deviceId)},
                                                          {"installationSecret", json::toStd(created.installationSecret)}});
    co_await std::move(writing);
    auto remembering = rememberIdentity(created);
    co_await std::move(remembering);
    co_return created;
}

// ---- the journal of device requests

QCoro::Task<> PushManagerCore::send(UserApi api, QString method, QString path, Json body) {
    // Journals a device request and then performs it through replay, so the first attempt and a
    // repeat after a restart run the same code on the same stored body, including its requestId.
    auto reading = read(QStringLiteral("pending"));
    const std::optional<Json> pending = co_await std::move(reading);
    // There is a single pending slot. Overwriting it would lose a request whose outcome is still
    // unknown, so callers run replay first to empty it.
    if (pending) {
        throw UserApiException(QStringLiteral("请先恢复上一项设备操作"));
    }
    // Owner, environment and session are stored with the request because replay may run much
    // later, under another login, and must be able to tell that.
    Json record{{"owner", json::toStd(api.userId())},
                {"environment", json::toStd(ports.environment)},
                {"authSessionId", pushSessionJson(ports.currentSessionId())},
                {"method", json::toStd(method)},
                {"path", json::toStd(path)},
                {"body", std::move(body)}};
    auto journaling = write(QStringLiteral("pending"), std::move(record));
    co_await std::move(journaling);
    auto replaying = replay(api);
    co_await std::move(replaying);
}

QCoro::Task<> PushManagerCore::replay(UserApi api) {
    // Performs the journaled request if there is one and drops the record only after the answer
    // has been stored. Every throwing path leaves the pending record in place.
    auto reading = read(QStringLiteral("pending"));
    std::optional<Json> pending = co_await std::move(reading);
    if (!pending) {
        co_return;
    }
    const std::optional<QString> sid = ports.currentSessionId();
    // A request made under one login session must not be sent under another. The record is kept
    // and flagged as rejected, which is what reviewRejectedOperation requires before it will drop
    // it; reconcileAuthLogouts can also remove it once the old session's logout has completed.
    if (pushOptionalText(*pending, "authSessionId") != sid) {
        (*pending)["rejected"] = true;
        auto marking = write(QStringLiteral("pending"), *pending);
        co_await std::move(marking);
        throw UserApiException(QStringLiteral("登录会话已改变，请核对上一项通知操作"));
    }
    // Here the record is left unflagged, so the original account can still finish it after signing
    // in again.
    if (pushText(*pending, "owner") != api.userId() || pushText(*pending, "environment") != ports.environment) {
        throw UserApiException(QStringLiteral("请重新登录原账号，完成这台设备的推送解绑"));
    }
    const QString method = pushText(*pending, "method");
    const Json body = (*pending)["body"];
    Json answer;
    // The exception is carried out of the handlers because C++ does not allow co_await inside a
    // catch block, and marking the record needs one.
    std::exception_ptr failure;
    bool rejected = false;
    try {
        auto sending = api.request(method, pushText(*pending, "path"), UserApiRequest{.body = body});
        answer = objectJson(co_await std::move(sending));
    } catch (const UserApiException& refused) {
        // A stale version or status 400 means that repeating the same body will not help. Other
        // failures, such as a lost connection, leave the record unflagged for a plain retry.
        rejected = refused.errorCode() == QLatin1String("PUSH_DEVICE_VERSION_STALE") || refused.statusCode() == 400;
        failure = std::current_exception();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        if (rejected) {
            (*pending)["rejected"] = true;
            auto marking = write(QStringLiteral("pending"), *pending);
            co_await std::move(marking);
        }
        std::rethrow_exception(failure);
    }
    const bool put = method == QLatin1String("PUT");
    // A successful PUT whose answer names a different session is not accepted. Throwing before any
    // record is written keeps the request pending, so the next replay sends it again. Without a
    // current session there is nothing to compare.
    if (put && sid && pushOptionalText(answer, "authSessionId") != sid) {
        throw UserApiException(QStringLiteral("通知绑定尚未关联当前登录，请恢复原请求"));
    }
    // The answer is stored before the pending record is removed. A stop in between merely causes
    // another replay, whereas the reverse order could lose the result of a completed change.
    auto recording = write(QStringLiteral("device"), Json{{"owner", json::toStd(api.userId())}, {"value", answer}});
    co_await std::move(recording);
    if (put) {
        // A body with version 4 expects the answer to carry 5, and a body without a version
        // expects 0. Only with that version and the same route does the answer count as the result
        // of this body, and its token is then recorded.
        const qint64 expected = body.contains("version") ? pushVersion(body) + 1 : 0;
        if (pushVersion(answer) == expected && answer.contains("routeId") && answer["routeId"] == body["routeId"]) {
            // Recording the token here also covers a replay after a restart, when the code that
            // followed the original send no longer runs.
            auto token = write(QStringLiteral("token"),
                               Json{{"owner", json::toStd(api.userId())}, {"token", body["token"]}});
            co_await std::move(token);
        }
    }
    auto dropping = remove(QStringLiteral("pending"));
    co_await std::move(dropping);
}

QCoro::Task<std::optional<Json>> PushManagerCore::currentDevice(UserApi api, QString deviceId) {
    auto reading = api.get(QStringLiteral("/push/devices"));
    const std::vector<Json> devices = objectList(co_await std::move(reading));
    for (const Json& device : devices) {
        // The server list is matched on the device id alone; a device that is not listed gives
        // nullopt, which unregister treats as already unbound.
        if (pushText(device, "deviceId") == deviceId) {
            co_return device;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<> PushManagerCore::unregister(UserApi api) {
    // Disables this device on the server if it is still enabled there. It ends in send when a
    // request is needed, so the pending slot must be empty; callers in this class run replay
    // beforehand.
    auto readingIdentity = read(QStringLiteral("identity"));
    const std::optional<Json> stored = co_await std::move(readingIdentity);
    if (!stored) {
        co_return;
    }
    const QString deviceId = pushText(*stored, "deviceId");
    auto finding = currentDevice(api, deviceId);
    const std::optional<Json> server = co_await std::move(finding);
    // With nothing enabled on the server no request is sent, and the local device record is simply
    // brought in line. If the server does not list the device, the record keeps only an owner and
    // no value.
    if (!server || !pushFlag(*server, "enabled")) {
        Json device{{"owner", json::toStd(api.userId())}};
        if (server) {
            device["value"] = *server;
        }
        auto recording = write(QStringLiteral("device"), std::move(device));
        co_await std::move(recording);
        co_return;
    }
    // The version comes from the list read just above, not from the local record, which may lag
    // behind changes made elsewhere.
    Json body{{"requestId", json::toStd(newPushRequestId())},
              {"version", (*server).contains("version") ? (*server)["version"] : Json()},
              {"installationSecret", (*stored)["installationSecret"]}};
    auto sending = send(api, QStringLiteral("POST"),
                        QStringLiteral("/push/devices/") + apiPathSegment(deviceId) + QStringLiteral("/unregister"),
                        std::move(body));
    co_await std::move(sending);
}

// ---- acknowledgements

QCoro::Task<> PushManagerCore::acknowledge(UserApi api, PushPayload payload, QString event) {
    // Queues one acknowledgement and tries to deliver the queue. Events other than RECEIVED and
    // OPENED, and calls whose account is no longer the current one, are ignored.
    if (!signedIn() || ports.currentUserId() != api.userId() ||
        (event != QLatin1String("RECEIVED") && event != QLatin1String("OPENED"))) {
        co_return;
    }
    auto readingIdentity = read(QStringLiteral("identity"));
    const std::optional<Json> stored = co_await std::move(readingIdentity);
    auto readingDevice = read(QStringLiteral("device"));
    const std::optional<Json> device = co_await std::move(readingDevice);
    auto readingLogout = read(QStringLiteral("logout"));
    const std::optional<Json> logout = co_await std::move(readingLogout);
    // Without an identity there are no credentials to send, and a device owned by another account
    // or a logout in progress means the delivery should not be confirmed for this user.
    if (!stored || !device || pushText(*device, "owner") != api.userId() || logout) {
        co_return;
    }
    auto readingQueue = read(QStringLiteral("acknowledgements"));
    const std::optional<Json> queue = co_await std::move(readingQueue);
    Json items = queue && (*queue).contains("items") && (*queue)["items"].is_array() ? (*queue)["items"] : Json::array();
    bool known = false;
    for (const Json& item : items) {
        // Duplicates are judged by owner, delivery and event together, so RECEIVED and OPENED for
        // one delivery are two entries, while a second OPENED adds none.
        known = known || (pushText(item, "owner") == api.userId() &&
                          pushText(item, "deliveryId") == payload.deliveryId && pushText(item, "event") == event);
    }
    if (!known) {
        items.push_back(Json{{"owner", json::toStd(api.userId())},
                             {"deviceId", (*stored)["deviceId"]},
                             {"deliveryId", json::toStd(payload.deliveryId)},
                             {"event", json::toStd(event)}});
        // Entry 201 pushes out the first one, which keeps the queue bounded while the server is
        // unreachable.
        while (int(items.size()) > kAcknowledgementLimit) {
            items.erase(items.begin());
        }
        // The queue is saved before any posting, so an acknowledgement made offline is still there
        // for a later drain.
        auto writing = write(QStringLiteral("acknowledgements"), Json{{"items", items}});
        co_await std::move(writing);
    }
    // This also runs for an event that was already queued, giving earlier undelivered entries
    // another attempt.
    auto draining = drainAcknowledgements(api);
    co_await std::move(draining);
}

QCoro::Task<> PushManagerCore::drainAcknowledgements(UserApi api) {
    auto readingIdentity = read(QStringLiteral("identity"));
    const std::optional<Json> stored = co_await std::move(readingIdentity);
    if (!stored) {
        co_return;
    }
    auto readingQueue = read(QStringLiteral("acknowledgements"));
    const std::optional<Json> queue = co_await std::move(readingQueue);
    Json items = queue && (*queue).contains("items") && (*queue)["items"].is_array() ? (*queue)["items"] : Json::array();
    // The loop walks a copy because items shrinks as entries are settled; erasing from the array
    // being iterated would invalidate the iterators.
    const Json walk = items;
    for (const Json& item : walk) {
        // Entries of another account or an earlier device id stay queued, because the current
        // credentials do not fit them.
        if (pushText(item, "owner") != api.userId() || item["deviceId"] != (*stored)["deviceId"]) {
            continue;
        }
        try {
            auto posting = api.post(QStringLiteral("/push/deliveries/") + apiPathSegment(pushText(item, "deliveryId")) +
                                        QStringLiteral("/ack"),
                                    Json{{"deviceId", (*stored)["deviceId"]},
                                         {"installationSecret", (*stored)["installationSecret"]},
                                         {"event", item["event"]}});
            co_await std::move(posting);
        } catch (const UserApiException& refused) {
            const std::optional<int> status = refused.statusCode();
            // Statuses 400, 403, 404 and 410 are treated as final, so the entry is dropped as if
            // delivered. Any other status, or none at all, ends the drain and leaves this entry
            // and the later ones for next time.
            if (status != 400 && status != 403 && status != 404 && status != 410) {
                co_return;
            }
        }
        // The entry is searched by value because earlier removals have shifted the positions
        // relative to the copy.
        const auto found = std::find(items.begin(), items.end(), item);
        if (found != items.end()) {
            items.erase(found);
        }
        // Saving after each entry means that a stop halfway repeats at most the one in flight, not
        // those already settled.
        auto writing = write(QStringLiteral("acknowledgements"), Json{{"items", items}});
        co_await std::move(writing);
    }
}

// ---- logouts

QCoro::Task<> PushManagerCore::reconcileAuthLogouts() {
    // Applies the results of completed logouts to the local records. Records are read afresh for
    // each logout, since the one before may have changed them.
    auto listing = ports.completedLogouts();
    const QList<Json> logouts = co_await std::move(listing);
    for (const Json& logout : logouts) {
        auto readingIdentity = read(QStringLiteral("identity"));
        const std::optional<Json> stored = co_await std::move(readingIdentity);
        auto readingDevice = read(QStringLiteral("device"));
        const std::optional<Json> device = co_await std::move(readingDevice);
        const Json deviceValue = objectJson(device && device->contains("value") ? (*device)["value"] : Json::object());
        const Json result = objectJson(logout.contains("result") ? logout["result"] : Json());
        const std::vector<Json> disabled =
            objectList(result.contains("disabledDevices") ? result["disabledDevices"] : Json());
        const QString owner = pushText(logout, "owner");
        const std::optional<QString> sessionId = pushOptionalText(logout, "sessionId");
        for (const Json& record : disabled) {
            if (!stored || record["deviceId"] != (*stored)["deviceId"]) {
                continue;
            }
            const qint64 dv = pushVersion(record);
            const qint64 lv = pushVersion(deviceValue);
            const bool sameSession = device && pushText(*device, "owner") == owner &&
                                     pushOptionalText(deviceValue, "authSessionId") ==
                                         pushOptionalText(record, "authSessionId");
            // The logout result replaces the local value if it is newer, or equally new and from
            // the same owner and session. With a result at version 4, a local 3 is replaced, a
            // local 4 only on a matching session, and a local 5 stays because the device was
            // registered again since.
            if (lv < dv || (lv == dv && sameSession)) {
                auto applying = write(QStringLiteral("device"), Json{{"owner", json::toStd(owner)}, {"value", record}});
                co_await std::move(applying);
                // Without the token record the skip test in runSynchronize fails, so the next
                // enabled run registers the device again.
                auto dropping = remove(QStringLiteral("token"));
                co_await std::move(dropping);
            }
        }
        auto readingLogout = read(QStringLiteral("logout"));
        const std::optional<Json> ownLogout = co_await std::move(readingLogout);
        // Only a logout record with the same session id is cleared. Records written by
        // beforeLogout carry no session id, do not match here, and remain until unregister has
        // succeeded.
        if (ownLogout && sessionId && pushOptionalText(*ownLogout, "authSessionId") == sessionId) {
            auto dropping = remove(QStringLiteral("logout"));
            co_await std::move(dropping);
        }
        auto readingPending = read(QStringLiteral("pending"));
        const std::optional<Json> pending = co_await std::move(readingPending);
        // A request journaled under the ended session can no longer be replayed, because replay
        // insists on the same session; it would block every later send.
        if (pending && sessionId && pushOptionalText(*pending, "authSessionId") == sessionId) {
            auto dropping = remove(QStringLiteral("pending"));
            co_await std::move(dropping);
        }
        // The result is consumed last, so if a storage step above throws, the logout has not been
        // consumed yet.
        auto consuming = ports.consumeLogoutResult(pushText(logout, "requestId"));
        co_await std::move(consuming);
    }
}

QCoro::Task<> PushManagerCore::prepareSessionLogout(QString userId, QString authSessionId) {
    // The switch is turned off for this user before anything else, so a later sign-in does not
    // silently enable push again.
    auto storing = write(preferenceName(userId), Json{{"enabled", false}});
    co_await std::move(storing);
    if (ports.hasPendingLogout()) {
        auto reading = read(QStringLiteral("logout"));
        const std::optional<Json> logout = co_await std::move(reading);
        // An existing record is rewritten only for the same session. One for another session, or
        // one without a session id, still describes unfinished work and is left alone.
        if (!logout || pushOptionalText(*logout, "authSessionId") == authSessionId) {
            auto writing = write(QStringLiteral("logout"), Json{{"owner", json::toStd(userId)},
                                                                {"authSessionId", json::toStd(authSessionId)}});
            co_await std::move(writing);
        }
    }
    auto disabling = disableNative();
    co_await std::move(disabling);
    publish(pushResetState());
}

QCoro::Task<> PushManagerCore::beforeLogout() {
    // Tries to unbind the device while the account can still make requests. Failure does not stop
    // the logout; whatever is unfinished stays in the records for a later run.
    if (!signedIn()) {
        co_return;
    }
    const QString user = ports.currentUserId();
    std::optional<QString> owner;
    // The order sets the priority: the first record that has an owner decides, so an unfinished
    // logout outweighs a pending request, and that outweighs the last known device.
    for (const char* name : {"logout", "pending", "device"}) {
        auto reading = read(QString::fromLatin1(name));
        const std::optional<Json> record = co_await std::move(reading);
        if (record && record->contains("owner")) {
            owner = pushText(*record, "owner");
            break;
        }
    }
    // The device is bound to another account, so this user must not touch its records. Only the
    // native channel is switched off, and the other owner can still finish the unbinding.
    if (owner && *owner != user) {
        auto disabling = disableNative();
        co_await std::move(disabling);
        publish(pushResetState());
        co_return;
    }
    auto readingIdentity = read(QStringLiteral("identity"));
    const std::optional<Json> stored = co_await std::move(readingIdentity);
    auto readingPending = read(QStringLiteral("pending"));
    const std::optional<Json> pending = co_await std::move(readingPending);
    if (stored || pending) {
        try {
            // The logout record goes in before the network calls. If one of them throws, it
            // remains, and the owner's next runSynchronize repeats the unregistration. Having no
            // session id is what selects that path there.
            auto marking = write(QStringLiteral("logout"), Json{{"owner", json::toStd(user)}});
            co_await std::move(marking);
            auto storing = write(preferenceName(user), Json{{"enabled", false}});
            co_await std::move(storing);
            const UserApi api = ports.api(user);
            auto replaying = replay(api);
            co_await std::move(replaying);
            auto unregistering = unregister(api);
            co_await std::move(unregistering);
            // Reached only when both replay and unregister have completed, so the record
            // disappears exactly when no unbinding is left to do.
            auto dropping = remove(QStringLiteral("logout"));
            co_await std::move(dropping);
        } catch (...) {
        }
    }
    auto disabling = disableNative();
    co_await std::move(disabling);
    publish(pushResetState());
}

QCoro::Task<> PushManagerCore::reviewRejectedOperation() {
    // Gives up a rejected request after reading how the device really stands on the server. It
    // acts only for the record's own owner and only with the rejected flag, since an unflagged
    // request may still succeed on replay.
    auto readingPending = read(QStringLiteral("pending"));
    const std::optional<Json> pending = co_await std::move(readingPending);
    auto readingIdentity = read(QStringLiteral("identity"));
    const std::optional<Json> stored = co_await std::move(readingIdentity);
    const QString user = ports.currentUserId();
    if (!pending || pushText(*pending, "owner") != user || !pushFlag(*pending, "rejected") || !stored) {
        co_return;
    }
    const UserApi api = ports.api(user);
    auto finding = currentDevice(api, pushText(*stored, "deviceId"));
    const std::optional<Json> server = co_await std::move(finding);
    if (server) {
        // The server's view is stored before the pending record goes. If the lookup above throws,
        // neither step runs and the review can be repeated.
        auto recording = write(QStringLiteral("device"), Json{{"owner", json::toStd(user)}, {"value", *server}});
        co_await std::move(recording);
    }
    auto dropping = remove(QStringLiteral("pending"));
    co_await std::move(dropping);
    PushState next = pushResetState(QStringLiteral("已读取当前设备状态，请重新确认通知开关"));
    if (server) {
        next.devices = {*server};
    }
    publish(std::move(next));
}

// ---- synchronisation

QCoro::Task<> PushManagerCore::disableNative() {
    // Failures are swallowed because the callers are ending or resetting a session and must still
    // reach their publish. runSynchronize calls the port directly instead, so there a failure is
    // reported.
    try {
        auto disabling = ports.native->disable();
        co_await std::move(disabling);
    } catch (...) {
    }
}

bool PushManagerCore::signedIn() const {
    const QString user = ports.currentUserId();
    // The id "guest" counts as signed out, the same as an empty one.
    return !user.isEmpty() && user != QLatin1String("guest");
}

// An account can change while a coroutine is suspended, so this is repeated after awaits on the
// native service, before acting on their results. A logout that has started counts as a change
// too.
void PushManagerCore::checkAccount(const UserApi& api, const std::optional<QString>& sid) const {
    if (ports.currentUserId() != api.userId() || ports.currentSessionId() != sid || ports.hasPendingLogout()) {
        throw UserApiException(QStringLiteral("登录状态已改变，请重新确认通知设置"));
    }
}

QCoro::Task<> PushManagerCore::synchronize(std::optional<bool> desiredEnabled, bool requestPermission) {
    std::exception_ptr early;
    try {
        // Only the check matters here; the returned identity is ignored. A lost credential has to
        // stop the run before any record is changed.
        auto checking = existingIdentity();
        co_await std::move(checking);
        auto reconciling = reconcileAuthLogouts();
        co_await std::move(reconciling);
    } catch (...) {
        early = std::current_exception();
    }
    // Handled outside the catch block because switching off needs co_await.
    if (early) {
        auto disabling = disableNative();
        co_await std::move(disabling);
        publish(pushResetState(pushFailureText(early)));
        co_return;
    }
    // Tested after the reconciliation, so logouts that have already completed are settled first
    // and only an open one holds the run back.
    if (ports.hasPendingLogout()) {
        auto disabling = disableNative();
        co_await std::move(disabling);
        publish(pushResetState(QStringLiteral("正在恢复上一账号的退出，联网后将继续处理")));
        co_return;
    }
    if (!signedIn()) {
        auto disabling = disableNative();
        co_await std::move(disabling);
        publish(pushResetState());
        co_return;
    }
    const UserApi api = ports.api(ports.currentUserId());
    // Account and session are fixed at this point; later checks compare against them to detect a
    // login change during the run.
    const std::optional<QString> sid = ports.currentSessionId();
    const PushState previous = state;
    PushState busy = state;
    busy.busy = true;
    busy.rejectedOperation = false;
    busy.message.reset();
    publish(busy);
    // What this run has read so far, for the failure's state.
    PushState progress = previous;
    // Settling turns an exception into a value, so the failure can be handled with further awaits.
    // progress is passed by reference and lives in this coroutine's frame, which outlasts the
    // awaited call.
    auto running = settled(runSynchronize(api, sid, desiredEnabled, requestPermission, progress));
    const Settled<void> ran = co_await std::move(running);
    if (!ran.error) {
        co_return;
    }
    // With the same login, the failure is shown together with what is still known: native flags
    // come from the last published state, while routes, devices and the switch come from what this
    // run had read.
    if (ports.currentUserId() == api.userId() && ports.currentSessionId() == sid && !ports.hasPendingLogout()) {
        PushState failed;
        failed.registered = state.registered;
        failed.permissionGranted = state.permissionGranted;
        failed.nativeReady = state.nativeReady;
        failed.enabled = progress.enabled;
        failed.routes = progress.routes;
        failed.devices = progress.devices;
        failed.message = pushFailureText(ran.error);
        // This read can fail as well, for instance if storage caused the original error; the first
        // message is then still published, without the rejected flag.
        try {
            auto reading = read(QStringLiteral("pending"));
            const std::optional<Json> pending = co_await std::move(reading);
            failed.rejectedOperation = pending && pushFlag(*pending, "rejected");
        } catch (...) {
            failed.rejectedOperation = false;
        }
        publish(std::move(failed));
        co_return;
    }
    // The login changed during the run, so the error and the data belong to someone else and
    // neither is shown.
    auto disabling = disableNative();
    co_await std::move(disabling);
    publish(pushResetState());
}

// A desiredEnabled of nullopt keeps the saved choice, and no saved choice means off. The steps are
// ordered: old requests and logouts are settled first, because a new device request cannot be
// journaled while one is pending.
QCoro::Task<> PushManagerCore::runSynchronize(UserApi api, std::optional<QString> sid,
                                              std::optional<bool> desiredEnabled, bool requestPermission,
                                              PushState& progress) {
    const QString user = api.userId();
    auto readingPreference = read(preferenceName(user));
    const std::optional<Json> preference = co_await std::move(readingPreference);
    bool enabled = preference && pushFlag(*preference, "enabled");
    if (desiredEnabled) {
        // The choice is saved before any network call, so it survives a failed run and the next
        // one picks it up.
        auto storing = write(preferenceName(user), Json{{"enabled", *desiredEnabled}});
        co_await std::move(storing);
        enabled = *desiredEnabled;
    }
    progress.enabled = enabled;
    auto replaying = replay(api);
    co_await std::move(replaying);
    auto readingLogout = read(QStringLiteral("logout"));
    const std::optional<Json> logout = co_await std::move(readingLogout);
    if (logout) {
        // A logout record with a session id waits for reconcileAuthLogouts to confirm that
        // session's end. One without it came from beforeLogout and is finished here, but only by
        // its owner.
        if (pushOptionalText(*logout, "authSessionId")) {
            throw UserApiException(QStringLiteral("正在确认上一登录会话退出"));
        }
        if (pushText(*logout, "owner") != user) {
            throw UserApiException(QStringLiteral("请重新登录原账号，完成这台设备的推送解绑"));
        }
        auto unregistering = unregister(api);
        co_await std::move(unregistering);
        auto dropping = remove(QStringLiteral("logout"));
        co_await std::move(dropping);
    }
    auto readingRoutes = api.get(QStringLiteral("/push/routes"));
    const Json routes = objectJson(co_await std::move(readingRoutes));
    // Copied out as soon as it is read, so a failure further down can still show the routes and
    // devices.
    progress.routes = routes;
    auto readingDevices = api.get(QStringLiteral("/push/devices"));
    std::vector<Json> devices = objectList(co_await std::move(readingDevices));
    progress.devices = devices;
    auto draining = drainAcknowledgements(api);
    co_await std::move(draining);

    auto readingDevice = read(QStringLiteral("device"));
    const std::optional<Json> device = co_await std::move(readingDevice);
    const bool ownDevice = device && pushText(*device, "owner") == user;
    const Json deviceValue = device && device->contains("value") ? (*device)["value"] : Json::object();
    if (!enabled) {
        // Only a device last recorded for this user is unregistered; another account's binding is
        // left as it is.
        if (ownDevice) {
            auto unregistering = unregister(api);
            co_await std::move(unregistering);
            auto again = api.get(QStringLiteral("/push/devices"));
            devices = objectList(co_await std::move(again));
            progress.devices = devices;
        }
        auto disabling = ports.native->disable();
        co_await std::move(disabling);
        PushState off = pushResetState();
        off.routes = routes;
        off.devices = devices;
        publish(std::move(off));
        co_return;
    }
    // Another account's binding blocks registration only while it is recorded as enabled; once
    // disabled, this user may take the device over.
    if (device && !ownDevice && pushFlag(deviceValue, "enabled")) {
        auto disabling = ports.native->disable();
        co_await std::move(disabling);
        PushState other = pushResetState();
        other.enabled = true;
        other.routes = routes;
        other.devices = devices;
        // Published before the throw because synchronize takes the native flags of its failure
        // state from the last published state, which is now a reset one.
        publish(other);
        throw UserApiException(QStringLiteral("请先用原账号解绑这台设备"));
    }
    auto readingStatus = ports.native->status();
    const Json status = co_await std::move(readingStatus);
    checkAccount(api, sid);
    const QString platform = ports.native->platform();
    const Json route = selectPushRoute(status, platform, routes);
    const QString routeId = pushText(route, "routeId");
    // An identity is created only on this path, when push is wanted and the account check has
    // passed; a user who never enables push gets none.
    auto makingIdentity = identity();
    const PushIdentity own = co_await std::move(makingIdentity);
    auto configuring = ports.native->configureRoute(route);
    co_await std::move(configuring);
    auto enabling = ports.native->enable(requestPermission);
    const Json result = co_await std::move(enabling);
    // Checked again because enable may have been suspended for a while, and its token must not be
    // registered for a different login.
    checkAccount(api, sid);
    const bool granted = pushFlag(result, "permissionGranted");
    const QString token = pushText(result, "token");
    // An empty token has two meanings. With permission granted the system has not supplied one yet
    // and the user is asked to refresh later; without permission the server binding is removed.
    if (token.isEmpty()) {
        if (!granted) {
            auto unregistering = unregister(api);
            co_await std::move(unregistering);
            auto again = api.get(QStringLiteral("/push/devices"));
            devices = objectList(co_await std::move(again));
        }
        PushState waiting;
        waiting.enabled = enabled;
        waiting.permissionGranted = granted;
        waiting.nativeReady = true;
        waiting.message = granted ? QStringLiteral("正在获取系统推送标识，请稍后刷新") : QStringLiteral("请允许系统通知");
        waiting.routes = routes;
        waiting.devices = devices;
        publish(std::move(waiting));
        co_return;
    }
    validateNativeToken(platform, token, ports.windowsChannelDomain);
    std::optional<Json> server;
    for (const Json& candidate : devices) {
        if (pushText(candidate, "deviceId") == own.deviceId) {
            server = candidate;
            break;
        }
    }
    Json version = server && server->contains("version") ? (*server)["version"] : Json();
    // The server list may not show a device that another account has given up. If the local record
    // holds this device as disabled, its version is used: a record at version 7 sends 7, and
    // replay then expects 8 in the answer.
    if (version.is_null() && !ownDevice && pushText(deviceValue, "deviceId") == own.deviceId &&
        deviceValue.contains("enabled") && deviceValue["enabled"] == false && deviceValue.contains("version")) {
        version = deviceValue["version"];
    }
    auto readingToken = read(QStringLiteral("token"));
    const std::optional<Json> storedToken = co_await std::move(readingToken);
    // The request is skipped only if session, route, enabled flag, token and token owner all match
    // what is already registered. A single difference, such as a new token from the system, leads
    // to a PUT.
    const bool skip = server && pushOptionalText(*server, "authSessionId") == sid &&
                      pushText(*server, "routeId") == routeId && server->contains("enabled") &&
                      (*server)["enabled"] == granted && storedToken && pushText(*storedToken, "owner") == user &&
                      pushText(*storedToken, "token") == token;
    if (!skip) {
        Json body{{"requestId", json::toStd(newPushRequestId())},
                  {"deviceId", json::toStd(own.deviceId)},
                  {"installationSecret", json::toStd(own.installationSecret)},
                  {"routeId", json::toStd(routeId)},
                  {"platform", json::toStd(platform)},
                  {"token", json::toStd(token)},
                  {"permissionGranted", granted}};
        // The field is left out, not sent as null, when no version is known; replay takes its
        // absence as a first registration and expects version 0.
        if (!version.is_null()) {
            body["version"] = version;
        }
        auto sending = send(api, QStringLiteral("PUT"), QStringLiteral("/push/devices"), std::move(body));
        co_await std::move(sending);
        auto remembering =
            write(QStringLiteral("token"), Json{{"owner", json::toStd(user)}, {"token", json::toStd(token)}});
        co_await std::move(remembering);
        // Read again because the PUT has changed the device, and the published list should show
        // its new state.
        auto again = api.get(QStringLiteral("/push/devices"));
        devices = objectList(co_await std::move(again));
    }
    PushState done;
    // A device with a token but without permission is still sent to the server, yet it is not
    // reported as registered.
    done.registered = granted;
    done.enabled = enabled;
    done.permissionGranted = granted;
    done.nativeReady = true;
    done.message = granted ? QStringLiteral("已登记远程通知") : QStringLiteral("请允许系统通知");
    done.routes = routes;
    done.devices = devices;
    publish(std::move(done));
}

}  // namespace verdane
