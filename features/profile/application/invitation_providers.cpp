/*
 * Serves a user's own invitation code from storage or the service and keeps the two in step. The
 * main provider starts a load that shows a stored code and checks it in a second task, or else
 * asks the service and stores the answer. A second provider reads the same key synchronously, so a
 * view has something to show while the load runs. After a new code is stored, the providers that
 * depend on it are invalidated.
 */
#include "features/profile/application/invitation_providers.h"

#include "core/network/api/api_client_providers.h"
#include "core/network/snapshots/cache_first.h"
#include "core/platform/container_tasks.h"
#include "core/storage/preferences_store.h"
#include "core/storage/storage_providers.h"
#include "core/storage/storage_service.h"
#include "features/auth/application/auth_providers.h"
#include "features/profile/infrastructure/invitation_code_service.h"

namespace verdane {
namespace {

QCoro::Task<> refreshInvitationCodeBehind(std::shared_ptr<InvitationCodeService> service,
                                          std::shared_ptr<StorageService> storage, QString key, QString cached,
                                          ProviderContainer* container, std::weak_ptr<const bool> containerAlive) {
    try {
        auto asking = service->getMyInvitationCode();
        const QString code = co_await std::move(asking);
        // An unchanged code ends the refresh here. This also stops a loop: invalidating below
        // rebuilds the main provider, whose load finds the new code stored and starts one more
        // refresh, which then ends at this test.
        if (code == cached) {
            co_return;
        }
        // Stored before the invalidation, because the rebuilt providers look the key up again and
        // would otherwise find the old code.
        auto storing = storage->set(key, code);
        co_await std::move(storing);
        if (!containerAlive.expired()) {
            container->invalidate(cachedInvitationCodeProvider);
            container->invalidate(myInvitationCodeProvider);
        }
    } catch (...) {
    }
}

QCoro::Task<> loadMyInvitationCode(std::shared_ptr<MyInvitationCode> value,
                                   std::shared_ptr<InvitationCodeService> service,
                                   std::shared_ptr<StorageService> storage, QString key, ProviderContainer* container,
                                   std::weak_ptr<const bool> containerAlive) {
    const auto self = guardOf(value.get());
    try {
        auto reading = storage->get<QString>(key);
        const std::optional<QString> cached = co_await std::move(reading);
        // An empty stored text counts as no code and leads to the service request below.
        if (cached && !cached->isEmpty()) {
            if (self) {
                value->setState(AsyncValue<QString>::data(*cached));
                container->read(containerTasksProvider)
                    ->start(refreshInvitationCodeBehind(service, storage, key, *cached, container, containerAlive));
            }
            co_return;
        }
        auto asking = service->getMyInvitationCode();
        const QString code = co_await std::move(asking);
        // Key and service were fixed when the provider was built, so a change of user during the
        // request can't file this code under the new user. It is stored even if the notifier is
        // gone.
        auto storing = storage->set(key, code);
        co_await std::move(storing);
        if (!containerAlive.expired()) {
            container->invalidate(cachedInvitationCodeProvider);
        }
        if (self) {
            value->setState(AsyncValue<QString>::data(code));
        }
    } catch (...) {
        if (self) {
            value->setState(AsyncValue<QString>::error(std::current_exception()));
        }
    }
}

}  // namespace

QString invitationCodeCacheKey(const QString& userId) {
    // User "42" gives "user_42_invitation_code"; an empty id gives "user_guest_invitation_code".
    return QStringLiteral("user_") + (userId.isEmpty() ? QStringLiteral("guest") : userId) +
           QStringLiteral("_invitation_code");
}

const Provider<InvitationCodeService> invitationCodeServiceProvider{
    "invitationCodeServiceProvider", [](Ref& ref) {
        return std::make_shared<InvitationCodeService>(ref.read(apiClientProvider), *ref.watch(currentUserIdProvider));
    }};

const Provider<MyInvitationCode> myInvitationCodeProvider{
    "myInvitationCodeProvider", [](Ref& ref) {
        const QString key = invitationCodeCacheKey(*ref.watch(currentUserIdProvider));
        auto value = std::make_shared<MyInvitationCode>(AsyncValue<QString>::loading());
        ProviderContainer& container = ref.container();
        ref.read(containerTasksProvider)
            ->start(loadMyInvitationCode(value, ref.watch(invitationCodeServiceProvider),
                                         ref.read(storageServiceProvider), key, &container,
                                         container.liveness().token()));
        return value;
    }};

const Provider<std::optional<QString>> cachedInvitationCodeProvider{
    "cachedInvitationCodeProvider", [](Ref& ref) {
        const QString key = invitationCodeCacheKey(*ref.watch(currentUserIdProvider));
        std::optional<QString> code;
        try {
            // Preferences that can't be read count as nothing kept, so this provider doesn't throw
            // for them.
            code = ref.watch(sharedPreferencesProvider)->getString(key);
        } catch (...) {
        }
        return std::make_shared<std::optional<QString>>(code && !code->isEmpty() ? code : std::nullopt);
    }};

AsyncValue<QString> shownInvitationCode(const AsyncValue<QString>& value, const std::optional<QString>& cached) {
    // With a cached "AB12CD", a loading or failed value without data is shown as that code; with
    // no cached code the loading or error state passes through unchanged.
    if (cachedValueOrNull(value) == nullptr && cached) {
        return AsyncValue<QString>::data(*cached);
    }
    return value;
}

}  // namespace verdane
