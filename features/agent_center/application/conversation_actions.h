#pragma once
// The changes the agent views make to one conversation: rename, archive or
// restore, and delete. A delete that the service confirmed also drops the
// conversation's entries from the chat journal, so that they no longer take
// places of its cap. Failures pass to the caller unchanged.
#include "core/di/provider.h"
#include "core/json/json.h"

#include <QCoroTask>
#include <QString>

namespace verdane {

QCoro::Task<> renameAiConversation(ProviderContainer& container, QString conversationId, QString title);
QCoro::Task<> setAiConversationArchived(ProviderContainer& container, QString conversationId, bool archived);
QCoro::Task<> deleteAiConversation(ProviderContainer& container, QString agentCode, QString conversationId);
// The records the source picker may offer: the service's "context options" answer.
QCoro::Task<Json> aiContextOptions(ProviderContainer& container, QString agentCode, QString module, QString cursor,
                                   QString query);

}  // namespace verdane
