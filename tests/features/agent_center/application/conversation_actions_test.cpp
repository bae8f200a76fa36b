// Deleting a conversation against the test service: once the service has
// confirmed, the chat journal keeps none of its entries (they would otherwise
// hold places of its cap for good); other conversations' entries stay, and a
// refused delete leaves the journal alone.
#include "features/agent_center/application/ai_agent_providers.h"
#include "features/agent_center/application/ai_provider_waits.h"
#include "features/agent_center/application/conversation_actions.h"
#include "features/agent_center/infrastructure/ai_pending_request_store.h"
#include "tests/features/agent_center/agent_center_fixture.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// These tests write journal entries directly, without sending a chat turn, then delete a
// conversation through the container and look at which entries are left. SetUp gives the account
// two conversations on the service, "gone" and "kept"; any other id is unknown there and makes the
// delete fail.
class ConversationActionsTest : public AgentCenterTest {
protected:
    void SetUp() override {
        AgentCenterTest::SetUp();
        // The service creates the account's data on its first request, so this read has to finish
        // before conversations are added to it.
        auto balance = readSettled(container(), aiBillingOverviewProvider);
        await(std::move(balance));
        Json document = service().state(QStringLiteral("ai_agents"));
        for (const char* id : {"gone", "kept"}) {
            document["u1"]["conversations"].push_back(
                Json{{"conversationId", id}, {"agentCode", "coach"}, {"title", id}, {"status", "ACTIVE"}, {"messages", Json::array()}});
        }
        // The loop changed only a local copy; the service sees the two conversations once the
        // whole document is written back.
        service().setState(QStringLiteral("ai_agents"), std::move(document));
    }
    std::shared_ptr<AiPendingRequestStore> journal() { return container().read(aiPendingRequestStoreProvider); }
    void journalled(const char* requestId, const char* conversation) {
        await(journal()->upsert(PendingAiChatRequest{.requestId = QString::fromLatin1(requestId),
                                                     .agentCode = QStringLiteral("coach"),
                                                     .message = QStringLiteral("hi"),
                                                     .conversationId = QString::fromLatin1(conversation),
                                                     .createdAt = QDateTime::currentDateTimeUtc()}));
    }
};

TEST_F(ConversationActionsTest, AConfirmedDeleteDropsTheConversationsJournalEntries) {
    // Two entries share the conversation, so a delete that dropped just one of them would leave
    // the other for find() to return.
    journalled("r1", "gone");
    journalled("r2", "gone");
    journalled("r3", "kept");
    await(deleteAiConversation(container(), QStringLiteral("coach"), QStringLiteral("gone")));
    EXPECT_FALSE(await(journal()->find(QStringLiteral("coach"), QStringLiteral("gone"))));
    const std::optional<PendingAiChatRequest> kept = await(journal()->find(QStringLiteral("coach"), QStringLiteral("kept")));
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->requestId, QStringLiteral("r3"));
}

TEST_F(ConversationActionsTest, ARefusedDeleteKeepsTheJournal) {
    // SetUp never adds "missing" to the service, which is why the delete is refused, while the
    // journal takes an entry for it all the same.
    journalled("r1", "missing");
    EXPECT_ANY_THROW(await(deleteAiConversation(container(), QStringLiteral("coach"), QStringLiteral("missing"))));
    EXPECT_TRUE(await(journal()->find(QStringLiteral("coach"), QStringLiteral("missing"))))
        << "the service did not confirm: the request may still be settled";
}

}  // namespace
}  // namespace verdane::test
