#pragma once
// The signed-in credentials of the session store, read-only: a copy of the
// stored `current` object with getters. The context key names one sign-in;
// every step that must not act on a later sign-in compares it.
#include "core/json/json.h"

#include <QString>

#include <optional>

namespace verdane {

class AuthCredentials {
public:
    explicit AuthCredentials(Json current);

    QString userId() const;
    QString token() const;
    QString refreshToken() const;
    // A copy of `authSession`; none for a sign-in imported from the older storage.
    std::optional<Json> session() const;
    std::optional<QString> sessionId() const;
    qint64 generation() const;
    qint64 localAccessExpiresAt() const;
    // userId ":" sessionId, or userId ":" loginNonce without a session.
    QString contextKey() const;
    // Those of userId, username, phoneNumber, role and tavixStudent that are present.
    Json publicUser() const;
    // The body of the refresh and logout requests.
    Json operationBody(const QString& requestId) const;

    const Json& json() const { return current_; }

private:
    QString text(const char* key) const;
    Json current_;
};

}  // namespace verdane
