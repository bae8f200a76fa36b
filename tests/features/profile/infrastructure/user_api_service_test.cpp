/*
 * Drives the user API calls against the scripted test service and checks both the answers and the
 * requests it recorded. The daily reward status call turns a bad envelope into an exception,
 * whereas getUserInfo hands the envelope's code back to its caller. The last test switches
 * accounts while holding the earlier user's service, to show that its calls no longer go out.
 */
#include "core/error/app_exceptions.h"
#include "core/network/api/api_client_providers.h"
#include "features/profile/infrastructure/user_api_service.h"
#include "tests/features/profile/profile_service_fixture.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

class UserApiServiceTest : public ProfileServiceTest {
protected:
    void SetUp() override {
        ProfileServiceTest::SetUp();
        openProfileApp();
    }
    // Reads the provider anew at each call. A test that needs the service of an earlier user has
    // to keep the pointer from before the switch.
    std::shared_ptr<UserApiService> api() { return container().read(userApiServiceProvider); }
};

TEST_F(UserApiServiceTest, DailyRewardCallsCheckTheirEnvelope) {
    // Each row sets either `serverCode` or `formatMessage`, and that choice decides which
    // exception is expected. `errorCode` is compared just for a ServerException.
    struct Case {
        const char* name;
        QByteArray body;
        std::optional<int> serverCode;
        std::optional<QString> errorCode;
        std::optional<QString> formatMessage;
    };
    // The code must be a number, so "200" as text is a format error although it looks like
    // success. An `errorCode` of the wrong type is dropped without hiding the failure: 409 is
    // still reported, with no error code.
    const std::vector<Case> cases{
        {"code 500 on HTTP 200", R"({"code":500,"message":"internal","errorCode":"DAILY_REWARD_DISABLED"})", 500,
         QStringLiteral("DAILY_REWARD_DISABLED"), std::nullopt},
        {"code as text", R"({"code":"200","message":"success","data":null})", std::nullopt, std::nullopt,
         QStringLiteral("Invalid daily reward response")},
        {"no object", R"([1,2])", std::nullopt, std::nullopt, QStringLiteral("Invalid daily reward response")},
        {"error code that is no text", R"({"code":409,"errorCode":7})", 409, std::nullopt, std::nullopt},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // The script answers a single request, so the next row's answer is not shadowed by this
        // one.
        service().script({.path = QStringLiteral("/api/user/daily-reward/status"),
                          .times = 1,
                          .body = each.body,
                          .contentType = QByteArray("application/json")});
        try {
            await(api()->getDailyRewardStatus());
            ADD_FAILURE() << "read";
        } catch (const ServerException& error) {
            // Guards the dereference below and also fails the row if a ServerException came where
            // a format error was expected.
            ASSERT_TRUE(each.serverCode);
            EXPECT_EQ(error.code(), *each.serverCode);
            EXPECT_EQ(error.errorCode(), each.errorCode);
            // The text for the user comes first, not the server's "internal"; what follows the
            // opening bracket is left unchecked.
            EXPECT_TRUE(error.message().startsWith(QStringLiteral("签到状态暂时无法确认，请重试\n["))) << error.message().toStdString();
        } catch (const FormatException& error) {
            ASSERT_TRUE(each.formatMessage) << error.message().toStdString();
            EXPECT_EQ(error.message(), *each.formatMessage);
        }
    }
    // A real number with a whole value passes as the code: 200.0 is read as 200. Null data is no
    // error here.
    service().script({.path = QStringLiteral("/api/user/daily-reward/status"),
                      .times = 1,
                      .body = R"({"code":200.0,"message":"success","data":null})",
                      .contentType = QByteArray("application/json")});
    EXPECT_EQ(await(api()->getDailyRewardStatus()).code, 200);
}

TEST_F(UserApiServiceTest, OtherCallsHandTheCodeBack) {
    // A 404 inside the envelope does not throw; the caller gets the code and no data. The script
    // is used up by this call, so the next getUserInfo receives the service's regular profile.
    service().script({.path = QStringLiteral("/api/user/info"),
                      .times = 1,
                      .envelope = Envelope{.code = 404, .message = "not found"}});
    const ApiResponse<UserProfile> missing = await(api()->getUserInfo());
    EXPECT_EQ(missing.code, 404);
    EXPECT_FALSE(missing.data);

    const ApiResponse<UserProfile> info = await(api()->getUserInfo());
    ASSERT_TRUE(info.data);
    EXPECT_EQ(info.data->username, QStringLiteral("Ann"));

    // Without a change type the parameter is left out of the query instead of being sent empty.
    // The page size of 20 is added by the call itself.
    await(api()->getBalanceLedger(std::nullopt, 3));
    await(api()->getBalanceLedger(QStringLiteral("EARN"), 1));
    const QList<RecordedRequest> ledger = service().requests(QStringLiteral("GET"), QStringLiteral("/api/user/balance/ledger"));
    ASSERT_EQ(ledger.size(), 2);
    EXPECT_EQ(ledger[0].query, QStringLiteral("page=3&size=20"));
    EXPECT_EQ(ledger[1].query, QStringLiteral("changeType=EARN&page=1&size=20"));

    const ApiResponse<Json> updated =
        await(api()->updateProfile(UpdateProfileRequest{.avatarName = QStringLiteral("avatars/a.png")}));
    EXPECT_EQ(updated.code, 200);
    const QList<RecordedRequest> updates =
        service().requests(QStringLiteral("POST"), QStringLiteral("/api/user/updateProfile"));
    ASSERT_EQ(updates.size(), 1);
    EXPECT_EQ(json::dump(updates[0].json()), QStringLiteral(R"({"avatarName":"avatars/a.png"})"));
}

// A request made for one account is never sent once another is signed in.
TEST_F(UserApiServiceTest, ACallOfTheSignedOutUserIsNotSent) {
    // Has to be taken before signIn, so that it stays bound to the first account.
    const std::shared_ptr<UserApiService> forAnn = api();
    signIn(QStringLiteral("u2"));
    // Comparing with the earlier count shows that nothing was sent, whatever the service had
    // recorded before.
    const qsizetype before = service().requests(QStringLiteral("POST"), QStringLiteral("/api/user/updateBio")).size();
    EXPECT_ANY_THROW(await(forAnn->updateBio(UpdateBioRequest{.bio = QStringLiteral("Ann's")})));
    EXPECT_ANY_THROW(await(forAnn->getUserInfo()));
    EXPECT_EQ(service().requests(QStringLiteral("POST"), QStringLiteral("/api/user/updateBio")).size(), before);
    // Looks at the stored result as well: the first user's text must not have landed in the second
    // user's profile. `contains` has to come first, because a const Json may not be indexed with a
    // missing key.
    const Json profiles = service().state(QStringLiteral("profile"));
    EXPECT_FALSE(profiles.contains("u2") && profiles["u2"]["fields"].contains("bio"));
}

}  // namespace
}  // namespace verdane::test
