// The goal and custom-seed REST clients over real HTTPS to the test service:
// the envelope checks and messages of every failure shape, the request forms,
// and the refusal of a request made for a user who is not signed in.
#include "features/goals/domain/entities/goal_service_exception.h"
#include "tests/features/goals/goal_service_fixture.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

class GoalApiServiceTest : public GoalServiceTest {
protected:
    // The message of the failure of `task`, or "no failure".
    template <typename T>
    static std::string failureOf(QCoro::Task<T>&& task) {
        // The task is moved in and awaited once. Only TextFormError is turned into text; another
        // kind of exception leaves the method and fails the test.
        try {
            await(std::move(task));
        } catch (const TextFormError& error) {
            return error.toString().toStdString();
        }
        // A fixed text instead of an empty result makes a call that wrongly succeeds easy to
        // recognize in the failed comparison.
        return "no failure";
    }
};

// One row of the table: the answer the service is told to give, the call that receives it and the
// text the caller must see.
struct GoalAnswerCase {
    const char* name;
    Script script;
    // Which call meets the answer: "page", "create", "delete", "seeds" or "createSeed".
    const char* call;
    const char* expected;  // the failure's text form, or its beginning when it ends with "..."
};

// The parameter comes from WithParamInterface because the fixture already derives from a test
// class; TestWithParam would bring in a second one.
class GoalAnswerShapeTest : public GoalApiServiceTest, public ::testing::WithParamInterface<GoalAnswerCase> {};

TEST_P(GoalAnswerShapeTest, EveryFailureCarriesOneMessage) {
    const GoalAnswerCase& c = GetParam();
    // The answer must be in place before the call below is made.
    service().script(c.script);
    std::string text;
    // Turned into a std::string so that the comparisons below compare the text, not the pointers.
    const std::string call = c.call;
    CreateGoalRequest request;
    request.name = QStringLiteral("Run");
    if (call == "page") {
        text = failureOf(goalApi()->getAllGoals(1));
    } else if (call == "create") {
        text = failureOf(goalApi()->createGoal(request));
    } else if (call == "delete") {
        text = failureOf(goalApi()->deleteGoal(QStringLiteral("g1")));
    } else if (call == "seeds") {
        text = failureOf(seedApi()->getAllCustomSeeds());
    } else {
        // Whatever name was not matched above ends up here, so a misspelt one would run the seed
        // creation.
        text = failureOf(seedApi()->createCustomSeed(QStringLiteral("Calm"), std::nullopt));
    }
    const std::string expected = c.expected;
    // The three dots mark a beginning: both texts are cut to the length before them, and the full
    // text is printed if they differ. This is used for type errors, where only the start of the
    // message is fixed.
    if (expected.size() > 3 && expected.substr(expected.size() - 3) == "...") {
        EXPECT_EQ(text.substr(0, expected.size() - 3), expected.substr(0, expected.size() - 3)) << text;
    } else {
        EXPECT_EQ(text, expected);
    }
}

// The HTTP status and the code inside the envelope are separate. With the default status, an
// envelope with code 400 is a refusal inside a successful HTTP answer.
Script goalAnswer(const char* method, const char* path, Envelope envelope, int status = 200) {
    return Script{.method = method, .path = path, .status = status, .envelope = envelope};
}

