/*
 * Asks the service for bootstrap information and unwraps the answer's envelope. getBootstrap()
 * awaits the HTTP call, responseData() either returns the payload or throws, and only a payload
 * reaches the domain parser.
 */
#include "features/bootstrap/infrastructure/app_bootstrap_api_service.h"

#include "core/error/app_exceptions.h"
#include "core/network/api/api_client.h"
#include "features/bootstrap/domain/bootstrap_value_rules.h"

#include <algorithm>
#include <climits>

namespace verdane {

AppBootstrapApiService::AppBootstrapApiService(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

QCoro::Task<AppBootstrapData> AppBootstrapApiService::getBootstrap(qint64 buildNumber, QString platform) {
    // The coroutine's own reference keeps the client alive until the answer is in, even if this
    // service is destroyed meanwhile.
    const std::shared_ptr<ApiClient> client = client_;
    auto getting = client->get(QStringLiteral("/app/bootstrap"),
                               {{QStringLiteral("platform"), platform},
                                {QStringLiteral("currentBuildNumber"), QString::number(buildNumber)}});
    const HttpResponse response = co_await std::move(getting);
    co_return AppBootstrapData::fromJson(responseData(response.json()));
}

Json AppBootstrapApiService::responseData(const Json& body) {
    if (!body.is_object()) {
        throw ServerException(QStringLiteral("启动信息响应格式无效"));
    }
    // A missing or unreadable code counts as 500, so an envelope without one fails even when it
    // carries data. The text "200" passes like the number.
    const qint64 code = bootstrapValue::integerOrNone(body, "code").value_or(500);
    const Json data = bootstrapValue::member(body, "data");
    if (code == 200 && !data.is_null()) {
        return data;
    }
    // The default message replaces only a missing or null one; an empty text is passed on as it
    // is.
    const QString message = bootstrapValue::member(body, "message").is_null() ? QStringLiteral("启动信息查询失败")
                                                                              : bootstrapValue::text(body, "message");
    // The exception's code is an int, so a larger 64-bit code is held at the int limits.
    throw ServerException(message, ServerExceptionFields{.code = int(std::clamp<qint64>(code, INT_MIN, INT_MAX)),
                                                         .errorCode = bootstrapValue::textOrNone(body, "errorCode"),
                                                         .data = std::nullopt});
}

}  // namespace verdane
