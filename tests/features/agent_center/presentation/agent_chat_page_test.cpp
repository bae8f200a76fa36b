// The chat page against the test service: a sent turn streams and is then
// replaced by the stored conversation; one code point over the limit refuses
// sending; archiving brings the restore button; the window at 840 turns the
// stand-alone page into the agent centre; deleting the open conversation in
// the centre goes back to the agents. Pictures of its states for the gallery.
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/paged_list/paged_list_model.h"
#include "features/agent_center/presentation/pages/agent_center_page.h"
#include "features/agent_center/presentation/pages/agent_chat_page.h"
#include "features/agent_center/presentation/widgets/agent_chat_message_list.h"
#include "features/agent_center/presentation/widgets/agent_chat_widgets.h"
#include "tests/features/agent_center/presentation/agent_pages_fixture.h"

#include <QAbstractItemModelTester>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

class AgentChatPageTest : public AgentPagesTest {
protected:
    AgentChatPage* chat(std::optional<QString> conversation = std::nullopt, QSize size = {720, 900}) {
        auto* page = show(new AgentChatPage(container(), {.parameters = {.agentCode = QStringLiteral("coach"),
                                                                         .conversationId = conversation}}),
                          size);
        EXPECT_TRUE(spinUntil([page] { return page->state()->agent().has_value(); }));
        return page;
    }
    static void type(AgentChatPage* page, const QString& text) { page->input()->field()->setPlainText(text); }
};

TEST_F(AgentChatPageTest, ASentTurnStreamsThenShowsTheStoredConversation) {
    plan(Json{{"reply", "Hello there"}});
    AgentChatPage* page = chat();
    QAbstractItemModelTester tester(page->messageList()->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(page->areaKind(), QStringLiteral("empty"));
    type(page, QStringLiteral("hi coach"));
    ASSERT_TRUE(spinUntil([page] { return page->input()->sendButton()->isEnabled(); }));
    QTest::mouseClick(page->input()->sendButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([page] {
        const AgentChatState& s = page->state()->state();
        return !s.sending && s.conversation.has_value() && !s.loading;
    }));
    runPendingEvents();
    EXPECT_EQ(page->areaKind(), QStringLiteral("turns"));
    const QStringList keys = page->messageList()->model()->keys();
    ASSERT_EQ(keys.size(), 2);
    for (const QString& key : keys) {
        EXPECT_FALSE(key.startsWith(QStringLiteral("pending-"))) << "the reload replaced the pending turns";
    }
    EXPECT_TRUE(page->input()->field()->toPlainText().isEmpty());
    shoot(QStringLiteral("chat-conversation-light"));
}

TEST_F(AgentChatPageTest, OneCodePointOverTheLimitRefusesSending) {
    AgentChatPage* page = chat();
    type(page, QString(2000, QLatin1Char('x')));
    runPendingEvents();
    EXPECT_TRUE(page->input()->sendButton()->isEnabled()) << "exactly at the limit";
    EXPECT_FALSE(page->input()->counterInErrorColour());
    type(page, QString(2000, QLatin1Char('x')) + QString::fromUtf8("😀"));
    runPendingEvents();
    EXPECT_FALSE(page->input()->sendButton()->isEnabled());
    EXPECT_TRUE(page->input()->counterInErrorColour());
    EXPECT_TRUE(page->input()->tooLongText()->isVisibleTo(page));
    EXPECT_EQ(page->input()->counter()->text(), QStringLiteral("2001/2000"));
    EXPECT_EQ(page->input()->field()->toPlainText().toUcs4().size(), 2001) << "the text is never cut";
    shoot(QStringLiteral("chat-limit-light"));
}

TEST_F(AgentChatPageTest, ArchivingBringsTheRestoreButtonAndRestoringTheInput) {
    seedConversations(1);
    AgentChatPage* page = chat(QStringLiteral("c0"));
    ASSERT_TRUE(spinUntil([page] { return page->areaKind() == u"turns"; }));
    auto archiving = page->runMenuAction(QStringLiteral("archive"));
    await(std::move(archiving));
    ASSERT_TRUE(spinUntil([page] { return page->restoreButton()->isVisibleTo(page); }));
    EXPECT_FALSE(page->input()->isVisibleTo(page));
    shoot(QStringLiteral("chat-archived-light"));
    QTest::mouseClick(page->restoreButton(), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([page] { return page->input()->isVisibleTo(page); }));
    EXPECT_FALSE(page->restoreButton()->isVisibleTo(page));
}

TEST_F(AgentChatPageTest, AWideWindowTurnsTheStandAlonePageIntoTheAgentCentre) {
    const std::pair<QSize, bool> cases[] = {{{839, 600}, false}, {{840, 600}, true}, {{840, 900}, false}};
    for (const auto& [size, centre] : cases) {
        AgentChatPage* page = chat(std::nullopt, size);
        runPendingEvents();
        EXPECT_EQ(page->agentCentre() != nullptr && page->agentCentre()->isVisibleTo(page), centre)
            << size.width() << "x" << size.height();
    }
}

TEST_F(AgentChatPageTest, TheDetailsPanelShowsFrom1360UnlessTheUserChose) {
    const std::pair<int, bool> cases[] = {{1359, false}, {1360, true}};
    for (const auto& [width, shown] : cases) {
        auto* centre = show(new AgentCenterPage(container(), {.agentCode = QStringLiteral("coach")}), QSize(width, 800));
        ASSERT_TRUE(spinUntil([centre] { return centre->embeddedChat() && centre->embeddedChat()->state()->agent(); }));
        runPendingEvents();
        EXPECT_EQ(centre->embeddedChat()->detailsPanelShown(), shown) << width;
        if (shown) {
            shoot(QStringLiteral("centre-wide-chat-details-light"));
            centre->embeddedChat()->state()->setDetailsPanelVisible(false);
            runPendingEvents();
            EXPECT_FALSE(centre->embeddedChat()->detailsPanelShown()) << "closed stays closed whatever the width";
        }
    }
}

TEST_F(AgentChatPageTest, DeletingTheOpenConversationInTheCentreShowsTheAgents) {
    seedConversations(2);
    auto* centre = show(new AgentCenterPage(container(), {.agentCode = QStringLiteral("coach"),
                                                          .conversationId = QStringLiteral("c1")}),
                        QSize(1200, 800));
    ASSERT_TRUE(spinUntil([centre] { return centre->embeddedChat() && centre->embeddedChat()->areaKind() == u"turns"; }));
    auto deleting = centre->embeddedChat()->runMenuAction(QStringLiteral("delete"));
    ASSERT_TRUE(spinUntil([] { return shownRoute() != nullptr; }));
    auto* confirm = shownRoute()->findChild<QPushButton*>(QStringLiteral("conversation-delete-confirm"));
    ASSERT_TRUE(confirm);
    QTest::mouseClick(confirm, Qt::LeftButton);
    await(std::move(deleting));
    EXPECT_FALSE(centre->selectedAgentCode());
    EXPECT_FALSE(centre->selectedConversationId());
    EXPECT_TRUE(account()["conversations"].size() == 1);
    shoot(QStringLiteral("centre-wide-agents-light"));
}

}  // namespace
}  // namespace verdane::test
