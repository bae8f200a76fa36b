#pragma once
// Whether the service accepts an invitation code, asked before a
// registration: the code trimmed and upper-cased must be six ASCII letters or
// digits (else false without a request), then GET "/invitation/validate".
#include "core/json/json.h"

#include <QCoroTask>
#include <QString>

#include <memory>

namespace verdane {

class ApiClient;

// The envelope of the "/invitation" calls: a JSON object whose code, read
// leniently (a missing or unreadable code counts as 500), is 200; else
// ServerException "服务器响应格式无效", or one with that code and the message
// (else "请求失败"). Answers the envelope's data.
Json checkedInvitationEnvelope(const Json& body);

class InvitationCodeCheck {
public:
    explicit InvitationCodeCheck(std::shared_ptr<ApiClient> client);
    virtual ~InvitationCodeCheck() = default;

    // The code without surrounding white space, in upper case.
    static QString normalize(const QString& code);
    // Six characters, each A to Z or 0 to 9 (of a normalised code).
    static bool followsCodeRule(const QString& normalized);

    // True only when the envelope's data is exactly true; ServerException or
    // NetworkException when the service cannot say.
    virtual QCoro::Task<bool> validateInvitationCode(QString code);

private:
    std::shared_ptr<ApiClient> client_;
};

}  // namespace verdane
