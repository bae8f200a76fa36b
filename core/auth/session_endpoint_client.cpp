/*
 * Sends one session request and reduces its outcome to the envelope's data object or an
 * AuthSessionProblem. A failed HTTP answer with an object body and an HTTP success whose envelope
 * carries another code than 200 both go through refusal, so callers handle a single form of
 * failure.
 */
#include "core/auth/session_endpoint_client.h"

#include "core/network/api/request_extra.h"
#include "core/network/diagnostics/diagnostic_interceptor.h"
#include "core/network/http/platform_client.h"
#include "core/network/interceptors/auth_session_problem.h"
#include "core/platform/api_config.h"

namespace verdane {
namespace {

const QString kRequestFailed = QStringLiteral("AUTH_REQUEST_FAILED");
const QString kNotCompleted = QStringLiteral("认证请求未完成");

// A text field as text (a number as its digits); none when absent, null or of another type.
std::optional<QString> fieldText(const Json& object, const char* key) {
    const auto it = object.find(key);
    if (it == object.end()) {
        return std::nullopt;
    }
    if (it->is_string()) {
        return json::toQt(it->get<std::string>());
    }
    if (it->is_number()) {
        return json::toQt(it->dump());
    }
    return std::nullopt;
}

// The two fallbacks are independent: a body with only a message keeps that message under
// AUTH_REQUEST_FAILED.
AuthSessionProblem refusal(const Json& body, std::optional<int> status) {
    return AuthSessionProblem(fieldText(body, "errorCode").value_or(kRequestFailed),
                              fieldText(body, "message").value_or(kNotCompleted), status);
}

}  // namespace

SessionEndpointClient::SessionEndpointClient(const ApiConfig& config, std::shared_ptr<DiagnosticStore> diagnostics) {
    HttpBaseOptions base;
    base.baseUrl = config.apiBaseUrl();
    base.connectTimeout = std::chrono::seconds(10);
    base.sendTimeout = std::chrono::seconds(10);
    base.receiveTimeout = std::chrono::seconds(10);
    base.headers.set(QStringLiteral("Content-Type"), QStringLiteral("application/json"));
    base.headers.set(QStringLiteral("Accept"), QStringLiteral("application/json"));
    base.maxAnswerBytes = config.maxAnswerBytes();
    client_ = createPlatformClient(std::move(base));
    client_->addInterceptor(std::make_shared<DiagnosticInterceptor>(std::move(diagnostics)));
}

void SessionEndpointClient::close() { client_->close(true); }

QCoro::Task<Json> SessionEndpointClient::post(QString path, Json body) {
    // The local share keeps the HTTP client alive while the request is out; nothing of this object
    // is used after the wait.
    const std::shared_ptr<HttpClient> client = client_;
    HttpOptions options;
    options.extra.insert(requestExtra::disableRetry, true);
    std::optional<HttpResponse> response;
    try {
        auto sending = client->post(std::move(path), std::move(body), std::move(options));
        response = co_await std::move(sending);
    } catch (const HttpClientException& failure) {
        const std::optional<HttpResponse>& answer = failure.response();
        const std::optional<int> status = answer ? std::optional(answer->statusCode) : std::nullopt;
        // An object body is taken as the service's own refusal. With no answer, or a body such as
        // a proxy's HTML page, it stays open whether the service carried out the request, so the
        // problem has a code of its own.
        if (answer && answer->json().is_object()) {
            throw refusal(answer->json(), status);
        }
        throw AuthSessionProblem(QStringLiteral("AUTH_NETWORK_UNCERTAIN"),
                                 QStringLiteral("网络连接失败，请检查网络设置"), status);
    }
    const Json& envelope = response->json();
    const auto code = envelope.is_object() ? envelope.find("code") : envelope.end();
    if (envelope.is_object() && code != envelope.end() && code->is_number_integer()) {
        const qint64 value = code->get<qint64>();
        if (value != 200) {
            // An envelope code in the HTTP error range becomes the status: 401 inside an HTTP 200
            // answer is reported as 401, while 1001 leaves the status at 200.
            const int status = value >= 400 && value <= 599 ? int(value) : response->statusCode;
            throw refusal(envelope, status);
        }
        // A code of 200 without a data object falls through to the problem below, as do a body
        // that is not an object and a code sent as text.
        const auto data = envelope.find("data");
        if (data != envelope.end() && data->is_object()) {
            co_return *data;
        }
    }
    throw AuthSessionProblem(QStringLiteral("AUTH_RESPONSE_INVALID"),
                             QStringLiteral("服务器认证响应不完整，请恢复原请求"));
}

}  // namespace verdane
