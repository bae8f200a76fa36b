/*
 * Exercises the bootstrap request from both ends. One test sends it through the provider to the
 * test service and looks at the parsed answer and the recorded query. The other hands envelopes
 * straight to the static responseData, which needs no service, and checks that it either returns
 * the data or throws a ServerException carrying message, code and error code.
 */
#include "features/bootstrap/infrastructure/app_bootstrap_api_service.h"

#include "core/error/app_exceptions.h"
#include "features/bootstrap/application/bootstrap_providers.h"
#include "tests/support/signed_in_service.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::await;

class AppBootstrapApiServiceTest : public test::SignedInServiceTest {};

TEST_F(AppBootstrapApiServiceTest, AsksForThisPlatformAndBuildAndReadsTheAnswer) {
    service().setState(QStringLiteral("bootstrap"),
                       Json{{"announcement", {{"announcementId", "a1"}, {"title", "T"}, {"status", "PUBLISHED"}}},
                            {"versionPolicy", {{"latestBuildNumber", 5}, {"forceUpdate", true}}}});
    const auto api = container().read(appBootstrapApiServiceProvider);
    const AppBootstrapData data = await(api->getBootstrap(3, QStringLiteral("WINDOWS")));
    EXPECT_EQ(data.announcement->announcementId, QStringLiteral("a1"));
    EXPECT_EQ(data.versionPolicy.latestBuildNumber, 5);
    EXPECT_TRUE(data.versionPolicy.forceUpdate);
    const auto requests = service().requests(QStringLiteral("GET"), QStringLiteral("/api/app/bootstrap"));
    // Has to be fatal, since the next line indexes the first request.
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0].query, QStringLiteral("platform=WINDOWS&currentBuildNumber=3"));
}

TEST_F(AppBootstrapApiServiceTest, AnEnvelopeThatIsNotASuccessWithDataIsAServerFailure) {
    struct Case {
        const char* name;
        Json body;
        QString message;
        std::optional<int> code;
        std::optional<QString> errorCode;
    };
    // Each row gives a body and the exception expected from it. The service's own message wins
    // when there is one; otherwise a fixed text stands in.
    const Case cases[] = {
        {"not an object", Json::array(), QStringLiteral("启动信息响应格式无效"), std::nullopt, std::nullopt},
        {"a failure", Json{{"code", 503}, {"message", "down"}, {"errorCode", "APP_DOWN"}}, QStringLiteral("down"), 503,
         QStringLiteral("APP_DOWN")},
        {"success without data", Json{{"code", 200}, {"data", nullptr}}, QStringLiteral("启动信息查询失败"), 200,
         std::nullopt},
        {"an unreadable code", Json{{"code", "x"}, {"data", Json::object()}}, QStringLiteral("启动信息查询失败"), 500,
         std::nullopt},
    };
    // A code of 200 is not enough without data, and data is not enough without a readable code:
    // "x" is reported as 500 although an object came with it.
    for (const Case& c : cases) {
        try {
            AppBootstrapApiService::responseData(c.body);
            ADD_FAILURE() << c.name;
        } catch (const ServerException& failure) {
            EXPECT_EQ(failure.message(), c.message) << c.name;
            EXPECT_EQ(failure.code(), c.code) << c.name;
            EXPECT_EQ(failure.errorCode(), c.errorCode) << c.name;
        }
    }
    // The code may also be text, so "200" passes as success and the inner object comes back
    // without its envelope.
    EXPECT_EQ(AppBootstrapApiService::responseData(Json{{"code", "200"}, {"data", {{"x", 1}}}}), (Json{{"x", 1}}));
}

}  // namespace
}  // namespace verdane
