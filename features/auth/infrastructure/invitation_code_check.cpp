/*
 * Asks the service about an invitation code after a local check of its form. An answer that cannot
 * be read, or whose code is not 200, is thrown as a ServerException instead of being returned as
 * false. The caller can so tell a rejected code from a check that failed.
 */
#include "features/auth/infrastructure/invitation_code_check.h"

#include "core/error/app_exceptions.h"
#include "core/network/api/api_client.h"
#include "core/utils/patterns/anchored_expression.h"

#include <QRegularExpression>

namespace verdane {
namespace {

// Accepts the code as a number or as text: 200, 200.0 and " 200 " all give 200. Text that is no
// whole number and values of other kinds give 500, so they count as a failure.
int envelopeCode(const Json& value) {
    if (value.is_number_integer()) {
        return int(value.get<qint64>());
    }
    if (value.is_number()) {
        return int(value.get<double>());
    }
    if (value.is_string()) {
        bool ok = false;
        const int parsed = json::toQt(value.get<std::string>()).trimmed().toInt(&ok);
        return ok ? parsed : 500;
    }
    return 500;
}

}  // namespace

InvitationCodeCheck::InvitationCodeCheck(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

QCoro::Task<bool> InvitationCodeCheck::validateInvitationCode(QString code) {
    static const QRegularExpression pattern = anchoredExpression(QStringLiteral("[A-Z0-9]{6}"));
    // The form in which the code is checked is also the one sent: " ab12cd " is asked about as
    // "AB12CD".
    const QString normalised = code.trimmed().toUpper();
    if (!pattern.match(normalised).hasMatch()) {
        co_return false;
    }
    // Held locally so that the client outlives the wait even if this object does not.
    const std::shared_ptr<ApiClient> client = client_;
    auto asking = client->get(QStringLiteral("/invitation/validate"), {{QStringLiteral("code"), normalised}});
    const HttpResponse response = co_await std::move(asking);
    const Json& body = response.json();
    if (!body.is_object()) {
        throw ServerException(QStringLiteral("服务器响应格式无效"));
    }
    // A missing code is read as null here, which envelopeCode turns into 500, so an answer without
    // a code throws below.
    const int status = envelopeCode(body.value("code", Json()));
    if (status != 200) {
        const auto message = body.find("message");
        throw ServerException(message != body.end() && message->is_string() ? json::toQt(message->get<std::string>())
                                                                            : QStringLiteral("请求失败"),
                              {.code = status, .errorCode = std::nullopt, .data = std::nullopt});
    }
    const auto data = body.find("data");
    co_return data != body.end() && data->is_boolean() && data->get<bool>();
}

}  // namespace verdane
