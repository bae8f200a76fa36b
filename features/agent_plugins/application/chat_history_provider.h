#pragma once
// The action assistant's local chat history of the signed-in account (the
// guest's when nobody is signed in), loaded when the entry is built. A damaged
// entry or a failed read leaves the history empty.
#include "core/di/provider.h"
#include "core/di/state_notifier.h"
#include "core/platform/owned_tasks.h"
#include "features/agent_plugins/domain/chat_session.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace verdane {

class StorageService;

class ChatHistoryNotifier : public StateNotifier<QList<ChatSession>> {
public:
    // An absent user id is the guest.
    ChatHistoryNotifier(std::shared_ptr<StorageService> storage, std::optional<QString> userId);

    QString storageKey() const;
    // The load has finished (or failed).
    bool loadFinished() const { return *done_; }

private:
    QCoro::Task<> loadHistory();

    std::shared_ptr<StorageService> storage_;
    std::optional<QString> userId_;
    std::shared_ptr<bool> done_ = std::make_shared<bool>(false);
    OwnedTasks tasks_;
};

extern const Provider<ChatHistoryNotifier> chatHistoryProvider;

}  // namespace verdane
