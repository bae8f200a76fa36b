// The shared conversation paging against the test service: coverage loads
// while the view is short, one page per scroll near the end, a conversation
// on two pages once, and a refresh back to page 1.
#include "features/agent_center/application/ai_provider_waits.h"
#include "features/agent_center/application/conversation_paging.h"
#include "tests/features/agent_center/agent_center_fixture.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

class ConversationPagingTest : public AgentCenterTest {
protected:
    void SetUp() override {
        AgentCenterTest::SetUp();
        // The service makes the account's catalogue on its first request.
        auto balance = readSettled(container(), aiBillingOverviewProvider);
        await(std::move(balance));
    }
    // `archived` of `count` conversations, archived first; listed by the service in this order.
    void seed(int count, int archived) {
        Json document = service().state(QStringLiteral("ai_agents"));
        Json own = account();
        Json conversations = Json::array();
        for (int i = 0; i < count; ++i) {
            conversations.push_back(Json{{"conversationId", "c" + std::to_string(i)},
                                         {"agentCode", "coach"},
                                         {"title", "Conversation " + std::to_string(i)},
                                         {"status", i < archived ? "ARCHIVED" : "ACTIVE"},
                                         {"messages", Json::array()}});
        }
        own["conversations"] = std::move(conversations);
        document["u1"] = std::move(own);
        service().setState(QStringLiteral("ai_agents"), std::move(document));
    }
    int pageRequests() { return gets(QStringLiteral("/api/llm/conversations")); }
};

struct CoverageCase {
    const char* name;
    int count;
    int archived;
    bool showArchived;
    int pages;
    int shown;
};

// Each case on a fresh account, so that no page recorded by an earlier case shows first.
class ConversationCoverageTest : public ConversationPagingTest, public ::testing::WithParamInterface<CoverageCase> {};

TEST_P(ConversationCoverageTest, LoadsUntilTwelveAreShownOrTheLastPage) {
    const CoverageCase& c = GetParam();
    seed(c.count, c.archived);
    ConversationPaging paging(container());
    paging.setShowArchived(c.showArchived);
    ASSERT_TRUE(spinUntil([&] {
        return !paging.view().loadingMore && !paging.firstPageLoading() &&
               (paging.view().filtered.size() >= kConversationCoverage || !paging.view().hasMore);
    })) << c.name;
    runPendingEvents();
    EXPECT_EQ(paging.pageCount(), c.pages) << c.name;
    EXPECT_EQ(paging.view().filtered.size(), c.shown) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Views, ConversationCoverageTest,
    ::testing::Values(CoverageCase{"page 1 all archived: pages load until twelve active", 100, 20, false, 2, 20},
                      CoverageCase{"three active after 42 archived: every page to the last", 45, 42, false, 3, 3},
                      CoverageCase{"the archived view of a mostly active list", 60, 3, true, 3, 3},
                      CoverageCase{"a full first page needs nothing more", 100, 0, false, 1, 20}));

TEST_F(ConversationPagingTest, ScrollingNearTheEndLoadsExactlyOnePage) {
    seed(100, 0);
    ConversationPaging paging(container());
    ASSERT_TRUE(spinUntil([&] { return paging.view().filtered.size() == 20; }));
    paging.loadMoreWhenNeeded(241);
    EXPECT_EQ(paging.pageCount(), 1) << "further than 240 from the end";
    paging.loadMoreWhenNeeded(240);
    paging.loadMoreWhenNeeded(0);
    EXPECT_EQ(paging.pageCount(), 2) << "a second trigger waits while the page loads";
    ASSERT_TRUE(spinUntil([&] { return paging.view().filtered.size() == 40; }));
    EXPECT_TRUE(paging.view().hasMore);

    auto refreshing = paging.refresh();
    await(std::move(refreshing));
    EXPECT_EQ(paging.pageCount(), 1);
    EXPECT_EQ(paging.view().filtered.size(), 20);
}

TEST_F(ConversationPagingTest, AConversationThatMovedBetweenPagesIsShownOnce) {
    seed(30, 0);
    ConversationPaging paging(container());
    ASSERT_TRUE(spinUntil([&] { return paging.view().filtered.size() == 20; }));
    // c5 is listed again at the start of page 2, as when it moved while page 1 was held.
    Json document = service().state(QStringLiteral("ai_agents"));
    Json& list = document["u1"]["conversations"];
    list.insert(list.begin() + 20, list[5]);
    service().setState(QStringLiteral("ai_agents"), std::move(document));
    paging.loadMoreWhenNeeded(0);
    ASSERT_TRUE(spinUntil([&] { return !paging.view().loadingMore && !paging.view().hasMore; }));
    QStringList ids;
    for (const AiConversationSummary& summary : paging.view().filtered) {
        ids.append(summary.conversationId);
    }
    EXPECT_EQ(ids.count(QStringLiteral("c5")), 1);
    EXPECT_EQ(ids.indexOf(QStringLiteral("c5")), 5) << "at its page 1 place";
    EXPECT_EQ(ids.size(), 30);
}

}  // namespace
}  // namespace verdane::test
