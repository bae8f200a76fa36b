/*
 * Runs single conversation requests as coroutines on the agent service taken from the container.
 * Rename and archive share one update call and leave the other field as nullopt. Delete goes on to
 * clear the journal, and that order matters: a request that throws ends the coroutine before any
 * journal entry is touched.
 */
#include "features/agent_center/application/conversation_actions.h"

#include "features/agent_center/application/ai_agent_providers.h"
#include "features/agent_center/infrastructure/ai_agent_api_service.h"
#include "features/agent_center/infrastructure/ai_pending_request_store.h"

#include <QSet>

namespace verdane {

QCoro::Task<> renameAiConversation(ProviderContainer& container, QString conversationId, QString title) {
    const std::shared_ptr<AiAgentApiService> api = container.read(aiAgentApiServiceProvider);
    auto updating = api->updateConversation(std::move(conversationId), std::move(title), std::nullopt);
    co_await std::move(updating);
}

QCoro::Task<> setAiConversationArchived(ProviderContainer& container, QString conversationId, bool archived) {
    const std::shared_ptr<AiAgentApiService> api = container.read(aiAgentApiServiceProvider);
    auto updating = api->updateConversation(std::move(conversationId), std::nullopt, archived);
    co_await std::move(updating);
}

QCoro::Task<> deleteAiConversation(ProviderContainer& container, QString agentCode, QString conversationId) {
    const std::shared_ptr<AiAgentApiService> api = container.read(aiAgentApiServiceProvider);
    // Both objects are fetched before the first wait, so the container is not used after the
    // coroutine has been suspended.
    const std::shared_ptr<AiPendingRequestStore> journal = container.read(aiPendingRequestStoreProvider);
    // The id is passed without a move because the journal loop below still needs it.
    auto deleting = api->deleteConversation(conversationId);
    co_await std::move(deleting);
    // Confirmed: its unsettled requests can no longer be settled against it.
    QSet<QString> removed;
    // find() yields one entry at a time, so the loop asks again after each removal. With requests
    // r1 and r2 it removes r1, then r2, and ends when nothing is found.
    while (true) {
        auto finding = journal->find(agentCode, conversationId);
        const std::optional<PendingAiChatRequest> entry = co_await std::move(finding);
        // An id that turns up again after its removal ends the loop, which would otherwise spin on
        // the same entry forever.
        if (!entry || removed.contains(entry->requestId)) {
            co_return;
        }
        removed.insert(entry->requestId);
        auto removing = journal->remove(entry->requestId);
        co_await std::move(removing);
    }
}

QCoro::Task<Json> aiContextOptions(ProviderContainer& container, QString agentCode, QString module, QString cursor,
                                   QString query) {
    const std::shared_ptr<AiAgentApiService> api = container.read(aiAgentApiServiceProvider);
    auto listing = api->contextOptions(std::move(agentCode), std::move(module), std::move(cursor), std::move(query));
    co_return co_await std::move(listing);
}

}  // namespace verdane
