// The test service works out the order of a user's action list once per
// change of the actions: every change (a create, an update, a delete, a state
// write, a reset) must show in the next page read.
#include "tests/support/test_service.h"
#include "tests/tools/curl_client.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Makes changes as a signed-in user and reads the list back after each one, so an order kept from
// before a change shows up as a wrong page.
class ActionListOrderTest : public TestServiceTest {
protected:
    void SetUp() override {
        TestServiceTest::SetUp();
        signIn();
    }
    // Seeds the account as well as logging in, because a reset removes both; call it again after
    // each reset().
    void signIn() {
        service().setState(QStringLiteral("auth"),
                           Json{{"users", Json::array({Json{{"userId", "u1"},
                                                            {"phoneNumber", "13800000001"},
                                                            {"password", "secret1"}}})}});
        const Json answer = call("POST", "/api/auth/login",
                                 {{"phoneNumber", "13800000001"},
                                  {"password", "secret1"},
                                  {"session", {{"installationId", "i-1"}, {"deviceName", "test"}}}});
        token_ = answer["data"]["token"].get<std::string>();
    }
    // The HTTP status is not checked, and an answer that is not JSON comes back as a discarded
    // value. A failed create therefore shows only in the next listing.
    Json call(const QByteArray& method, const QString& path, const Json& body = nullptr) {
        CurlRequest request{.method = method, .headers = {"Content-Type: application/json"}};
        if (!body.is_null()) {
            request.body = QByteArray::fromStdString(body.dump());
        }
        if (!token_.empty()) {
            request.headers.append(QByteArray::fromStdString("Authorization: Bearer " + token_));
        }
        const CurlResult result = curlFetch(service().url(path), request);
        return Json::parse(result.body.toStdString(), nullptr, false);
    }
    // The ids of the first page of `size`, newest first.
    std::vector<std::string> listed(int size = 10) {
        const Json answer = call("GET", QStringLiteral("/api/actions/all?page=1&size=%1").arg(size));
        std::vector<std::string> ids;
        for (const Json& item : answer["data"]["items"]) {
            ids.push_back(item["actionId"].get<std::string>());
        }
        return ids;
    }
    void create(const char* id, qint64 createdAt) {
        call("POST", "/api/actions/create", {{"actionId", id}, {"title", id}, {"createdAt", createdAt}});
    }
    std::string token_;
};

TEST_F(ActionListOrderTest, EveryChangeShowsInTheNextPage) {
    // The times rule out order of arrival: b, a, c are created at 2000, 1000 and 3000, so arrival
    // gives b, a, c and its reverse c, a, b, while newest first gives c, b, a.
    create("b", 2000);
    create("a", 1000);
    EXPECT_EQ(listed(), (std::vector<std::string>{"b", "a"}));
    create("c", 3000);
    EXPECT_EQ(listed(), (std::vector<std::string>{"c", "b", "a"}));
    // The page is cut after sorting, so a size of 1 must give the newest action.
    EXPECT_EQ(listed(1), (std::vector<std::string>{"c"}));

    call("POST", "/api/actions/delete", {{"actionId", "b"}});
    EXPECT_EQ(listed(), (std::vector<std::string>{"c", "a"}));

    Json actions = service().state(QStringLiteral("actions"));
    // Lifts a from 1000 to 9000, past c at 3000. The write goes round the action routes, so the
    // order must follow state writes too.
    actions["u1"]["a"]["timestamp"] = 9000;
    service().setState(QStringLiteral("actions"), actions);
    EXPECT_EQ(listed(), (std::vector<std::string>{"a", "c"}));

    service().reset();
    signIn();
    // An order surviving the reset would still list a and c here.
    EXPECT_TRUE(listed().empty());
    create("d", 1);
    EXPECT_EQ(listed(), (std::vector<std::string>{"d"}));
}

}  // namespace
}  // namespace verdane::test
