// Pictures of the chat page in the dark and liquid-glass themes: no turns
// yet, an answer streaming in, the stored answer, and a conversation that
// failed to load with its retry.
#include "features/agent_center/presentation/pages/agent_chat_page.h"
#include "features/agent_center/presentation/widgets/chat_input_bar.h"
#include "tests/features/agent_center/presentation/agent_pages_fixture.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// The reply mixes a paragraph, bold words, a numbered list and a quote, so one picture shows how a
// theme draws them all.
const char* const kStreamedReply =
    "Here is a plan for the week:\n\n"
    "1. **Monday**: write down one small step.\n"
    "2. **Wednesday**: look back at what went well.\n"
    "3. **Friday**: choose the next step.\n\n"
    "> Small steps, taken often, go further than big ones taken rarely.";

class AgentChatGalleryTest : public AgentPagesTest, public ::testing::WithParamInterface<AppThemePreset> {
protected:
    AgentChatPage* chat(std::optional<QString> conversation = std::nullopt) {
        auto* page = show(new AgentChatPage(container(), {.parameters = {.agentCode = QStringLiteral("coach"),
                                                                         .conversationId = conversation}}),
                          {720, 900}, GetParam());
        // The wait ends with the agent or with the error area, so a conversation that fails to
        // load does not have to run into the time limit. It is an EXPECT because a fatal assertion
        // cannot be used in a function that returns a value.
        EXPECT_TRUE(spinUntil([page] { return page->state()->agent().has_value() || page->areaKind() == u"error"; }));
        return page;
    }
    void send(AgentChatPage* page, const QString& text) {
        page->input()->field()->setPlainText(text);
        // The button is enabled in answer to the text, and a click on a disabled button would send
        // nothing, so the test waits before clicking.
        ASSERT_TRUE(spinUntil([page] { return page->input()->sendButton()->isEnabled(); }));
        QTest::mouseClick(page->input()->sendButton(), Qt::LeftButton);
    }
    void picture(const char* state) {
        // The preset's name is part of the picture's name, which keeps the themes from overwriting
        // each other's pictures.
        shoot(QStringLiteral("chat-%1-%2").arg(QLatin1String(state), QLatin1String(presetName(GetParam()))));
    }
    // True once the turn is sent and the stored conversation has been read. The count of 2 is one
    // question and one answer, so this fits a chat with a single exchange.
    static bool answered(AgentChatPage* page) {
        const AgentChatState& s = page->state()->state();
        return !s.sending && s.conversation.has_value() && !s.loading && s.messages.size() == 2;
    }
};

TEST_P(AgentChatGalleryTest, EmptyStreamingAndAnswered) {
    AgentChatPage* page = chat();
    ASSERT_TRUE(spinUntil([page] { return page->areaKind() == u"empty"; }));
    picture("empty");

    // Planned before the message is sent. The reply goes out in small, delayed pieces so that the
    // test can catch it half written.
    plan(Json{{"reply", kStreamedReply}, {"chunkBytes", 64}, {"dripMs", 10}});
    send(page, QStringLiteral("Help me plan my week"));
    ASSERT_TRUE(spinUntil([page] {
        const AgentChatState& s = page->state()->state();
        // The list must not be empty before its last element is read. Twenty characters give the
        // picture some text while the turn is still being sent.
        return s.sending && !s.messages.isEmpty() && s.messages.back().role == u"ASSISTANT" &&
               s.messages.back().content.size() >= 20;
    }));
    EXPECT_EQ(page->areaKind(), QStringLiteral("turns"));
    picture("streaming");

    ASSERT_TRUE(spinUntil([page] { return answered(page); }));
    runPendingEvents();
    EXPECT_EQ(page->state()->state().messages.back().content, QString::fromUtf8(kStreamedReply));
    // The theme's style sheet colours every label; the user's turn keeps the bubble's own ink.
    const QString userTurn = page->state()->state().messages.front().id;
    auto* userText = page->findChild<QLabel*>(QStringLiteral("agent-message-body-") + userTurn);
    ASSERT_TRUE(userText);
    EXPECT_EQ(userText->palette().color(QPalette::WindowText), AppTheme::of(page)->scheme.onPrimary);
    picture("answered");
}

TEST_P(AgentChatGalleryTest, AConversationThatFailsToLoadOffersRetry) {
    seedConversations(1);
    // The failure is scripted for one request, so the page's first read gets the 400 and the retry
    // reaches the seeded conversation.
    service().script({.path = QStringLiteral("/api/llm/conversations/c0"),
                      .times = 1,
                      .status = 400,
                      .envelope = Envelope{.code = 400, .message = "会话暂时无法读取", .data = nullptr}});
    AgentChatPage* page = chat(QStringLiteral("c0"));
    ASSERT_TRUE(spinUntil([page] { return page->areaKind() == u"error"; }));
    auto* retry = page->findChild<QPushButton*>(QStringLiteral("ai-agent-error-retry"));
    ASSERT_TRUE(retry && retry->isVisibleTo(page));
    picture("error");
    QTest::mouseClick(retry, Qt::LeftButton);
    // Leaving the error area is not enough; the turns must show, which proves that the second read
    // succeeded.
    ASSERT_TRUE(spinUntil([page] { return page->areaKind() == u"turns"; })) << "the retry reads the conversation again";
}

// The two tests run once per preset, six runs in all, and GetParam gives the helpers the theme to
// show and to name.
INSTANTIATE_TEST_SUITE_P(Themes, AgentChatGalleryTest,
                         ::testing::Values(AppThemePreset::classicDark, AppThemePreset::liquidGlassLight,
                                           AppThemePreset::liquidGlassDark));

}  // namespace
}  // namespace verdane::test
