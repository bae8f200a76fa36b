// The business e-mail operations of RestCommunicationRepository. Every write
// is journaled before it goes out, so a lost answer is recovered by sending
// the first request again (same requestId), never by a second code.
#include "features/messages/infrastructure/rest_communication_repository.h"

#include "features/messages/domain/business_email_rules.h"
#include "features/messages/domain/message_validation.h"

#include <QUuid>

namespace verdane {
namespace {

const QString kBusinessEmailPath = QStringLiteral("/users/me/business-email");

UserApiException emailRefusal(const char* message) { return UserApiException(QString::fromUtf8(message)); }

// Only a JSON true counts; a missing key, 1 or "true" reads as not set.
bool emailFlag(const Json& record, const char* key) { return record.contains(key) && record[key] == true; }

// Gives null for a missing key and for a value that is not an object, so lookups can be nested and
// compared without checking each level.
Json emailField(const Json& object, const char* key) { return object.is_object() ? object.value(key, Json()) : Json(); }

}  // namespace

QCoro::Task<Json> RestCommunicationRepository::email() const {
    auto reading = api_.get(kBusinessEmailPath);
    const Json data = co_await std::move(reading);
    co_return objectJson(data);
}

// Serves the first request, a resend and recovery from one journal record. Without newRequest a
// held record for the same address is posted again with its stored body, and so with the same
// requestId. With newRequest a settled record is dropped and a fresh id is made.
QCoro::Task<Json> RestCommunicationRepository::requestVerification(QString address, bool newRequest) const {
    // Copies of the members are taken before the first suspension, so nothing after a co_await
    // reads them through `this`.
    const UserApi api = api_;
    const PendingOperationStore journal = journal_;
    const std::function<qint64()> now = now_;
    const QString trimmed = address.trimmed();
    if (!validBusinessEmail(trimmed)) {
        throw emailRefusal("请输入有效邮箱地址");
    }
    auto reading = journal.get(kEmailVerificationKey);
    std::optional<Json> record = co_await std::move(reading);
    if (record && newRequest) {
        // A record with neither a challenge nor a rejection has an unknown outcome. Replacing it
        // would lose the requestId needed to find out, so a new request is refused until then.
        if (!(record->contains("challenge") && (*record)["challenge"].is_object()) && !emailFlag(*record, "rejected")) {
            throw emailRefusal("先恢复上一封验证码的申请结果");
        }
        record.reset();
    }
    // What goes out is the stored body, so another address must not slip through and be answered
    // with a code for the old one. A stored email that is not a text compares as empty.
    if (record && json::toQt(emailField((*record)["body"], "email").is_string()
                                 ? (*record)["body"]["email"].get<std::string>()
                                 : std::string()) != trimmed) {
        throw emailRefusal("请先恢复原申请，或明确申请新地址的验证码");
    }
    if (!record) {
        record = Json{{"method", "POST"},
                      {"path", json::toStd(kBusinessEmailPath + QStringLiteral("/verification"))},
                      {"body",
                       {{"requestId", json::toStd(QUuid::createUuid().toString(QUuid::WithoutBraces))},
                        {"email", json::toStd(trimmed)}}},
                      {"requestedAt", now()}};
    }
    // Stored before the post, so that the requestId survives if the program stops before the
    // answer arrives.
    auto storing = journal.put(kEmailVerificationKey, *record);
    co_await std::move(storing);
    // The refusal has to be written to the journal before it is reported, and co_await is not
    // allowed inside a catch block; the exception is kept here and rethrown afterwards.
    std::exception_ptr refusal;
    try {
        auto posting = api.post(json::toQt((*record)["path"].get<std::string>()), (*record)["body"]);
        const Json data = co_await std::move(posting);
        Json challenge = objectJson(data);
        (*record)["challenge"] = challenge;
        (*record)["rejected"] = false;
        auto keeping = journal.put(kEmailVerificationKey, *record);
        co_await std::move(keeping);
        co_return challenge;
    } catch (const UserApiException& failure) {
        // An undecided failure leaves the record as it was stored, ready for recoverVerification
        // to send again.
        if (!definitelyRejected(failure)) {
            throw;
        }
        refusal = std::current_exception();
    }
    (*record)["rejected"] = true;
    // The rejected mark settles the record, which is what lets a later call with newRequest
    // replace it.
    auto marking = journal.put(kEmailVerificationKey, *record);
    co_await std::move(marking);
    std::rethrow_exception(refusal);
}

QCoro::Task<Json> RestCommunicationRepository::recoverVerification() const {
    // The call to requestVerification comes after a suspension, so the repository must be kept
    // alive until then.
    const auto self = shared_from_this();
    auto reading = journal_.get(kEmailVerificationKey);
    const std::optional<Json> record = co_await std::move(reading);
    if (!record) {
        throw emailRefusal("本机没有可恢复的验证码申请");
    }
    const Json address = emailField(emailField(*record, "body"), "email");
    // Passing the stored address back satisfies the address comparison in requestVerification, and
    // false keeps the held record, so the same body is sent.
    auto replay = requestVerification(address.is_string() ? json::toQt(address.get<std::string>()) : QString(), false);
    Json challenge = co_await std::move(replay);
    co_return challenge;
}

// Sends the code for the challenge held in the journal. If an earlier confirmation ended without a
// clear answer, this call first reads how the challenge stands and does not send the code at all.
QCoro::Task<Json> RestCommunicationRepository::confirmVerification(QString code) const {
    const UserApi api = api_;
    const PendingOperationStore journal = journal_;
    const qint64 now = now_();
    if (!validVerificationCode(code)) {
        throw emailRefusal("请输入六位数字验证码");
    }
    auto reading = journal.get(kEmailVerificationKey);
    std::optional<Json> record = co_await std::move(reading);
    if (!record || !record->contains("challenge") || !(*record)["challenge"].is_object()) {
        throw emailRefusal("先恢复验证码申请结果");
    }
    // The earlier code may already have been accepted, so the challenge is read again by replaying
    // the original request.
    if (emailFlag(*record, "confirmationUnknown")) {
        auto recovering = recoverVerification();
        const Json challenge = co_await std::move(recovering);
        if (emailField(challenge, "status") == "VERIFIED") {
            auto state = email();
            Json mailbox = co_await std::move(state);
            co_return mailbox;
        }
        // recoverVerification has rewritten the journal record meanwhile, so the copy read above
        // is out of date and serves only as a fallback.
        auto rereading = journal.get(kEmailVerificationKey);
        std::optional<Json> recovered = co_await std::move(rereading);
        Json next = recovered.value_or(*record);
        next["challenge"] = challenge;
        // Clearing the mark lets the next call send its code; this one ends with a message asking
        // the user to check first.
        next["confirmationUnknown"] = false;
        auto keeping = journal.put(kEmailVerificationKey, next);
        co_await std::move(keeping);
        throw emailRefusal("已读取验证状态，请核对后再次确认");
    }
    Json challenge = (*record)["challenge"];
    const Json status = emailField(challenge, "status");
    const Json expires = emailField(challenge, "expiresAt");
    // An expiry equal to the current time still passes. One that is missing or not an integer is
    // not judged here, and the service decides.
    if (status == "EXPIRED" || status == "SUPERSEDED" || (expires.is_number_integer() && expires.get<qint64>() < now)) {
        throw emailRefusal("验证码已失效，请重新申请");
    }
    std::exception_ptr undecided;
    try {
        auto confirming = api.post(kBusinessEmailPath + QStringLiteral("/verification/confirm"),
                                   Json{{"challengeId", emailField(challenge, "challengeId")}, {"code", json::toStd(code)}});
        const Json data = co_await std::move(confirming);
        Json answer = objectJson(data);
        (*record)["challenge"]["status"] = "VERIFIED";
        (*record)["confirmationUnknown"] = false;
        auto keeping = journal.put(kEmailVerificationKey, *record);
        co_await std::move(keeping);
        co_return answer;
    } catch (const UserApiException& failure) {
        // After a definite refusal the record stays unchanged, so another code can be tried
        // against the same challenge.
        if (definitelyRejected(failure)) {
            throw;
        }
        undecided = std::current_exception();
    }
    (*record)["confirmationUnknown"] = true;
    // This mark sends the next call down the status-reading branch above before any code goes out
    // again.
    auto marking = journal.put(kEmailVerificationKey, *record);
    co_await std::move(marking);
    std::rethrow_exception(undecided);
}

QCoro::Task<Json> RestCommunicationRepository::changeEmail(Json state, std::optional<bool> enabled, bool unlink) const {
    const UserApi api = api_;
    const PendingOperationStore journal = journal_;
    const Json version = emailField(state, "version");
    // The version goes back to the service with either kind of change, so without an integer there
    // is nothing to send.
    if (!version.is_number_integer()) {
        throw emailRefusal("请先验证邮箱");
    }
    auto reading = journal.get(kEmailChangeKey);
    const std::optional<Json> existing = co_await std::move(reading);
    // One change at a time: a record still here means an earlier outcome is unknown, and
    // overwriting it would leave recoverEmailChange nothing to compare.
    if (existing) {
        throw emailRefusal("请先读取并核对上次修改结果");
    }
    // Holds the state expected after the change, for recoverEmailChange to compare with the
    // service's. An unlink stores null for enabled, since it is judged by the address being gone.
    const Json record{{"version", version},
                      {"email", emailField(state, "email")},
                      {"verifiedAt", emailField(state, "verifiedAt")},
                      {"unlink", unlink},
                      {"enabled", unlink || !enabled ? Json() : Json(*enabled)}};
    auto storing = journal.put(kEmailChangeKey, record);
    co_await std::move(storing);
    std::exception_ptr refusal;
    try {
        Json data;
        if (unlink) {
            auto removing = api.request(QStringLiteral("DELETE"), kBusinessEmailPath,
                                        {.query = {{QStringLiteral("version"), QString::number(version.get<qint64>())}}});
            data = co_await std::move(removing);
        } else {
            auto putting = api.put(kBusinessEmailPath, Json{{"version", version}, {"enabled", enabled.value_or(false)}});
            data = co_await std::move(putting);
        }
        Json answer = objectJson(data);
        auto clearing = journal.remove(kEmailChangeKey);
        co_await std::move(clearing);
        co_return answer;
    } catch (const UserApiException& failure) {
        // With the outcome undecided the record stays, and further changes are refused until
        // recoverEmailChange has matched it.
        if (!definitelyRejected(failure)) {
            throw;
        }
        refusal = std::current_exception();
    }
    // A definite refusal leaves nothing to recover, so the record is removed and does not block
    // the next change.
    auto clearing = journal.remove(kEmailChangeKey);
    co_await std::move(clearing);
    std::rethrow_exception(refusal);
}

QCoro::Task<Json> RestCommunicationRepository::recoverEmailChange() const {
    const PendingOperationStore journal = journal_;
    // The service's state is read before the journal; if that read fails, the exception leaves the
    // record untouched.
    auto reading = email();
    Json state = co_await std::move(reading);
    auto recordReading = journal.get(kEmailChangeKey);
    const std::optional<Json> record = co_await std::move(recordReading);
    if (record) {
        // A missing field and a null one both count as absent.
        const auto absent = [&](const char* key) { return emailField(state, key).is_null(); };
        // An unlink has landed when address and verification time are both gone. Otherwise all
        // three fields must equal the record: if it expects enabled true and the service still
        // says false, the change has not landed.
        const bool landed = emailFlag(*record, "unlink")
                                ? absent("email") && absent("verifiedAt")
                                : emailField(state, "email") == emailField(*record, "email") &&
                                      emailField(state, "verifiedAt") == emailField(*record, "verifiedAt") &&
                                      emailField(state, "enabled") == emailField(*record, "enabled");
        // A record that does not match stays in the journal, and the state is returned either way.
        if (landed) {
            auto clearing = journal.remove(kEmailChangeKey);
            co_await std::move(clearing);
        }
    }
    co_return state;
}

}  // namespace verdane
