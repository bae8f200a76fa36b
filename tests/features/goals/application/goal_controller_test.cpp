// The goal controller over the real repository, the test service and the
// real key-value store: the two-step load, the operations and what they
// publish, and the failures a user is shown.
#include "features/goals/application/goal_controller.h"
#include "tests/features/goals/goal_service_fixture.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Tests start a controller on prepared service goals or cached goals, wait for its first load, run
// an operation and compare the published state with the service, the cache or the number of list
// downloads. The state holds the complete list and the filtered one side by side, and many checks
// rest on the difference: a goal may be present in the first and hidden in the second. Failures
// are scripted into the service before the call that should meet them.
class GoalControllerTest : public GoalServiceTest {
protected:
    // A controller whose first load has finished: it has published its start,
    // the cached goals and the download (or its failure).
    std::shared_ptr<GoalController> loadedController() {
        auto controller = std::make_shared<GoalController>(goalRepository());
        auto published = std::make_shared<int>(0);
        controller->listen(controller.get(), [published](const GoalState&) { ++*published; });
        // isLoading alone is not enough: it is already false after the second state, the cached
        // goals, while the download is still running. The third state is the download's outcome.
        EXPECT_TRUE(spinUntil([&] { return *published >= 3 && !controller->state().isLoading; }));
        return controller;
    }
    // Counts requests and not successes, so a refused download is included.
    int loadsDone() const { return int(service().requests("GET", "/api/goals/all").size()); }
    static QStringList idsOf(const QList<Goal>& goals) {
        QStringList ids;
        for (const Goal& goal : goals) {
            ids.append(goal.id);
        }
        return ids;
    }
    // The seed ids decide which seed filter shows the goal; a test that does not care gets seed 1.
    static CreateGoalRequest request(const char* name, QList<int> seeds = {1}) {
        CreateGoalRequest r;
        r.name = QString::fromUtf8(name);
        r.seedIds = std::move(seeds);
        return r;
    }
    // Fails the list download in both the HTTP status and the envelope. The envelope's text is not
    // what the user sees: the tests expect goalRefreshFailed in its place.
    void failGoalList() {
        service().script({.method = "GET",
                          .path = "/api/goals/all",
                          .status = 500,
                          .envelope = Envelope{.code = 500, .message = "服务繁忙"}});
    }
};

TEST_F(GoalControllerTest, FirstStartShowsTheEmptyCacheThenTheDownload) {
    seedGoals({goalJson("g1", "Run"), goalJson("g2", "Read")});
    auto controller = std::make_shared<GoalController>(goalRepository());
    // Loading is already set on return from the constructor, before the event loop has run.
    EXPECT_TRUE(controller->state().isLoading);
    std::vector<GoalState> states;
    controller->listen(controller.get(), [&states](const GoalState& s) { states.push_back(s); });
    ASSERT_TRUE(spinUntil([&] { return controller->state().goals.size() == 2; }));
    // Exactly three states: start, cache, download. An additional one in between would shift the
    // indexes used below.
    ASSERT_EQ(states.size(), 3u);
    EXPECT_TRUE(states[0].isLoading);
    // The empty cache is published with loading switched off, so for a moment the state looks like
    // a finished load without goals.
    EXPECT_TRUE(states[1].goals.isEmpty());
    EXPECT_FALSE(states[1].isLoading);
    EXPECT_FALSE(states.back().isLoading);
    EXPECT_FALSE(states.back().failure);
    EXPECT_EQ(idsOf(states.back().filteredGoals), (QStringList{"g1", "g2"}));
}

TEST_F(GoalControllerTest, AFailedDownloadMattersOnlyWhileNothingIsShown) {
    // Scripted before the controller exists, because creating it starts the download.
    failGoalList();
    auto empty = loadedController();
    ASSERT_TRUE(empty->state().failure);
    EXPECT_EQ(empty->state().failure->message(), QStringLiteral("goalRefreshFailed"));

    // The service was given no goals in this test, so the one shown below can come from the cache
    // alone.
    await(goalCache()->cacheGoals({Goal::fromJson(goalJson("cached", "Cached"))}));
    auto cached = loadedController();
    EXPECT_EQ(idsOf(cached->state().goals), QStringList{QStringLiteral("cached")});
    EXPECT_FALSE(cached->state().failure);
    EXPECT_FALSE(cached->state().isLoading);
}

