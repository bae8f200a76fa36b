#pragma once
// The messages feature's entries in the container: the repository of the
// signed-in account and the one unread count of the inbox.
#include "core/di/async_value.h"
#include "core/di/provider.h"
#include "features/messages/domain/communication_repository.h"

#include <QCoroTask>

#include <optional>

namespace verdane {

// A new repository whenever the HTTP client, the user or the database changes.
extern const Provider<CommunicationRepository> communicationRepositoryProvider;

// The unread count: the larger of the unread notifications and the unread
// threads (never their sum). Invalidate it to have it read again.
class NotificationUnreadCount : public StateNotifier<AsyncValue<qint64>> {
public:
    explicit NotificationUnreadCount(std::optional<qint64> previous)
        : StateNotifier(AsyncValue<qint64>::loading(previous)) {}
    // Resolves with the value once the reads are done; never throws.
    QCoro::Task<> load(std::shared_ptr<CommunicationRepository> repository);
    // Completes when the current read is done (true when it succeeded).
    QCoro::Task<bool> settled();

private:
    bool done_ = false;
};
extern const Provider<NotificationUnreadCount> notificationUnreadProvider;

// The two reads of the unread count and how they combine.
QCoro::Task<qint64> readNotificationUnread(std::shared_ptr<CommunicationRepository> repository);

// Reads the count again and answers whether it succeeded (the change feed's refresh).
QCoro::Task<bool> reloadNotificationUnread(ProviderContainer& container);

}  // namespace verdane

namespace verdane {

class OneShotTimers;
// The timers of the messages pages (draft writes, refreshes, read checks, the
// inbox poll); tests give manual ones.
extern const Provider<OneShotTimers> messagesTimersProvider;

}  // namespace verdane
