// How the test service refuses a token, as the client's authorization step
// reads the answer: "AUTH_SESSION_INVALID" (sign out at once) only for a
// session that has ended; a token that was renewed, or one it cannot read,
// gets a plain 401 that the client answers with a refresh.
#include "tests/support/test_service.h"
#include "tests/tools/curl_client.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

class SessionRefusalTest : public TestServiceTest {
protected:
    void SetUp() override {
        TestServiceTest::SetUp();
        service().setState(QStringLiteral("auth"),
                           Json{{"users", Json::array({Json{{"userId", "u1"},
                                                            {"phoneNumber", "13800000001"},
                                                            {"password", "secret1"}}})}});
    }
    Json post(const char* path, const Json& body) {
        const CurlResult result = curlFetch(
            service().url(path),
            {.method = "POST", .body = QByteArray::fromStdString(body.dump()), .headers = {"Content-Type: application/json"}});
        return Json::parse(result.body.toStdString());
    }
    // The data of a new sign-in of u1.
    Json login() {
        const Json answer = post("/api/auth/login", {{"phoneNumber", "13800000001"},
                                                     {"password", "secret1"},
                                                     {"session", {{"installationId", "i-1"}, {"deviceName", "test"}}}});
        EXPECT_EQ(answer["code"], 200) << answer.dump();
        return answer["data"];
    }
    static Json operation(const Json& data, const char* requestId) {
        return Json{{"installationId", "i-1"},
                    {"sessionId", data["authSession"]["sessionId"]},
                    {"refreshToken", data["refreshToken"]},
                    {"requestId", requestId}};
    }
    // The change feed's answer to a request with `authorization` (none when empty).
    std::pair<long, Json> feed(const std::string& token) {
        CurlRequest request;
        if (!token.empty()) {
            request.headers.append(QByteArray::fromStdString("Authorization: Bearer " + token));
        }
        const CurlResult result = curlFetch(service().url("/api/sync/changes"), request);
        return {result.status, Json::parse(result.body.toStdString())};
    }
};

TEST_F(SessionRefusalTest, OnlyAnEndedSessionIsDeclaredInvalid) {
    const Json first = login();
    const std::string firstToken = first["token"];
    const Json renewed = post("/api/auth/sessions/refresh", operation(first, "r-1"))["data"];
    const std::string renewedToken = renewed["token"];
    std::string forged = renewedToken;
    forged.back() = forged.back() == '0' ? '1' : '0';

    struct Case {
        const char* name;
        std::string token;
        const char* errorCode;  // nullptr: answered
    };
    const Case beforeLogout[] = {
        {"the current token", renewedToken, nullptr},
        {"a token of an earlier generation", firstToken, "AUTH_TOKEN_EXPIRED"},
        {"no token", "", "AUTH_TOKEN_INVALID"},
        {"a token this service did not sign", forged, "AUTH_TOKEN_INVALID"},
    };
    for (const Case& c : beforeLogout) {
        const auto [status, body] = feed(c.token);
        if (!c.errorCode) {
            EXPECT_EQ(status, 200) << c.name;
            EXPECT_EQ(body["code"], 200) << c.name;
            continue;
        }
        EXPECT_EQ(status, 401) << c.name;
        EXPECT_EQ(body["code"], 401) << c.name;
        EXPECT_EQ(body["errorCode"], c.errorCode) << c.name;
    }

    const Json ended = post("/api/auth/sessions/logout", operation(renewed, "l-1"));
    ASSERT_EQ(ended["code"], 200) << ended.dump();
    for (const std::string& token : {renewedToken, firstToken}) {
        const auto [status, body] = feed(token);
        EXPECT_EQ(status, 401);
        EXPECT_EQ(body["errorCode"], "AUTH_SESSION_INVALID");
    }
}

}  // namespace
}  // namespace verdane::test