TEST_F(GoalControllerTest, CreatedGoalsAreAppendedEvenWhereTheFilterHidesThem) {
    seedGoals({goalJson("g1", "Run")});
    auto controller = loadedController();
    // Walk is created with seed 1 and this filter asks for seed 2, so the goal lands in goals but
    // not in filteredGoals.
    controller->setFilter(GoalFilter::seed2);
    EXPECT_TRUE(await(controller->createGoal(request("Walk", {1}))));
    const GoalState& s = controller->state();
    ASSERT_EQ(s.goals.size(), 2);
    EXPECT_EQ(s.goals.last().name, QStringLiteral("Walk"));
    EXPECT_TRUE(s.filteredGoals.isEmpty());
    EXPECT_EQ(s.successMessageCode, QStringLiteral("goals_create_success"));
    EXPECT_EQ(s.successMessageParams.value(QStringLiteral("name")), QStringLiteral("Walk"));
    EXPECT_FALSE(s.isLoading);
    // The cache has taken the new goal too: Run from the download and Walk from the creation.
    EXPECT_EQ(await(goalCache()->getCachedGoals()).size(), 2);
}

// The name becomes part of the generated test's name, so it must be unique and made of letters,
// digits or underscores.
struct GoalOperationFailureCase {
    const char* name;
    Script script;
    const char* shown;  // the failure's message, as the page shows it
};

class GoalOperationFailureTest : public GoalControllerTest,
                                 public ::testing::WithParamInterface<GoalOperationFailureCase> {};

TEST_P(GoalOperationFailureTest, AFailedCreateKeepsTheListAndShowsNoInternalText) {
    seedGoals({goalJson("g1", "Run")});
    auto controller = loadedController();
    // Set after the first load, and for the create request alone, so the list already holds g1
    // when the creation fails.
    service().script(GetParam().script);
    EXPECT_FALSE(await(controller->createGoal(request("Walk"))));
    const GoalState& s = controller->state();
    EXPECT_EQ(idsOf(s.goals), QStringList{QStringLiteral("g1")});
    ASSERT_TRUE(s.failure);
    // A lost connection and an unreadable answer arrive as a ServerFailure too; the cases differ
    // just in the text.
    EXPECT_TRUE(s.failure->is<ServerFailure>());
    // Converted to std::string so that the texts are compared and not the pointers.
    EXPECT_EQ(s.failure->message().toStdString(), GetParam().shown);
    EXPECT_FALSE(s.isLoading);
}

