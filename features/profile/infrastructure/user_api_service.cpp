/*
 * Sends the "/user" requests and turns the answers into typed responses. Each method builds its
 * options from the expected user, waits for the client and passes the answer to one of two
 * envelope readers with a function that reads the data part. The general reader hands any code on
 * to the caller, while the daily-reward reader throws unless the code is 200. The client pointer
 * is copied before the wait, so the client stays alive even if this object is destroyed meanwhile.
 */
#include "features/profile/infrastructure/user_api_service.h"

#include "core/error/app_exceptions.h"
#include "core/network/api/api_client.h"
#include "core/network/api/request_extra.h"
#include "core/network/api/service_envelope.h"
#include "core/network/diagnostics/diagnostic_interceptor.h"
#include "core/network/snapshots/read_snapshot_store.h"

namespace verdane {
namespace {

HttpOptions userRequestOptions(const QString& userId, bool disableRetry = false) {
    HttpOptions options;
    // A signed-out id is not added, so such a request carries no expected user at all.
    if (!isSignedOutUserId(userId)) {
        options.extra.insert(requestExtra::expectedUserId, userId);
    }
    if (disableRetry) {
        options.extra.insert(requestExtra::disableRetry, true);
    }
    return options;
}

// Data is read whatever the code says, so an answer with a failure code and data of the wrong
// shape throws instead of reaching the caller. Null data is not read and leaves the response
// without data, so callers need to check both the code and the data.
template <typename T, typename Read>
ApiResponse<T> readUserEnvelope(const HttpResponse& response, Read read) {
    const Json& body = response.json();
    // A list as the body, for example, gives the message "type 'array' is not a subtype of type
    // 'Map<String, dynamic>'".
    if (!body.is_object()) {
        throw TypeError(QStringLiteral("type '%1' is not a subtype of type 'Map<String, dynamic>'")
                            .arg(json::toQt(body.type_name())));
    }
    const ServiceEnvelope envelope = ServiceEnvelope::read(body);
    ApiResponse<T> answer{.code = int(envelope.code), .message = envelope.message, .data = std::nullopt};
    if (!envelope.data.is_null()) {
        answer.data = read(envelope.data);
    }
    return answer;
}

// The daily-reward calls accept only a numeric code equal to 200.
void checkDailyRewardEnvelope(const HttpResponse& response) {
    const Json& body = response.json();
    // Looking up a key needs an object, so any other body is treated as having no code and fails
    // the number test below. A code sent as the text "200" fails it too.
    const Json code = body.is_object() ? body.value("code", Json()) : Json();
    if (!code.is_number()) {
        throw FormatException(QStringLiteral("Invalid daily reward response"));
    }
    // Compared as a real, so 200 and 200.0 both pass while 200.5 does not.
    if (code.get<double>() == 200) {
        return;
    }
    // The body is known to be an object here, because the code was found in it. An error code that
    // is not text is left out rather than converted.
    const Json errorCode = body.value("errorCode", Json());
    throw ServerException(
        withDiagnosticReference(QStringLiteral("签到状态暂时无法确认，请重试"), response.requestOptions),
        {.code = int(code.get<double>()),
         .errorCode = errorCode.is_string() ? std::optional<QString>(json::toQt(errorCode.get<std::string>()))
                                            : std::nullopt,
         .data = std::nullopt});
}

// After the check: the code is 200, the message is read as any envelope's.
template <typename T, typename Read>
ApiResponse<T> readDailyRewardEnvelope(const HttpResponse& response, Read read) {
    // The check has to come first: it throws for a body that is not an object or whose code is not
    // 200, which is why 200 can be written into the answer as a constant.
    checkDailyRewardEnvelope(response);
    const Json& body = response.json();
    ApiResponse<T> answer{.code = 200, .message = service_envelope::message(body).value_or(QString()), .data = {}};
    const Json& data = service_envelope::data(body);
    if (!data.is_null()) {
        answer.data = read(data);
    }
    return answer;
}

// Hands the data through unchanged, for the updates whose answer is passed on as plain JSON.
Json noData(const Json& data) { return data; }

}  // namespace

UserApiService::UserApiService(std::shared_ptr<ApiClient> client, QString expectedUserId)
    : client_(std::move(client)), expectedUserId_(std::move(expectedUserId)) {}

QCoro::Task<ApiResponse<UserProfile>> UserApiService::getUserInfo() {
    const std::shared_ptr<ApiClient> client = client_;
    auto asking = client->get(QStringLiteral("/user/info"), {}, userRequestOptions(expectedUserId_));
    const HttpResponse response = co_await std::move(asking);
    // The reader runs UserProfile::fromJson only on data that is not null, and what that throws
    // reaches the caller unchanged.
    co_return readUserEnvelope<UserProfile>(response, [](const Json& data) { return UserProfile::fromJson(data); });
}

QCoro::Task<ApiResponse<DailyRewardStatus>> UserApiService::getDailyRewardStatus() {
    const std::shared_ptr<ApiClient> client = client_;
    auto asking =
        client->get(QStringLiteral("/user/daily-reward/status"), {}, userRequestOptions(expectedUserId_));
    const HttpResponse response = co_await std::move(asking);
    co_return readDailyRewardEnvelope<DailyRewardStatus>(
        response, [](const Json& data) { return DailyRewardStatus::fromJson(data); });
}

QCoro::Task<ApiResponse<DailyRewardClaimResult>> UserApiService::claimDailyReward() {
    const std::shared_ptr<ApiClient> client = client_;
    // The claim has no body, and the true turns retries off, so a lost answer is not followed by a
    // second claim. The status call above only reads and leaves retries as they are.
    auto asking = client->post(QStringLiteral("/user/daily-reward/claim"), std::nullopt,
                               userRequestOptions(expectedUserId_, true));
    const HttpResponse response = co_await std::move(asking);
    co_return readDailyRewardEnvelope<DailyRewardClaimResult>(
        response, [](const Json& data) { return DailyRewardClaimResult::fromJson(data); });
}

QCoro::Task<ApiResponse<BalanceLedgerPage>> UserApiService::getBalanceLedger(std::optional<QString> changeType,
                                                                             int page) {
    const std::shared_ptr<ApiClient> client = client_;
    QueryParameters query;
    // Without a change type the parameter is left out instead of being sent empty. Page 2 of the
    // "EARN" entries asks for changeType=EARN, page=2 and size=20, in that order.
    if (changeType) {
        query.push_back({QStringLiteral("changeType"), *changeType});
    }
    query.push_back({QStringLiteral("page"), QString::number(page)});
    query.push_back({QStringLiteral("size"), QString::number(kBalanceLedgerPageSize)});
    auto asking = client->get(QStringLiteral("/user/balance/ledger"), query, userRequestOptions(expectedUserId_));
    const HttpResponse response = co_await std::move(asking);
    co_return readUserEnvelope<BalanceLedgerPage>(
        response, [](const Json& data) { return BalanceLedgerPage::fromJson(data); });
}

QCoro::Task<ApiResponse<BalanceOverview>> UserApiService::getBalanceOverview() {
    const std::shared_ptr<ApiClient> client = client_;
    auto asking = client->get(QStringLiteral("/user/balance/overview"), {}, userRequestOptions(expectedUserId_));
    const HttpResponse response = co_await std::move(asking);
    co_return readUserEnvelope<BalanceOverview>(response,
                                                [](const Json& data) { return BalanceOverview::fromJson(data); });
}

QCoro::Task<ApiResponse<Json>> UserApiService::updateProfile(UpdateProfileRequest request) {
    const std::shared_ptr<ApiClient> client = client_;
    // The body comes from toUpdateBody, not toJson, because toJson would also send the unset
    // fields as nulls. Retries are not turned off here, unlike in the claim.
    auto sending = client->post(QStringLiteral("/user/updateProfile"), request.toUpdateBody(),
                                userRequestOptions(expectedUserId_));
    const HttpResponse response = co_await std::move(sending);
    co_return readUserEnvelope<Json>(response, noData);
}

QCoro::Task<ApiResponse<Json>> UserApiService::updateBio(UpdateBioRequest request) {
    const std::shared_ptr<ApiClient> client = client_;
    // The request has a single field, so its toJson is the body as it stands.
    auto sending =
        client->post(QStringLiteral("/user/updateBio"), request.toJson(), userRequestOptions(expectedUserId_));
    const HttpResponse response = co_await std::move(sending);
    co_return readUserEnvelope<Json>(response, noData);
}

}  // namespace verdane
