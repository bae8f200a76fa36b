#pragma once
// Checks of the service's login and refresh answers before they become the
// stored credentials, and the small helpers the session store shares.
#include "core/json/json.h"

#include <QString>

namespace verdane::auth_session {

// The answer with `localAccessExpiresAt` = nowMs + expiresIn × 1000, or the
// problem "AUTH_SESSION_PROTOCOL_REQUIRED" when any rule of the
// multi-device session is missed.
Json validatedCredentials(const Json& answer, const Json& expectedInstallationId, qint64 nowMs);

// A new lower-case UUID version 4.
QString newId();

// The unpadded base64url form of the UTF-8 bytes of `text`.
QString unpaddedBase64Url(const QString& text);

// The field as text, empty when it is absent or not text.
QString textField(const Json& object, const char* key);

}  // namespace verdane::auth_session
