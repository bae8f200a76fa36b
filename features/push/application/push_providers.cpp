/*
 * Wires the push manager to the rest of the app. The manager gets its stores and native service as
 * objects, but accounts and sessions as callbacks, so those values are looked up at the call and
 * not frozen when the manager is built. Finished logouts reach it through a helper coroutine, and
 * disposing the container entry disposes the manager.
 */
#include "features/push/application/push_providers.h"

#include "core/auth/auth_session_providers.h"
#include "core/auth/auth_session_service.h"
#include "core/file/features_channel.h"
#include "core/network/api/api_client_providers.h"
#include "core/storage/storage_providers.h"
#include "features/auth/application/auth_providers.h"
#include "features/push/application/push_manager.h"
#include "features/push/domain/native_token.h"
#include "features/push/infrastructure/platform_push_native_service.h"

namespace verdane {
namespace {

// The list is taken only after recovery has finished, so it includes logouts completed by it. The
// session service is a by-value parameter, which keeps it alive in the coroutine frame while
// suspended.
QCoro::Task<QList<Json>> pushCompletedLogouts(std::shared_ptr<AuthSessionService> sessions) {
    auto recovering = sessions->recoverLogouts();
    co_await std::move(recovering);
    co_return sessions->completedLogouts();
}

}  // namespace

const Provider<PushNativeService> pushNativeServiceProvider{
    "pushNativeServiceProvider", [](Ref& ref) -> std::shared_ptr<PushNativeService> {
        auto service = std::make_shared<PlatformPushNativeService>(ref.read(platformMessengerProvider));
        // Must follow make_shared: the handler uses weak_from_this, which is empty until a shared
        // pointer owns the service.
        service->installEventHandler();
        return service;
    }};

const Provider<QString> pushWindowsChannelDomainProvider{
    "pushWindowsChannelDomainProvider", [](Ref&) { return std::make_shared<QString>(kDefaultWindowsChannelDomain); }};

const Provider<PushManager> pushManagerProvider{"pushManagerProvider", [](Ref& ref) {
    const std::shared_ptr<HttpClient> client = ref.watch(httpClientProvider);
    const std::shared_ptr<AuthSessionService> sessions = ref.watch(authSessionServiceProvider);
    // A raw pointer, used at each currentUserId call, so the container must outlive the use of
    // that port.
    ProviderContainer* container = &ref.container();
    PushManagerPorts ports{
        .records = ref.watch(protectedKeyValueStoreProvider),
        .preferences = ref.watch(storageServiceProvider),
        .native = ref.watch(pushNativeServiceProvider),
        .environment = client->options().baseUrl,
        .currentUserId = [container] { return *container->read(currentUserIdProvider); },
        .api = [client](QString userId) { return UserApi(client, std::move(userId)); },
        .currentSessionId = [sessions]() -> std::optional<QString> {
            // Having no credentials and having credentials without a session id both give nullopt.
            const std::optional<AuthCredentials> current = sessions->current();
            return current ? current->sessionId() : std::nullopt;
        },
        .hasPendingLogout = [sessions] { return sessions->hasPendingLogout(); },
        .completedLogouts = [sessions] { return pushCompletedLogouts(sessions); },
        .consumeLogoutResult = [sessions](QString requestId) { return sessions->consumeLogoutResult(requestId); },
        .windowsChannelDomain = *ref.watch(pushWindowsChannelDomainProvider),
    };
    auto manager = std::make_shared<PushManager>(std::move(ports));
    // The weak pointer keeps this callback from extending the manager's life.
    ref.onDispose([weak = std::weak_ptr<PushManager>(manager)] {
        if (const auto alive = weak.lock()) {
            alive->dispose();
        }
    });
    return manager;
}};

}  // namespace verdane
