/*
 * Posts the account requests through the API client and turns each answer into a typed envelope or
 * an exception. Password login, code login and registration share postSession and its strict
 * reading in sessionResponse. Password reset and cancellation share postWithoutData, and
 * verification codes have a reader of their own. The two static readers use no member, so they can
 * judge an answer without a service object.
 */
#include "features/auth/infrastructure/auth_api_service.h"

#include "core/error/app_exceptions.h"
#include "core/error/data_format_exception.h"
#include "core/network/api/api_client.h"
#include "core/network/diagnostics/diagnostic_interceptor.h"

namespace verdane {
namespace {

std::optional<QString> errorCodeText(const Json& body) {
    const auto it = body.find("errorCode");
    if (it == body.end() || it->is_null()) {
        return std::nullopt;
    }
    // An error code that is no text is kept in its JSON form, so 1001 becomes "1001".
    return it->is_string() ? json::toQt(it->get<std::string>()) : json::toQt(it->dump());
}

std::optional<QString> messageText(const Json& body) {
    const auto it = body.find("message");
    return it != body.end() && it->is_string() ? std::optional(json::toQt(it->get<std::string>())) : std::nullopt;
}

// Carries the HTTP status as its code, because the envelope's own code is missing, unusable or 200
// at the places that throw this.
ServerException incomplete(const HttpResponse& response) {
    return ServerException(kIncompleteSessionAnswer,
                           {.code = response.statusCode, .errorCode = std::nullopt, .data = std::nullopt});
}

}  // namespace

AuthApiService::AuthApiService(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

// Checks from the outside in: first the envelope, then its code, then the account data. A refusal
// by the service thus shows the service's message, and only a malformed envelope or incomplete
// data under code 200 shows kIncompleteSessionAnswer.
ApiResponse<AuthResponse> AuthApiService::sessionResponse(const HttpResponse& response) {
    const Json& body = response.json();
    if (!body.is_object() || !body.contains("code") || !body["code"].is_number_integer()) {
        throw incomplete(response);
    }
    const qint64 code = body["code"].get<qint64>();
    if (code != 200) {
        const std::optional<QString> message = messageText(body);
        // A message of white space alone counts as none. Otherwise the message is used as sent,
        // since the trimming serves only the test.
        const QString shown = message && !message->trimmed().isEmpty() ? *message : QStringLiteral("认证请求未完成");
        throw ServerException(withDiagnosticReference(shown, response.requestOptions),
                              {.code = int(code), .errorCode = errorCodeText(body), .data = std::nullopt});
    }
    const auto data = body.find("data");
    // expiresIn must be an integer already here: 3600 passes, while 3600.0 and "3600" count as an
    // incomplete answer.
    if (data == body.end() || !data->is_object() || !data->contains("expiresIn") ||
        !(*data)["expiresIn"].is_number_integer()) {
        throw incomplete(response);
    }
    // A copy, because the answer's body is const and the username may have to be filled in.
    // fromJson requires a username, so without this step an account that has none could not sign
    // in.
    Json account = *data;
    if (!account.contains("username") || account["username"].is_null()) {
        account["username"] = "";
    }
    ApiResponse<AuthResponse> result;
    result.code = 200;
    result.message = messageText(body).value_or(QString());
    // Callers of the login methods then get the same ServerException for a missing token as for
    // missing data, not a parsing error.
    try {
        result.data = AuthResponse::fromJson(account);
    } catch (const DataFormatException&) {
        throw incomplete(response);
    }
    return result;
}

// Unlike sessionResponse, a refusal here carries the HTTP status as its code, not the envelope's
// code; the service's errorCode goes along when there is one.
ApiResponse<Json> AuthApiService::verificationCodeResponse(const HttpResponse& response) {
    const Json& body = response.json();
    if (!body.is_object() || !body.contains("code") || !body["code"].is_number()) {
        throw ServerException(withDiagnosticReference(QStringLiteral("服务器响应格式不正确"), response.requestOptions),
                              {.code = response.statusCode, .errorCode = std::nullopt, .data = std::nullopt});
    }
    if (body["code"] == 200) {
        // The true lets a success without a message pass; the message is then empty.
        return readApiResponseWithoutData(body, true);
    }
    throw ServerException(
        withDiagnosticReference(messageText(body).value_or(QStringLiteral("验证码发送失败")), response.requestOptions),
        {.code = response.statusCode, .errorCode = errorCodeText(body), .data = std::nullopt});
}

QCoro::Task<ApiResponse<AuthResponse>> AuthApiService::postSession(QString path, Json body) {
    // The local copy keeps the client alive until the answer is there, even if this service is
    // destroyed meanwhile. After the wait no member is touched, and new code here should keep to
    // that.
    const std::shared_ptr<ApiClient> client = client_;
    auto sending = client->post(std::move(path), std::move(body));
    const HttpResponse response = co_await std::move(sending);
    co_return sessionResponse(response);
}

// An envelope with a code other than 200 is returned, not thrown, so callers have to look at the
// code of the result. An envelope of the wrong shape throws DataFormatException.
QCoro::Task<ApiResponse<Json>> AuthApiService::postWithoutData(QString path, Json body) {
    const std::shared_ptr<ApiClient> client = client_;
    auto sending = client->post(std::move(path), std::move(body));
    const HttpResponse response = co_await std::move(sending);
    // The service acted when it answered 200, whether or not it added a message.
    co_return readApiResponseWithoutData(response.json(), true);
}

QCoro::Task<ApiResponse<AuthResponse>> AuthApiService::login(LoginRequest request) {
    // Not a coroutine itself: the body is built before the call, so the task depends on nothing of
    // the request after this returns.
    return postSession(QStringLiteral("/auth/login"), request.toJson());
}

QCoro::Task<ApiResponse<AuthResponse>> AuthApiService::loginByCode(LoginByCodeRequest request) {
    return postSession(QStringLiteral("/auth/loginByCode"), request.toJson());
}

QCoro::Task<ApiResponse<AuthResponse>> AuthApiService::registerAccount(RegisterRequest request) {
    return postSession(QStringLiteral("/auth/register"), request.toJson());
}

QCoro::Task<ApiResponse<Json>> AuthApiService::sendVerificationCode(SendVerificationCodeRequest request) {
    const std::shared_ptr<ApiClient> client = client_;
    auto sending = client->post(QStringLiteral("/auth/sendVerificationCode"), request.toJson());
    const HttpResponse response = co_await std::move(sending);
    co_return verificationCodeResponse(response);
}

QCoro::Task<ApiResponse<Json>> AuthApiService::resetPassword(ResetPasswordRequest request) {
    return postWithoutData(QStringLiteral("/auth/resetPasswordByCode"), request.toJson());
}

QCoro::Task<ApiResponse<Json>> AuthApiService::cancelAccount() {
    // Sends an empty object as the body; the request names no account itself.
    return postWithoutData(QStringLiteral("/user/cancelAccount"), Json::object());
}

}  // namespace verdane
