/*
 * Puts this feature's implementations behind providers that others read, and ties the chat history
 * to the end of a session. Both the discard override and the session cleanup invalidate the
 * history provider.
 */
#include "features/agent_plugins/agent_plugins_wiring.h"

#include "core/auth/session_cleanup.h"
#include "features/agent_plugins/application/chat_history_provider.h"
#include "features/agent_plugins/presentation/action_ai_entries.h"
#include "features/auth/application/auth_providers.h"

namespace verdane {

void agentPluginsWiring(ContainerWiring& wiring) {
    wiring.addOverride(
        actionAnalysisEntryProvider.overrideWithValue(std::make_shared<ActionAnalysisEntryBuilder>(actionAnalysisEntry)));
    wiring.addOverride(actionAiAssistProvider.overrideWithValue(std::make_shared<ActionAiAssist>(runActionAiAssist)));
    wiring.addOverride(discardChatHistoryProvider.overrideWithValue(std::make_shared<ChatHistoryDiscard>(
        [](ProviderContainer& container) { container.invalidate(chatHistoryProvider); })));
    // Invalidating drops the loaded state, not the stored texts: the next read builds a notifier
    // that loads them again.
    addSessionCleanup(wiring, QStringLiteral("chatHistory"),
                      {.slot = SessionCleanupSlot::chatHistory,
                       .invalidate = [](ProviderContainer& container) { container.invalidate(chatHistoryProvider); }});
}

}  // namespace verdane
