#pragma once
// A chat page's state on the app's container against the test service: a
// stand-in for what the page's widgets would show and answer, a page for the
// "coach" agent and its journal, and a runner that moves the page's clock on
// while a task waits.
#include "core/error/app_exceptions.h"
#include "core/storage/storage_providers.h"
#include "features/agent_center/application/agent_chat_page_state.h"
#include "features/agent_center/application/ai_agent_providers.h"
#include "features/agent_center/infrastructure/ai_pending_request_store.h"
#include "tests/features/agent_center/agent_center_fixture.h"
#include "tests/support/manual_timers.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace verdane::test {

inline QCoro::Task<bool> chatBalanceAllowed() { co_return true; }

// What the page would show and answer.
struct FakeChatView {
    ChatInputValue input;
    QStringList errors;
    int balanceChecks = 0;

    AgentChatView view() {
        return {.inputValue = [this] { return input; },
                .setInputValue = [this](const ChatInputValue& value) { input = value; },
                .showError = [this](std::exception_ptr error) { errors.append(errorText(error)); },
                .ensureBalance = [this](const AiAgent&, qint64, bool) {
                    ++balanceChecks;
                    return chatBalanceAllowed();
                }};
    }
};

class AgentChatPageFixture : public AgentCenterTest {
protected:
    std::unique_ptr<AgentChatPageState> page(std::optional<QString> conversation = std::nullopt) {
        auto state = std::make_unique<AgentChatPageState>(
            container(), AgentChatParameters{.agentCode = QStringLiteral("coach"), .conversationId = conversation},
            fake.view(), clock);
        // The page's agent has loaded.
        EXPECT_TRUE(spinUntil([&state] { return state->agent().has_value(); }));
        return state;
    }
    // Runs a task to its end, moving the page's clock on while it waits.
    void settle(QCoro::Task<> task, std::chrono::milliseconds step = std::chrono::milliseconds(50)) {
        auto started = startTask(std::move(task));
        QElapsedTimer spent;
        spent.start();
        while (!started.done() && spent.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            clock->advance(step);
        }
        ASSERT_TRUE(started.done());
        if (started.error()) {
            std::rethrow_exception(started.error());
        }
    }
    std::shared_ptr<AiPendingRequestStore> journal() { return container().read(aiPendingRequestStoreProvider); }
    QStringList contents(const AgentChatPageState& state) {
        QStringList shown;
        for (const ChatUiMessage& message : state.state().messages) {
            shown.append(message.role + u':' + message.content + (message.pending ? QStringLiteral(" (pending)") : QString()));
        }
        return shown;
    }
    int invocationPolls() {
        int polls = 0;
        for (const RecordedRequest& request : service().requests()) {
            polls += request.path.startsWith(QStringLiteral("/api/llm/invocations/inv-")) ? 1 : 0;
        }
        return polls;
    }

    FakeChatView fake;
    std::shared_ptr<ManualTimers> clock = std::make_shared<ManualTimers>();
};

}  // namespace verdane::test
