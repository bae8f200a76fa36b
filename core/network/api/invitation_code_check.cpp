/*
 * Normalises a code, checks its form locally and only then asks the service, whose answer must
 * pass the envelope check before its data is read. A malformed code and data other than true both
 * give false, while an envelope code other than 200 throws, so a caller can tell a code that is
 * not valid from one that could not be checked.
 */
#include "core/network/api/invitation_code_check.h"

#include "core/error/app_exceptions.h"
#include "core/network/api/api_client.h"
#include "core/patterns/anchored_expression.h"

#include <QRegularExpression>

namespace verdane {
namespace {

// Reads 200, 200.0 and " 200 " all as 200. A real loses its fraction; text that is not a whole
// number, such as "2e2", gives 500, as does any other kind of value.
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

Json checkedInvitationEnvelope(const Json& body) {
    if (!body.is_object()) {
        throw ServerException(QStringLiteral("服务器响应格式无效"));
    }
    const int status = envelopeCode(body.value("code", Json()));
    if (status != 200) {
        const auto message = body.find("message");
        const bool hasMessage = message != body.end() && !message->is_null();
        throw ServerException(hasMessage ? (message->is_string() ? json::toQt(message->get<std::string>())
                                                                 : json::dump(*message))
                                         : QStringLiteral("请求失败"),
                              {.code = status, .errorCode = std::nullopt, .data = std::nullopt});
    }
    // A success without data gives null, which the validation below reads as false.
    return body.value("data", Json());
}

InvitationCodeCheck::InvitationCodeCheck(std::shared_ptr<ApiClient> client) : client_(std::move(client)) {}

QString InvitationCodeCheck::normalize(const QString& code) { return code.trimmed().toUpper(); }

bool InvitationCodeCheck::followsCodeRule(const QString& normalized) {
    static const QRegularExpression pattern = anchoredExpression(QStringLiteral("[A-Z0-9]{6}"));
    return pattern.match(normalized).hasMatch();
}

QCoro::Task<bool> InvitationCodeCheck::validateInvitationCode(QString code) {
    const QString normalised = normalize(code);
    if (!followsCodeRule(normalised)) {
        co_return false;
    }
    // The coroutine's own hold keeps the client alive while the request is out, even if this
    // object is destroyed meanwhile.
    const std::shared_ptr<ApiClient> client = client_;
    auto asking = client->get(QStringLiteral("/invitation/validate"), {{QStringLiteral("code"), normalised}});
    const HttpResponse response = co_await std::move(asking);
    const Json data = checkedInvitationEnvelope(response.json());
    co_return data.is_boolean() && data.get<bool>();
}

}  // namespace verdane
