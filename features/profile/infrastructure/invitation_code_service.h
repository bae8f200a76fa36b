#pragma once
// The "/invitation" endpoints and the binding of an inviter's code. A code is
// six upper-case letters or digits once trimmed and upper-cased; a code that
// breaks the rule never reaches the service. The envelope's code is read
// leniently (a missing or unreadable code counts as 500).
#include "core/network/api/invitation_code_check.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace verdane {

class ApiClient;

class InvitationCodeService : public InvitationCodeCheck {
public:
    explicit InvitationCodeService(std::shared_ptr<ApiClient> client, QString expectedUserId = {});

    // validateInvitationCode (of the registration's check): true only when the envelope's data is exactly true.
    // ServerException "服务器返回的邀请码数据无效" / "服务器返回的邀请码格式无效" for an unusable answer.
    QCoro::Task<QString> getMyInvitationCode();
    // ServerException "邀请码应为6位大写字母或数字" without a request for a code that breaks the rule.
    QCoro::Task<> bindInvitationCode(QString code);

private:
    std::shared_ptr<ApiClient> client_;
    QString expectedUserId_;
};

}  // namespace verdane