// Four ways to fail. A refusal shows the service's text, or a general one when the message is
// null. A body cut after 10 of 200 bytes counts as a lost connection. The last answer carries a
// goal with nothing but its id, which cannot be read, and the user gets a general text without
// parsing details.
INSTANTIATE_TEST_SUITE_P(
    Answers, GoalOperationFailureTest,
    ::testing::Values(
        GoalOperationFailureCase{"refusal",
                                 Script{.method = "POST",
                                        .path = "/api/goals/create",
                                        .envelope = Envelope{.code = 400, .message = "目标名称重复"}},
                                 "目标名称重复"},
        GoalOperationFailureCase{
            "refusalWithoutMessage",
            Script{
                .method = "POST", .path = "/api/goals/create", .envelope = Envelope{.code = 400, .message = nullptr}},
            "创建失败"},
        GoalOperationFailureCase{
            "lostConnection",
            Script{.method = "POST", .path = "/api/goals/create", .body = QByteArray(200, 'x'), .dropAfterBytes = 10},
            "网络连接失败"},
        GoalOperationFailureCase{
            "unreadableGoal",
            Script{.method = "POST", .path = "/api/goals/create", .envelope = Envelope{.data = Json{{"goalId", "g9"}}}},
            "操作失败，请重试"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GoalControllerTest, CompletingMovesTheGoalBetweenFiltersAndKeepsItsFields) {
    seedGoals({goalJson("g1", "Run", [](Json& g) { g["description"] = "Daily"; }), goalJson("g2", "Read")});
    auto controller = loadedController();
    await(controller->completeGoal(QStringLiteral("g1")));
    // The filter in force at the start hides completed goals, so g1 leaves the view and comes back
    // under the completed filter below.
    EXPECT_EQ(idsOf(controller->state().filteredGoals), QStringList{QStringLiteral("g2")});
    EXPECT_EQ(controller->state().successMessageCode, QStringLiteral("goals_complete_success"));
    EXPECT_EQ(controller->state().successMessageParams.value(QStringLiteral("name")), QStringLiteral("Run"));
    controller->setFilter(GoalFilter::completed);
    ASSERT_EQ(idsOf(controller->state().filteredGoals), QStringList{QStringLiteral("g1")});
    // The description was set on the service alone, so finding it here shows that completing did
    // not replace the goal with a bare one.
    EXPECT_EQ(controller->state().filteredGoals.first().description, QStringLiteral("Daily"));
}

TEST_F(GoalControllerTest, AnUnmanualRefreshClearsTheSuccessCodeAndAManualOneSetsIt) {
    seedGoals({goalJson("g1", "Run")});
    auto controller = loadedController();
    EXPECT_TRUE(await(controller->createGoal(request("Walk"))));
    // The creation has left its success code in the state; a refresh the user did not ask for has
    // to remove it and set none of its own.
    await(controller->refreshGoals());
    EXPECT_EQ(controller->state().successMessageCode, QString());
    // Walk is still there after the download, so the creation had reached the service.
    EXPECT_EQ(controller->state().goals.size(), 2);
    await(controller->refreshGoals(true));
    EXPECT_EQ(controller->state().successMessageCode, QStringLiteral("goals_refresh_success"));

    failGoalList();
    await(controller->refreshGoals(true));
    EXPECT_FALSE(controller->state().isRefreshing);
    ASSERT_TRUE(controller->state().failure);
    EXPECT_EQ(controller->state().failure->message(), QStringLiteral("goalRefreshFailed"));
    // The failed refresh reports itself but leaves both goals on show.
    EXPECT_EQ(controller->state().goals.size(), 2);
}

TEST_F(GoalControllerTest, PermanentDeletionRemovesTheGoalWithoutAReload) {
    seedGoals({goalJson("g1", "Run"), goalJson("g2", "Read", [](Json& g) { g["deleted"] = true; })});
    auto controller = loadedController();
    // Taken after the first load, so an equal count at the end means the deletion caused no
    // further download.
    const int reads = loadsDone();
    await(controller->permanentlyDeleteGoal(QStringLiteral("g2")));
    EXPECT_EQ(idsOf(controller->state().goals), QStringList{QStringLiteral("g1")});
    EXPECT_EQ(loadsDone(), reads);
    EXPECT_EQ(controller->state().successMessageCode, QStringLiteral("goals_permanent_delete_success"));
}

TEST_F(GoalControllerTest, DeleteAndRestoreReloadTheCompleteList) {
    seedGoals({goalJson("g1", "Run"), goalJson("g2", "Read")});
    auto controller = loadedController();
    await(controller->deleteGoal(QStringLiteral("g1")));
    EXPECT_EQ(idsOf(controller->state().filteredGoals), QStringList{QStringLiteral("g2")});
    // The complete list keeps the deleted goal, now flagged, in its first place; just the filtered
    // list leaves it out.
    EXPECT_TRUE(controller->state().goals.first().deleted);
    EXPECT_EQ(controller->state().successMessageCode, QStringLiteral("goals_delete_success"));
    await(controller->restoreGoal(QStringLiteral("g1")));
    EXPECT_EQ(idsOf(controller->state().filteredGoals), (QStringList{"g1", "g2"}));
    EXPECT_EQ(controller->state().successMessageCode, QStringLiteral("goals_restore_success"));
    EXPECT_FALSE(controller->state().isLoading);
    EXPECT_FALSE(controller->state().failure);
}

TEST_F(GoalControllerTest, AFailedReloadAfterDeleteKeepsTheListAndReportsIt) {
    seedGoals({goalJson("g1", "Run"), goalJson("g2", "Read")});
    auto controller = loadedController();
    // Placed after the first load so that the download following the deletion is the one that
    // fails.
    failGoalList();
    await(controller->deleteGoal(QStringLiteral("g1")));
    const GoalState& s = controller->state();
    EXPECT_EQ(idsOf(s.goals), (QStringList{"g1", "g2"}));
    // Although the new list never arrived, g1 is already hidden: the deletion itself has updated
    // the filtered view.
    EXPECT_EQ(idsOf(s.filteredGoals), QStringList{QStringLiteral("g2")});
    EXPECT_TRUE(serviceGoal("g1")["deleted"].get<bool>());
    ASSERT_TRUE(s.failure);
    EXPECT_EQ(*s.failure, Failure(ServerFailure{QStringLiteral("goalRefreshFailed"), std::nullopt}));
    EXPECT_FALSE(s.isLoading);
    // Success and failure stand side by side, since the deletion went through on the service and
    // just the reload after it failed.
    EXPECT_EQ(s.successMessageCode, QStringLiteral("goals_delete_success"));

    // The failed reload does not block later operations: restoring takes the filtered list from g2
    // back to g1 and g2.
    await(controller->restoreGoal(QStringLiteral("g1")));
    EXPECT_EQ(idsOf(controller->state().filteredGoals), (QStringList{"g1", "g2"}));
}

TEST_F(GoalControllerTest, ReloadingLocalDataReadsTheCacheOnly) {
    auto controller = loadedController();
    const int reads = loadsDone();
    // Written to the cache behind the controller's back, while the service has no such goal.
    // Seeing it afterwards with an unchanged request count shows that the cache was the source.
    await(goalCache()->cacheGoal(Goal::fromJson(goalJson("synced", "Synced"))));
    await(controller->reloadLocalData());
    EXPECT_EQ(idsOf(controller->state().filteredGoals), QStringList{QStringLiteral("synced")});
    EXPECT_EQ(loadsDone(), reads);
}

}  // namespace
}  // namespace verdane::test
