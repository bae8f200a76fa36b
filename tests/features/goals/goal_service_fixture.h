/*
 * Builds the layers from the bottom up: API services over one client, datasources over those
 * services or the store, and repositories over the datasources. GoalSeedsOn derives from whichever
 * test base it is given and writes goals or scripted answers into that base's service.
 * GoalServiceTest puts it on top of SessionTest and creates the client in SetUp, so its factories
 * are for use after that. Each factory call returns a new object over the same client and store,
 * so a test can open a second one on data the first one left.
 */
#pragma once
// The goal and custom-seed chain of one signed-in user ("u1") against the
// local test service: the real API client with its authorization step, the
// real key-value store in a fresh home, and helpers that seed the service's
// per-user goal documents (GoalSeedsOn, also beside the app's container).
#include "core/network/api/api_client.h"
#include "features/goals/infrastructure/goal_api_service.h"
#include "features/goals/infrastructure/goal_local_datasource_impl.h"
#include "features/goals/infrastructure/goal_repository_impl.h"
#include "tests/core/auth/session_fixture.h"

#include <initializer_list>

namespace verdane::test {

// `Base` is a test base over the test service.
template <typename Base>
class GoalSeedsOn : public Base {
public:
    // A goal in its wire form; `change` adjusts it.
    static Json goalJson(const std::string& id, const std::string& title, std::function<void(Json&)> change = {}) {
        Json goal{{"goalId", id},
                  {"title", title},
                  {"description", nullptr},
                  {"deadline", nullptr},
                  {"seedIds", Json::array({1})},
                  {"customSeedIds", Json::array()},
                  {"status", "IN_PROGRESS"},
                  {"createdAt", 1700000000000},
                  {"syncedAt", nullptr},
                  {"lastUpdated", nullptr},
                  {"completedAt", nullptr},
                  {"deleted", false},
                  {"milestones", Json::array()}};
        // The change runs last, so it can override or erase any of the defaults above.
        if (change) {
            change(goal);
        }
        return goal;
    }
    // The service holds exactly these goals of u1, in this order.
    void seedGoals(const std::vector<Json>& goals) {
        Json mine = Json::object();
        for (const Json& goal : goals) {
            // Goals are keyed by id, so a second goal with the same id replaces the first.
            mine[goal["goalId"].get<std::string>()] = goal;
        }
        // The new state holds u1 alone, so goals of other users are gone afterwards. The "this->"
        // is needed because Base is a template parameter and its members are not found without it.
        this->service().setState(QStringLiteral("goals"), Json{{"u1", mine}});
    }
    Json serviceGoal(const std::string& id) const { return this->service().state(QStringLiteral("goals"))["u1"][id]; }

    // A scripted page of "/goals/all".
    void scriptPage(int page, const std::vector<Json>& goals, qint64 currentPage, qint64 totalPages, qint64 totalItems,
                    std::optional<int> times = std::nullopt) {
        Json items = Json::array();
        for (const Json& goal : goals) {
            items.push_back(goal);
        }
        // The page size is part of the path and matches the one the API service sends. The page
        // numbers and the total are given apart from the goals, so an answer can contradict its
        // own contents.
        this->service().script({.method = "GET",
                          .path = QStringLiteral("/api/goals/all?page=%1&pageSize=20").arg(page),
                          .times = times,
                          .envelope = Envelope{.data = Json{{"items", items},
                                                            {"currentPage", currentPage},
                                                            {"totalPages", totalPages},
                                                            {"totalItems", totalItems}}}});
    }
    // Ids and titles share the number: numberedGoals(21, 2) gives g21 "Goal 21" and g22 "Goal 22".
    static std::vector<Json> numberedGoals(int from, int count) {
        std::vector<Json> goals;
        for (int i = from; i < from + count; ++i) {
            goals.push_back(goalJson("g" + std::to_string(i), "Goal " + std::to_string(i)));
        }
        return goals;
    }

};

class GoalServiceTest : public GoalSeedsOn<SessionTest> {
protected:
    void SetUp() override {
        // The base set-up and the sign-in come first, because the client's settings take the
        // configuration and the sessions from the fixture.
        SessionTest::SetUp();
        signIn();
        // The delay before a retry finishes at once, so tests of failing requests do not wait for
        // it.
        ApiClient::Settings settings{.config = config(),
                                     .retryDelay = [](std::chrono::milliseconds) -> QCoro::Task<> { co_return; }};
        settings.sessions = sessions_;
        api_ = std::make_shared<ApiClient>(storage_, nullptr, diagnostics_, std::move(settings));
    }

public:
    // The user id is independent of the session, so a service can be made for a user other than
    // the one signed in.
    std::shared_ptr<GoalApiService> goalApi(QString userId = QStringLiteral("u1")) const {
        return std::make_shared<GoalApiService>(api_->httpClient(), std::move(userId));
    }
    std::shared_ptr<CustomSeedApiService> seedApi(QString userId = QStringLiteral("u1")) const {
        return std::make_shared<CustomSeedApiService>(api_->httpClient(), std::move(userId));
    }
    std::shared_ptr<GoalLocalDatasourceImpl> goalCache(GoalCacheCodecObserver observer = {}) const {
        return std::make_shared<GoalLocalDatasourceImpl>(storage_, QStringLiteral("u1"), std::move(observer));
    }
    // Each repository gets its own cache object, but all of them work on the same store under u1.
    std::shared_ptr<GoalRepositoryImpl> goalRepository() const {
        return std::make_shared<GoalRepositoryImpl>(std::make_shared<GoalRemoteDatasourceImpl>(goalApi()), goalCache());
    }
    std::shared_ptr<CustomSeedRepositoryImpl> seedRepository() const {
        return std::make_shared<CustomSeedRepositoryImpl>(
            std::make_shared<CustomSeedRemoteDatasourceImpl>(seedApi()),
            std::make_shared<CustomSeedLocalDatasourceImpl>(storage_, QStringLiteral("u1")));
    }

protected:
    std::shared_ptr<ApiClient> api_;
};

}  // namespace verdane::test
