/*
 * Fetches the user's own invitation code and binds an inviter's code through the API client. Both
 * calls send a request tied to the expected user and pass the answer through the envelope check.
 * The code rule is applied to the fetched code after the call, but to a typed code before it. Each
 * call copies the client pointer first, so the client outlives the wait even if this object does
 * not.
 */
#include "features/profile/infrastructure/invitation_code_service.h"

#include "core/error/app_exceptions.h"
#include "core/network/api/api_client.h"
#include "core/network/api/request_extra.h"
#include "core/network/snapshots/read_snapshot_store.h"

namespace verdane {
namespace {

// The user the own-code read and the binding are made for, so that they are
// dropped once that user is signed out; the binding is never repeated.
HttpOptions invitationOptions(const QString& userId, bool disableRetry) {
    HttpOptions options;
    if (!isSignedOutUserId(userId)) {
        options.extra.insert(requestExtra::expectedUserId, userId);
    }
    if (disableRetry) {
        options.extra.insert(requestExtra::disableRetry, true);
    }
    return options;
}

}  // namespace

// The base is built before the members, so it gets a copy of the pointer; moving it there would
// leave client_ empty.
InvitationCodeService::InvitationCodeService(std::shared_ptr<ApiClient> client, QString expectedUserId)
    : InvitationCodeCheck(client), client_(std::move(client)), expectedUserId_(std::move(expectedUserId)) {}

QCoro::Task<QString> InvitationCodeService::getMyInvitationCode() {
    const std::shared_ptr<ApiClient> client = client_;
    auto asking = client->get(QStringLiteral("/invitation/my"), {}, invitationOptions(expectedUserId_, false));
    const HttpResponse response = co_await std::move(asking);
    const Json data = checkedInvitationEnvelope(response.json());
    if (!data.is_object()) {
        throw ServerException(QStringLiteral("服务器返回的邀请码数据无效"));
    }
    const Json value = data.value("invitationCode", Json());
    // A code sent as a number is taken through its JSON text, so 123456 is read as "123456". A
    // missing key gives null, which is refused below.
    const QString code = (value.is_string() ? json::toQt(value.get<std::string>()) : json::dump(value)).toUpper();
    if (value.is_null() || !followsCodeRule(code)) {
        throw ServerException(QStringLiteral("服务器返回的邀请码格式无效"));
    }
    co_return code;
}

QCoro::Task<> InvitationCodeService::bindInvitationCode(QString code) {
    const QString normalized = normalize(code);
    if (!followsCodeRule(normalized)) {
        throw ServerException(QStringLiteral("邀请码应为6位大写字母或数字"));
    }
    const std::shared_ptr<ApiClient> client = client_;
    Json body = Json::object();
    body["invitationCode"] = json::toStd(normalized);
    auto sending =
        client->post(QStringLiteral("/auth/bindInvitationCode"), body, invitationOptions(expectedUserId_, true));
    const HttpResponse response = co_await std::move(sending);
    // The data of the answer is dropped; the call is made for its check alone.
    checkedInvitationEnvelope(response.json());
}

}  // namespace verdane
