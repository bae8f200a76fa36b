/*
 * Turns a login or refresh answer into the credentials object the session store keeps, or throws
 * the same problem for every rule that is missed. The checks run in two passes: the first settles
 * presence and JSON type, the second reads the values. This order matters because a typed read of
 * a field of another type would throw a JSON error instead of the problem callers expect.
 */
#include "core/auth/auth_session_validation.h"

#include "core/network/interceptors/auth_session_problem.h"
#include "core/patterns/anchored_expression.h"

#include <QRegularExpression>
#include <QUuid>

namespace verdane::auth_session {
namespace {

bool isText(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string();
}

// A number written with a fraction does not pass: 3600 is an integer here, 3600.0 is not.
bool isInteger(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_number_integer();
}

}  // namespace

QString textField(const Json& object, const char* key) {
    return object.is_object() && isText(object, key) ? json::toQt(object[key].get<std::string>()) : QString();
}

Json validatedCredentials(const Json& answer, const Json& expectedInstallationId, qint64 nowMs) {
    static const QRegularExpression sessionPattern =
        anchoredExpression(QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}"));
    const auto refuse = [] {
        return AuthSessionProblem(QStringLiteral("AUTH_SESSION_PROTOCOL_REQUIRED"),
                                  QStringLiteral("服务器未返回完整的多设备登录信息，请稍后重试"));
    };
    if (!answer.is_object() || !answer.contains("authSession") || !answer["authSession"].is_object()) {
        throw refuse();
    }
    const Json& session = answer["authSession"];
    // The expected id must itself be text: without that test, a null expected id would equal a
    // null installationId in the answer and pass.
    const bool shaped = session.contains("installationId") && session["installationId"] == expectedInstallationId &&
                        expectedInstallationId.is_string() && isText(session, "sessionId") &&
                        isInteger(session, "generation") && isText(answer, "userId") && isText(answer, "token") &&
                        isText(answer, "refreshToken") && isInteger(answer, "expiresIn");
    if (!shaped) {
        throw refuse();
    }
    // Zero is a valid generation but not a valid lifetime, and a session that is present but not
    // active is refused like a malformed one.
    const bool valid = !textField(answer, "userId").isEmpty() && !textField(answer, "token").isEmpty() &&
                       !textField(answer, "refreshToken").isEmpty() && answer["expiresIn"].get<qint64>() > 0 &&
                       session["generation"].get<qint64>() >= 0 && session.contains("active") &&
                       session["active"].is_boolean() && session["active"].get<bool>() &&
                       sessionPattern.match(textField(session, "sessionId")).hasMatch();
    if (!valid) {
        throw refuse();
    }
    Json credentials = answer;
    credentials["authSession"] = session;
    // Counted from the caller's clock, so the service's own time plays no part: nowMs 1000000 with
    // expiresIn 3600 gives 4600000.
    credentials["localAccessExpiresAt"] = nowMs + answer["expiresIn"].get<qint64>() * 1000;
    return credentials;
}

QString newId() { return QUuid::createUuid().toString(QUuid::WithoutBraces).toLower(); }

QString unpaddedBase64Url(const QString& text) {
    return QString::fromLatin1(text.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

}  // namespace verdane::auth_session
