#include "features/messages/application/communication_providers.h"

#include "core/database/account_document_store.h"
#include "core/database/database_provider.h"
#include "core/network/api/api_client_providers.h"
#include "core/network/api/user_api.h"
#include "core/network/snapshots/read_snapshot_store.h"
#include "core/platform/container_tasks.h"
#include "core/platform/settled.h"
#include "features/auth/application/auth_providers.h"
#include "features/messages/domain/message_inbox.h"
#include "features/messages/infrastructure/rest_communication_repository.h"

#include <qcorosignal.h>

#include <algorithm>

namespace verdane {
namespace {

// The last count shown for an account, kept across rebuilds of the count so
// that the dot does not flicker while it is read again.
struct UnreadMemory {
    QString scope;
    std::optional<qint64> value;
};
const Provider<UnreadMemory> unreadMemoryProvider{"unreadMemoryProvider",
                                                  [](Ref&) { return std::make_shared<UnreadMemory>(); }};

}  // namespace

const Provider<CommunicationRepository> communicationRepositoryProvider{
    "communicationRepositoryProvider", [](Ref& ref) -> std::shared_ptr<CommunicationRepository> {
        const std::shared_ptr<HttpClient> client = ref.watch(httpClientProvider);
        const QString userId = *ref.watch(currentUserIdProvider);
        const std::shared_ptr<AppDatabase> database = ref.watch(databaseProvider);
        const QString baseUrl = client->options().baseUrl;
        auto documents = std::make_shared<AccountDocumentStore>(database, readAccountScope(baseUrl, userId));
        return std::make_shared<RestCommunicationRepository>(UserApi(client, userId), documents, baseUrl);
    }};

QCoro::Task<qint64> readNotificationUnread(std::shared_ptr<CommunicationRepository> repository) {
    auto notifications = settled(repository->unreadNotificationCount());
    auto threads = settled(repository->threads(1, true));
    auto count = co_await std::move(notifications);
    auto page = co_await std::move(threads);
    if (count.error) {
        std::rethrow_exception(count.error);
    }
    if (page.error) {
        std::rethrow_exception(page.error);
    }
    const Json counted = objectJson(*count.value);
    const Json threadPage = *page.value;
    co_return std::max(inboxNumber(counted, "count"), inboxNumber(threadPage, "totalElements"));
}

QCoro::Task<> NotificationUnreadCount::load(std::shared_ptr<CommunicationRepository> repository) {
    const auto self = guardOf(this);
    auto reading = AsyncValue<qint64>::guard(readNotificationUnread(std::move(repository)));
    AsyncValue<qint64> value = co_await std::move(reading);
    if (!self) {
        co_return;
    }
    if (value.hasError() && state().hasValue()) {
        value = AsyncValue<qint64>::error(value.error(), state().value());
    }
    done_ = true;
    setState(std::move(value));
}

QCoro::Task<bool> NotificationUnreadCount::settled() {
    const auto self = guardOf(this);
    while (self && !done_) {
        auto changed = qCoro(this, &StateNotifierBase::stateChanged);
        co_await std::move(changed);
    }
    co_return self && !state().hasError();
}

const Provider<NotificationUnreadCount> notificationUnreadProvider{
    "notificationUnreadProvider", [](Ref& ref) {
        const std::shared_ptr<CommunicationRepository> repository = ref.watch(communicationRepositoryProvider);
        const std::shared_ptr<UnreadMemory> memory = ref.read(unreadMemoryProvider);
        if (memory->scope != repository->accountScope()) {
            *memory = {repository->accountScope(), std::nullopt};
        }
        auto count = std::make_shared<NotificationUnreadCount>(memory->value);
        count->listen(count.get(), [memory, scope = repository->accountScope()](const AsyncValue<qint64>& value) {
            if (memory->scope == scope && value.hasValue()) {
                memory->value = value.value();
            }
        });
        ref.read(containerTasksProvider)->start(count->load(repository));
        return count;
    }};

QCoro::Task<bool> reloadNotificationUnread(ProviderContainer& container) {
    container.invalidate(notificationUnreadProvider);
    const std::shared_ptr<NotificationUnreadCount> count = container.read(notificationUnreadProvider);
    auto waiting = count->settled();
    const bool ok = co_await std::move(waiting);
    co_return ok;
}

}  // namespace verdane

#include "core/utils/one_shot_timers.h"

namespace verdane {

const Provider<OneShotTimers> messagesTimersProvider{"messagesTimersProvider",
                                                     [](Ref&) { return systemOneShotTimers(); }};

}  // namespace verdane
