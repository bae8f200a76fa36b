/*
 * Reads sign-in fields out of one stored JSON object. A field that is missing or of the wrong type
 * yields an empty string, nullopt or 0, so callers must treat these as "not there". The
 * identifiers are combined into the context key and, with the refresh token, into the request body
 * for session operations.
 */
#include "core/network/interceptors/auth_credentials.h"

namespace verdane {

AuthCredentials::AuthCredentials(Json current) : current_(std::move(current)) {
    // The getters call find() and compare with end() without checking the type again, so the value
    // must be an object from here on.
    if (!current_.is_object()) {
        current_ = Json::object();
    }
}

QString AuthCredentials::text(const char* key) const {
    const auto it = current_.find(key);
    return it != current_.end() && it->is_string() ? json::toQt(it->get<std::string>()) : QString();
}

QString AuthCredentials::userId() const { return text("userId"); }
QString AuthCredentials::token() const { return text("token"); }
QString AuthCredentials::refreshToken() const { return text("refreshToken"); }

std::optional<Json> AuthCredentials::session() const {
    const auto it = current_.find("authSession");
    if (it == current_.end() || !it->is_object()) {
        return std::nullopt;
    }
    return *it;
}

std::optional<QString> AuthCredentials::sessionId() const {
    const auto it = current_.find("authSession");
    if (it == current_.end() || !it->is_object()) {
        return std::nullopt;
    }
    const auto id = it->find("sessionId");
    if (id == it->end() || !id->is_string()) {
        return std::nullopt;
    }
    return json::toQt(id->get<std::string>());
}

qint64 AuthCredentials::generation() const {
    const auto it = current_.find("authSession");
    if (it == current_.end() || !it->is_object()) {
        return 0;
    }
    const auto generation = it->find("generation");
    // A fraction or a numeric string counts as no generation and gives 0.
    return generation != it->end() && generation->is_number_integer() ? generation->get<qint64>() : 0;
}

qint64 AuthCredentials::localAccessExpiresAt() const {
    const auto it = current_.find("localAccessExpiresAt");
    return it != current_.end() && it->is_number_integer() ? it->get<qint64>() : 0;
}

QString AuthCredentials::contextKey() const {
    // User "42" with session "s1" gives "42:s1"; without a session id, login nonce "n1" gives
    // "42:n1". The token is not part of the key, so replacing it alone leaves the key unchanged.
    const std::optional<QString> id = sessionId();
    return userId() + QLatin1Char(':') + (id ? *id : text("loginNonce"));
}

Json AuthCredentials::publicUser() const {
    Json user = Json::object();
    // A fixed list, so the tokens and authSession stay out of the result.
    for (const char* key : {"userId", "username", "phoneNumber", "role", "tavixStudent"}) {
        if (const auto it = current_.find(key); it != current_.end()) {
            user[key] = *it;
        }
    }
    return user;
}

Json AuthCredentials::operationBody(const QString& requestId) const {
    const std::optional<Json> authSession = session();
    // Stays null without a session or installation id and is sent as JSON null, while a missing
    // session id is sent as an empty string.
    Json installation;
    if (authSession && authSession->contains("installationId")) {
        installation = (*authSession)["installationId"];
    }
    return Json{{"sessionId", json::toStd(sessionId().value_or(QString()))},
                {"installationId", installation},
                {"refreshToken", json::toStd(refreshToken())},
                {"requestId", json::toStd(requestId)}};
}

}  // namespace verdane
