#pragma once
// The sign-in sessions of the signed-in account, as the service knows them.
#include "features/auth/domain/auth_device_session.h"

#include <QCoroTask>
#include <QList>

namespace verdane {

class AuthDeviceSessionsService {
public:
    virtual ~AuthDeviceSessionsService() = default;

    // In the service's order. Fails with the service's or the network's error,
    // or a DataFormatException when the answer is no list of objects.
    virtual QCoro::Task<QList<AuthDeviceSession>> getSessions() = 0;
};

}  // namespace verdane
