/*
 * Asks for the sessions under one account's id and parses them one by one, keeping the order
 * received. The client and the user id are fixed at construction, so another account needs another
 * object.
 */
#include "features/auth/infrastructure/auth_device_sessions_api.h"

#include "core/network/api/user_api.h"

namespace verdane {

AuthDeviceSessionsApi::AuthDeviceSessionsApi(std::shared_ptr<HttpClient> client, QString userId)
    : client_(std::move(client)), userId_(std::move(userId)) {}

QCoro::Task<QList<AuthDeviceSession>> AuthDeviceSessionsApi::getSessions() {
    const UserApi api(client_, userId_);
    auto reading = api.get(QStringLiteral("/auth/sessions"));
    const Json data = co_await std::move(reading);
    QList<AuthDeviceSession> sessions;
    for (const Json& session : objectList(data)) {
        sessions.append(AuthDeviceSession::fromJson(session));
    }
    co_return sessions;
}

}  // namespace verdane
