// Pictures of the conversations tab's cards in the dark and liquid-glass
// themes: a plain card, one whose turn is being generated, one with a title
// too long for its line, then the archived view.
#include "features/agent_center/application/conversation_paging.h"
#include "features/agent_center/presentation/pages/conversation_list_view.h"
#include "features/agent_center/presentation/pages/conversations_tab.h"
#include "tests/features/agent_center/presentation/agent_pages_fixture.h"

#include <QPushButton>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Renders one picture set per theme preset, for the four presets listed at the end. seed() first
// settles the providers the tab depends on, then puts four conversations into the test service, so
// it must run before the tab is built. The test then waits until paging has loaded them all,
// shoots the active view, switches to the archived one and shoots again.
class ConversationsTabGalleryTest : public AgentPagesTest, public ::testing::WithParamInterface<AppThemePreset> {
protected:
    void seed() {
        auto balance = readSettled(container(), aiBillingOverviewProvider);
        await(std::move(balance));
        // The cards name the agent once the catalogue is read: read first, so every picture shows the same.
        auto agents = readSettled(container(), chatAgentsProvider);
        await(std::move(agents));
        auto coach = readSettled(container(), aiAgentProvider(QStringLiteral("coach")));
        await(std::move(coach));
        // The document is read, changed and written back whole, so the other fields of the account
        // stay as they were.
        Json document = service().state(QStringLiteral("ai_agents"));
        const auto conversation = [](const char* id, std::string title, const char* status, bool generating) {
            return Json{{"conversationId", id},       {"agentCode", "coach"},
                        {"title", std::move(title)},  {"status", status},
                        {"generationInProgress", generating}, {"updatedAt", 1767225600000},
                        {"messages", Json::array()}};
        };
        // Three active cards and one archived: the archived one must be absent from the first
        // picture and alone in the second.
        document["u1"]["conversations"] = Json::array(
            {conversation("c0", "A week of small steps", "ACTIVE", false),
             conversation("c1", "Still answering", "ACTIVE", true),
             conversation("c2", "A title long enough that it does not fit on the one line the card gives it", "ACTIVE",
                          false),
             conversation("c3", "Last spring's plan", "ARCHIVED", false)});
        service().setState(QStringLiteral("ai_agents"), std::move(document));
    }
    void picture(const char* state) {
        // The preset name is part of the file name, so the four themes do not overwrite each
        // other's pictures.
        shoot(QStringLiteral("conversations-%1-%2").arg(QLatin1String(state), QLatin1String(presetName(GetParam()))));
    }
};

TEST_P(ConversationsTabGalleryTest, ActiveAndArchivedCards) {
    seed();
    auto* tab = show(new ConversationsTab(container()), QSize(480, 640), GetParam());
    ConversationPaging* paging = tab->list()->paging();
    // merged counts both statuses, so all 4 seeded conversations must be in before the filter is
    // checked: 4 merged, 3 of them active.
    ASSERT_TRUE(spinUntil([paging] { return paging->view().merged.size() == 4 && !paging->view().hasMore; }));
    EXPECT_EQ(paging->view().filtered.size(), 3);
    picture("active");
    QTest::mouseClick(tab->list()->archiveSwitch(), Qt::LeftButton);
    // Waits for the filtered list as well as the switch, so the picture is not taken of a
    // half-changed view.
    ASSERT_TRUE(spinUntil([paging] { return paging->showArchived() && paging->view().filtered.size() == 1; }));
    picture("archived");
}

INSTANTIATE_TEST_SUITE_P(Themes, ConversationsTabGalleryTest,
                         ::testing::Values(AppThemePreset::classicLight, AppThemePreset::classicDark,
                                           AppThemePreset::liquidGlassLight, AppThemePreset::liquidGlassDark));

}  // namespace
}  // namespace verdane::test
