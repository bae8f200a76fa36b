#pragma once
// Whether the service accepts an invitation code, asked before a
// registration: the code trimmed and upper-cased must be six ASCII letters or
// digits (else false without a request), then GET "/invitation/validate".
#include <QCoroTask>
#include <QString>

#include <memory>

namespace verdane {

class ApiClient;

class InvitationCodeCheck {
public:
    explicit InvitationCodeCheck(std::shared_ptr<ApiClient> client);
    virtual ~InvitationCodeCheck() = default;

    // True only when the envelope's data is exactly true; ServerException or
    // NetworkException when the service cannot say.
    virtual QCoro::Task<bool> validateInvitationCode(QString code);

private:
    std::shared_ptr<ApiClient> client_;
};

}  // namespace verdane
