/*
 * Acts as one signed-in device: the constructor logs in and keeps the token, and later calls send
 * it as a bearer header. The account must have been seeded before, with the phone number used
 * here.
 */
#include "tests/tools/service_user.h"

#include "tests/tools/curl_client.h"

#include <stdexcept>

namespace verdane::test {

void ServiceUser::seedAccount(TestService& service, const char* userId, const char* phone) {
    service.setState(QStringLiteral("auth"),
                     Json{{"users", Json::array({Json{{"userId", userId}, {"phoneNumber", phone}, {"password", "secret1"}}})}});
}

ServiceUser::ServiceUser(const TestService& service, const char* installationId, const char* phone)
    : service_(service) {
    // token_ is still empty during this call, so the login goes out without an Authorization
    // header.
    const Json answer = call("POST", "/api/auth/login",
                             {{"phoneNumber", phone},
                              {"password", "secret1"},
                              {"session", {{"installationId", installationId}, {"deviceName", "test"}}}});
    // is_object() is asked first because value() throws on anything but an object, such as the
    // discarded JSON of an unreadable answer.
    if (!answer.is_object() || answer.value("code", 0) != 200) {
        throw std::runtime_error("the test user could not sign in: " + answer.dump());
    }
    token_ = answer["data"]["token"].get<std::string>();
}

Json ServiceUser::call(const QByteArray& method, const QString& path, const Json& body,
                       const QList<QByteArray>& headers) const {
    CurlRequest request{.method = method, .headers = {"Content-Type: application/json"}};
    request.headers.append(headers);
    // A null body sends nothing, while an empty object is sent as {}.
    if (!body.is_null()) {
        request.body = QByteArray::fromStdString(body.dump());
    }
    if (!token_.empty()) {
        request.headers.append(QByteArray::fromStdString("Authorization: Bearer " + token_));
    }
    const CurlResult result = curlFetch(service_.url(path), request);
    return Json::parse(result.body.toStdString(), nullptr, false);
}

}  // namespace verdane::test
