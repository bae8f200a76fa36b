/*
 * Turns one entry of the session list into an AuthDeviceSession and refuses no input: a missing
 * key or a value of another kind leaves that field at its default. Input that is no object gives a
 * session with defaults throughout.
 */
#include "features/auth/domain/auth_device_session.h"

namespace verdane {
namespace {

QString deviceSessionText(const Json& session, const char* key) {
    const auto it = session.find(key);
    return it != session.end() && it->is_string() ? json::toQt(it->get<std::string>()) : QString();
}

bool deviceSessionFlag(const Json& session, const char* key) {
    const auto it = session.find(key);
    return it != session.end() && it->is_boolean() && it->get<bool>();
}

}  // namespace

AuthDeviceSession AuthDeviceSession::fromJson(const Json& json) {
    AuthDeviceSession session;
    if (!json.is_object()) {
        return session;
    }
    session.deviceName = deviceSessionText(json, "deviceName");
    session.platform = deviceSessionText(json, "platform");
    session.active = deviceSessionFlag(json, "active");
    session.current = deviceSessionFlag(json, "current");
    const auto refreshed = json.find("lastRefreshedAt");
    // Whole numbers and fractions both count, and a fraction is cut: 1700000000123.9 gives
    // 1700000000123. Without a number the optional stays empty, which is not the same as a time of
    // 0.
    if (refreshed != json.end() && refreshed->is_number()) {
        session.lastRefreshedAt =
            refreshed->is_number_float() ? qint64(refreshed->get<double>()) : refreshed->get<qint64>();
    }
    return session;
}

}  // namespace verdane
