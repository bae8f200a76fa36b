#pragma once
// A user of the test service on one device: signs in over the wire and makes
// JSON calls with its token.
#include "core/json/json.h"
#include "tests/support/test_service.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <string>

namespace verdane::test {

class ServiceUser {
public:
    // Makes the account `userId` with `phone` (password "secret1") the only one.
    static void seedAccount(TestService& service, const char* userId = "u1", const char* phone = "13800000001");

    // Signs the account of `phone` in from the device `installationId`.
    ServiceUser(const TestService& service, const char* installationId = "i-1", const char* phone = "13800000001");

    // The answer's envelope (discarded JSON when the answer was not JSON).
    Json call(const QByteArray& method, const QString& path, const Json& body = nullptr,
              const QList<QByteArray>& headers = {}) const;
    const std::string& token() const { return token_; }

private:
    const TestService& service_;
    std::string token_;
};

}  // namespace verdane::test
