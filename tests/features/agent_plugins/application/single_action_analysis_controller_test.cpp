// The single-action analysis as its dialog shows it, against the test
// service: a cached analysis requests nothing; a streamed one is stored once
// complete; an answer without text ends in the error state with nothing
// stored, and its retry asks the service again.
#include "core/database/database_provider.h"
#include "core/network/api/api_client_providers.h"
#include "core/storage/storage_providers.h"
#include "features/agent_plugins/application/scenario_agent_providers.h"
#include "features/agent_plugins/application/single_action_analysis_controller.h"
#include "features/agent_plugins/infrastructure/agent_api_service.h"
#include "tests/features/agent_center/agent_center_fixture.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Drives the controller through load() and retry() and compares its state with two outside
// records: the analysis stored on the device and the number of posts to this path. The storage key
// is "single_" followed by the action id. Each test uses its own action id, and plans the
// service's answer before the call that will request it.
const QString kAnalysisPath = QStringLiteral("/api/llm/agent/single-action-analysis");

class SingleActionAnalysisControllerTest : public AgentCenterTest {
protected:
    std::shared_ptr<AgentApiService> service_() { return container().read(agentApiServiceProvider); }
    // Returns once load() has ended, so the state checked afterwards is the final one and not a
    // partial stream.
    void settle(SingleActionAnalysisController& controller) {
        auto loading = controller.load();
        await(std::move(loading));
    }
};

TEST_F(SingleActionAnalysisControllerTest, ACachedAnalysisShowsAtOnceAndRequestsNothing) {
    // Saved before the controller is created, under the key it will look up for action a1.
    await(service_()->saveSingleActionAnalysis(QStringLiteral("single_a1"), QStringLiteral("Kept from before")));
    SingleActionAnalysisController controller(container(), QStringLiteral("a1"));
    settle(controller);
    EXPECT_EQ(controller.state().text, QStringLiteral("Kept from before"));
    EXPECT_TRUE(controller.state().complete);
    EXPECT_FALSE(controller.state().readAloudToken) << "a cached analysis is not read aloud by itself";
    EXPECT_EQ(posts(kAnalysisPath), 0);
}

TEST_F(SingleActionAnalysisControllerTest, AStreamedAnalysisIsStoredOnceComplete) {
    plan(Json{{"reply", "Thank you for helping"}});
    SingleActionAnalysisController controller(container(), QStringLiteral("a2"));
    settle(controller);
    EXPECT_EQ(controller.state().text, QStringLiteral("Thank you for helping"));
    EXPECT_TRUE(controller.state().complete);
    // A fresh analysis sets the token that a cached one leaves empty, so reading aloud starts only
    // for new text.
    EXPECT_TRUE(controller.state().readAloudToken);
    EXPECT_FALSE(controller.state().error);
    // Read back through the service, which shows that the text was stored and not merely
    // displayed.
    EXPECT_EQ(await(service_()->getAnalysisContent(QStringLiteral("single_a2"))), QStringLiteral("Thank you for helping"));
}

TEST_F(SingleActionAnalysisControllerTest, AnAnswerWithoutTextIsAnErrorAndStoresNothing) {
    plan(Json{{"reply", ""}});
    SingleActionAnalysisController controller(container(), QStringLiteral("a3"));
    settle(controller);
    // Asserted, since the next line dereferences the optional.
    ASSERT_TRUE(controller.state().error);
    EXPECT_EQ(*controller.state().error, QStringLiteral("智能体响应为空"));
    EXPECT_FALSE(controller.state().loading) << "no progress circle for ever";
    const std::optional<QString> stored = await(service_()->getAnalysisContent(QStringLiteral("single_a3")));
    // Either no entry or an empty one will do; what matters is that a later load finds no text to
    // show as a cached analysis.
    EXPECT_TRUE(!stored || stored->isEmpty());

    // The retry needs a new plan with text. Its success must also clear the error left by the
    // first attempt.
    plan(Json{{"reply", "Now with words"}});
    auto retrying = controller.retry();
    await(std::move(retrying));
    EXPECT_EQ(controller.state().text, QStringLiteral("Now with words"));
    EXPECT_FALSE(controller.state().error);
    // One post from the load and one from the retry: the failed answer was not reused.
    EXPECT_EQ(posts(kAnalysisPath), 2);
}

}  // namespace
}  // namespace verdane::test
