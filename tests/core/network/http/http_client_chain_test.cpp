// The bodies the client sends, through the real
// transport against the local test service.
#include "core/network/http/http_client.h"
#include "core/network/http/platform_client.h"
#include "tests/support/async.h"
#include "tests/support/test_service.h"

#include <gtest/gtest.h>

#include <memory>

namespace verdane {
namespace {

using test::await;

class HttpClientChainTest : public test::TestServiceTest {
protected:
    void SetUp() override {
        TestServiceTest::SetUp();
        client = createPlatformClient(HttpBaseOptions{.baseUrl = service().baseUrl()});
    }

    std::shared_ptr<HttpClient> client;
};

// A JSON body is sent as its compact UTF-8 text with a JSON content type:
// text unescaped, reals kept apart from integers, 64-bit integers exact and
// bytes that are not UTF-8 replaced.
TEST_F(HttpClientChainTest, JsonBodiesArriveAsCompactUtf8) {
    struct Case {
        Json document;
        QByteArray text;
    };
    const Case cases[] = {
        {Json{{"name", "晨间练习"}, {"count", 2}, {"share", 2.0}}, R"({"name":"晨间练习","count":2,"share":2.0})"},
        {Json{{"id", 9007199254740993LL}, {"items", Json::array({1, "a\"b\n"})}},
         R"({"id":9007199254740993,"items":[1,"a\"b\n"]})"},
        {Json(std::string("ok\xff")), "\"ok\xef\xbf\xbd\""},
        {Json::object(), "{}"},
    };
    service().script({.method = "POST", .path = "/chain/json", .body = "{}", .contentType = "application/json"});
    for (const Case& c : cases) {
        await(client->post(QStringLiteral("/chain/json"), c.document));
        const QList<test::RecordedRequest> received = service().requests("POST", "/chain/json");
        ASSERT_FALSE(received.isEmpty());
        EXPECT_EQ(received.last().body, c.text);
        EXPECT_EQ(received.last().header("content-type"), QByteArray("application/json"));
        EXPECT_EQ(received.last().header("content-length"), QByteArray::number(c.text.size()));
    }
}

}  // namespace
}  // namespace verdane
