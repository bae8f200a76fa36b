#pragma once
// GET "/auth/sessions" through a UserApi of one account.
#include "features/auth/domain/auth_device_sessions_service.h"

#include <QString>

#include <memory>

namespace verdane {

class HttpClient;

class AuthDeviceSessionsApi : public AuthDeviceSessionsService {
public:
    AuthDeviceSessionsApi(std::shared_ptr<HttpClient> client, QString userId);

    QCoro::Task<QList<AuthDeviceSession>> getSessions() override;

private:
    std::shared_ptr<HttpClient> client_;
    QString userId_;
};

}  // namespace verdane
