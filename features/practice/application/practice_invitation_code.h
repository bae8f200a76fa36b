#pragma once
// The signed-in user's own invitation code and the link that carries it.
#include <QCoroTask>
#include <QString>

namespace verdane {

class ProviderContainer;

// The code stored under "user_" + id + "_invitation_code" at once (then read
// again from the service in the background and stored when it changed), else
// the service's code (GET "/invitation/my"), which is stored. A failed read
// reaches the caller.
QCoro::Task<QString> readMyInvitationCode(ProviderContainer& container);

// The service's web host: the host of the update manifest setting.
QString practiceWebHost();

}  // namespace verdane