// A message in the answer is passed on; without one, each call falls back on a text of its own,
// and a bare status 500 gives a general one. Failures while reading a page get an extra prefix in
// front of the inner error. The dropped connection ends after 10 of 200 bytes and reads as a
// network failure. In the last case the code 409 decides, although the answer also carries a
// complete seed.
INSTANTIATE_TEST_SUITE_P(
    Shapes, GoalAnswerShapeTest,
    ::testing::Values(
        GoalAnswerCase{"pageWithNullData",
                       goalAnswer("GET", "/api/goals/all?page=1&pageSize=20", Envelope{.message = "暂无数据"}), "page",
                       "Exception: 数据解析失败: Exception: 暂无数据"},
        GoalAnswerCase{
            "pageWithoutMessage",
            Script{
                .method = "GET",
                .path = "/api/goals/all?page=1&pageSize=20",
                .body = QByteArray(R"({"code":200,"data":{"items":[],"currentPage":1,"totalPages":0,"totalItems":0}})"),
                .contentType = QByteArray("application/json")},
            "page", "Exception: 数据解析失败: TypeError: ..."},
        GoalAnswerCase{"pageCodeAsText",
                       goalAnswer("GET", "/api/goals/all?page=1&pageSize=20", Envelope{.code = "200", .message = "ok"}),
                       "page", "Exception: 数据解析失败: TypeError: ..."},
        GoalAnswerCase{"status500WithMessage",
                       goalAnswer("POST", "/api/goals/create", Envelope{.code = 500, .message = "服务繁忙"}, 500),
                       "create", "Exception: 服务繁忙"},
        GoalAnswerCase{"status500WithoutMessage",
                       Script{.method = "POST",
                              .path = "/api/goals/create",
                              .status = 500,
                              .body = QByteArray(R"({"code":500})"),
                              .contentType = QByteArray("application/json")},
                       "create", "Exception: 请求失败"},
        GoalAnswerCase{"refusedWithoutMessage",
                       goalAnswer("POST", "/api/goals/create", Envelope{.code = 400, .message = nullptr}), "create",
                       "Exception: 创建失败"},
        GoalAnswerCase{
            "droppedConnection",
            Script{.method = "POST", .path = "/api/goals/delete", .body = QByteArray(200, 'x'), .dropAfterBytes = 10},
            "delete", "Exception: 网络连接失败"},
        GoalAnswerCase{"deleteRefused",
                       goalAnswer("POST", "/api/goals/delete", Envelope{.code = 404, .message = nullptr}), "delete",
                       "Exception: 删除失败"},
        GoalAnswerCase{"seedsRefused",
                       goalAnswer("GET", "/api/custom-seeds/list", Envelope{.code = 403, .message = nullptr}), "seeds",
                       "Exception: 获取自定义种子失败"},
        GoalAnswerCase{"seedCreationRefusedInsideA200",
                       goalAnswer("POST", "/api/custom-seeds/create",
                                  Envelope{.code = 409,
                                           .message = "自定义种子已存在",
                                           .data = Json{{"seedId", "s1"}, {"positiveName", "Calm"}}}),
                       "createSeed", "Exception: 自定义种子已存在"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GoalApiServiceTest, AServiceOfAUserWhoIsNotSignedInNeverReachesTheNetwork) {
    // The session belongs to u1, so these services are made for a user who does not match it.
    const auto guest = goalApi(QStringLiteral("guest"));
    const auto guestSeeds = seedApi(QStringLiteral("guest"));
    CreateGoalRequest request;
    request.name = QStringLiteral("Run");
    EXPECT_EQ(failureOf(guest->createGoal(request)), "Exception: 网络连接失败");
    EXPECT_EQ(failureOf(guest->restoreGoal(QStringLiteral("g1"))), "Exception: 网络连接失败");
    EXPECT_EQ(failureOf(guestSeeds->getAllCustomSeeds()), "Exception: 网络连接失败");
    // The page call puts its own prefix before the same network message.
    EXPECT_EQ(failureOf(guest->getAllGoals(1)), "Exception: 数据解析失败: Exception: 网络连接失败");
    // The message is the same as for a dropped connection, so only the empty request lists show
    // that nothing was sent.
    EXPECT_TRUE(service().requests("POST", "/api/goals/create").isEmpty());
    EXPECT_TRUE(service().requests("GET", "/api/goals/all").isEmpty());
    EXPECT_TRUE(service().requests("GET", "/api/custom-seeds/list").isEmpty());
}

TEST_F(GoalApiServiceTest, RequestsCarryTheirFormsKeyByKey) {
    seedGoals({goalJson("g1", "Run")});
    // The service holds a single goal, so page 3 has nothing to show; only the query that was sent
    // matters here.
    await(goalApi()->getAllGoals(3));
    EXPECT_EQ(service().requests("GET", "/api/goals/all").last().query.toStdString(), "page=3&pageSize=20");

    // Without a negative name the key is left out of the body, whereas CustomSeed::toJson writes
    // it as null.
    await(seedApi()->createCustomSeed(QStringLiteral("Calm"), std::nullopt));
    EXPECT_EQ(service().requests("POST", "/api/custom-seeds/create").last().json(),
              Json::parse(R"({"positiveName":"Calm"})"));
    const CustomSeed pair = await(seedApi()->createCustomSeed(QStringLiteral("Brave"), QStringLiteral("Timid")));
    EXPECT_EQ(service().requests("POST", "/api/custom-seeds/create").last().json(),
              Json::parse(R"({"positiveName":"Brave","negativeName":"Timid"})"));

    // The id comes from the service's answer to the creation above. It travels in the body of the
    // DELETE request, and the query stays empty.
    await(seedApi()->deleteCustomSeed(pair.id));
    const RecordedRequest removal = service().requests("DELETE", "/api/custom-seeds/delete").last();
    EXPECT_TRUE(removal.query.isEmpty());
    // The extra parentheses keep the macro from taking the comma inside the braces as the end of
    // its argument.
    EXPECT_EQ(removal.json(), (Json{{"seedId", json::toStd(pair.id)}}));

    // Permanent deletion has a path of its own, apart from the "/api/goals/delete" that deleteGoal
    // uses.
    await(goalApi()->permanentlyDeleteGoal(QStringLiteral("g1")));
    EXPECT_EQ(service().requests("POST", "/api/goals/hard-delete").last().json(), Json::parse(R"({"goalId":"g1"})"));
}

TEST_F(GoalApiServiceTest, GoalsLiveThroughCreateUpdateDeleteAndRestore) {
    CreateGoalRequest request;
    request.name = QStringLiteral("Read");
    request.description = QStringLiteral("Every night");
    request.deadline = QDateTime(QDate(2026, 7, 1), QTime(0, 0));
    request.seedIds = {4};
    request.milestones = {{QStringLiteral("2026-06-01"), QStringLiteral("Half")}};
    // The service chooses the id, and every later step uses it, so the steps must run in this
    // order on the same goal.
    const Goal created = await(goalApi()->createGoal(request));
    EXPECT_EQ(created.name, request.name);
    EXPECT_EQ(created.deadline, request.deadline);

    // Completing sends the id and the status only: nothing else is wiped.
    UpdateGoalRequest complete;
    complete.id = created.id;
    complete.status = GoalStatus::completed;
    const Goal completed = await(goalApi()->updateGoal(complete));
    EXPECT_EQ(completed.status, GoalStatus::completed);
    // The update carried no completion time, so this one was filled in by the service.
    EXPECT_TRUE(completed.completedAt);
    EXPECT_EQ(completed.description, request.description);
    EXPECT_EQ(completed.milestones, request.milestones);
    EXPECT_EQ(completed.seedIds, request.seedIds);

    // A cleared description and deadline are cleared on the service.
    UpdateGoalRequest clear;
    clear.id = created.id;
    // An empty inner optional is a change to null. Had the field been left alone, the key would be
    // missing and the old description would stay.
    clear.description = std::optional<QString>();
    clear.deadline = std::optional<QDateTime>();
    const Goal cleared = await(goalApi()->updateGoal(clear));
    EXPECT_FALSE(cleared.description);
    EXPECT_FALSE(cleared.deadline);
    EXPECT_EQ(cleared.name, request.name);

    // Deleting only sets a flag: the record can still be read from the service's state, which is
    // what makes the restore below possible.
    await(goalApi()->deleteGoal(created.id));
    EXPECT_TRUE(serviceGoal(json::toStd(created.id))["deleted"].get<bool>());
    await(goalApi()->restoreGoal(created.id));
    const GoalsPageResponse page = await(goalApi()->getAllGoals(1));
    ASSERT_EQ(page.goals.size(), 1);
    EXPECT_FALSE(page.goals.first().deleted);
    // The total is still 1, so the restore brought back the same record and did not add another.
    EXPECT_EQ(page.totalItems, 1);
}

TEST_F(GoalApiServiceTest, ASeedStillTiedToAGoalIsNotDeleted) {
    // The seed is created first because the goal has to refer to the id the service gives it.
    const CustomSeed seed = await(seedApi()->createCustomSeed(QStringLiteral("Calm"), std::nullopt));
    // The goal is written straight into the service's state. goalJson runs the lambda before it
    // returns, so capturing the seed by reference is enough.
    seedGoals({goalJson("g1", "Run", [&](Json& g) { g["customSeedIds"] = Json::array({json::toStd(seed.id)}); })});
    EXPECT_EQ(failureOf(seedApi()->deleteCustomSeed(seed.id)), "Exception: 该种子正被目标关联");
    // Comparing the whole list shows that the refused deletion left the seed in place and
    // unchanged.
    EXPECT_EQ(await(seedApi()->getAllCustomSeeds()), (QList<CustomSeed>{seed}));
}

}  // namespace
}  // namespace verdane::test
