/*
 * Loads the locally stored chat sessions of one account into a state notifier. The provider builds
 * a notifier per user id, whose constructor starts the load; the list stays empty until the whole
 * stored history has been parsed.
 */
#include "features/agent_plugins/application/chat_history_provider.h"

#include "core/platform/logging.h"
#include "core/storage/storage_providers.h"
#include "core/storage/storage_service.h"
#include "features/auth/application/auth_providers.h"


namespace verdane {
namespace {

// This key names no account. A signed-in load removes its entry without reading it; a guest's load
// leaves it alone.
const QString kSharedOlderKey = QStringLiteral("action_assistant_chat_history");

}  // namespace

ChatHistoryNotifier::ChatHistoryNotifier(std::shared_ptr<StorageService> storage, std::optional<QString> userId)
    : StateNotifier({}), storage_(std::move(storage)), userId_(std::move(userId)) {
    tasks_.start(loadHistory());
}

QString ChatHistoryNotifier::storageKey() const {
    return userId_ ? QStringLiteral("user_") + *userId_ + QStringLiteral("_action_assistant_chat_history")
                   : QStringLiteral("guest_action_assistant_chat_history");
}

// The storage and the finished flag are copied first because the notifier may be gone after an
// await; the guard is tested before the state is set. Sessions are collected before they are
// published, so one bad text among ten leaves the history empty rather than partly filled.
QCoro::Task<> ChatHistoryNotifier::loadHistory() {
    const auto self = guardOf(this);
    const auto storage = storage_;
    const auto done = done_;
    const bool signedIn = userId_.has_value();
    try {
        auto reading = storage->get<QStringList>(storageKey());
        const std::optional<QStringList> texts = co_await std::move(reading);
        if (signedIn) {
            auto removing = storage->remove(kSharedOlderKey);
            co_await std::move(removing);
        }
        if (texts && self) {
            QList<ChatSession> sessions;
            for (const QString& text : *texts) {
                const std::optional<Json> parsed = json::parse(text);
                if (!parsed || !parsed->is_object()) {
                    throw FormatException(QStringLiteral("Invalid chat session"));
                }
                sessions.append(ChatSession::fromJson(*parsed));
            }
            if (self) {
                setState(std::move(sessions));
            }
        }
    } catch (const std::exception& error) {
        qCDebug(lcFeatures).noquote() << QStringLiteral("Chat history not loaded: ") + errorText(error);
    }
    *done = true;
}

// Watching the user id rebuilds the notifier when the account changes. The id "guest" becomes an
// absent one, so id "42" reads "user_42_action_assistant_chat_history" and a guest reads
// "guest_action_assistant_chat_history".
const Provider<ChatHistoryNotifier> chatHistoryProvider{
    "chatHistoryProvider", [](Ref& ref) {
        const QString userId = *ref.watch(currentUserIdProvider);
        return std::make_shared<ChatHistoryNotifier>(
            ref.watch(storageServiceProvider),
            userId == QLatin1String("guest") ? std::nullopt : std::optional(userId));
    }};

}  // namespace verdane
