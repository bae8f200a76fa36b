#pragma once
// One sign-in session of the account as the service lists it on the
// signed-in devices page. Keys the page does not use are ignored; a key of
// the wrong kind reads as absent.
#include "core/json/json.h"

#include <QString>

#include <optional>

namespace verdane {

struct AuthDeviceSession {
    QString deviceName;
    QString platform;
    // The session is still valid.
    bool active = false;
    // Epoch milliseconds of the session's last token refresh.
    std::optional<qint64> lastRefreshedAt;
    // The session of this device.
    bool current = false;

    static AuthDeviceSession fromJson(const Json& json);
    bool operator==(const AuthDeviceSession&) const = default;
};

}  // namespace verdane
