/*
 * Builds the session service from the container's storage and diagnostics, and answers requests
 * for the session port from the same provider, so both routes lead to one document and one order
 * of turns.
 */
#include "core/auth/auth_session_providers.h"

#include "core/auth/auth_session_service.h"
#include "core/di/container_wiring.h"
#include "core/diagnostics/diagnostic_store.h"
#include "core/network/interceptors/auth_session_port.h"
#include "core/storage/storage_providers.h"

namespace verdane {

const Provider<AuthSessionService> authSessionServiceProvider{
    "authSessionServiceProvider", [](Ref& ref) {
        AuthSessionSettings settings;
        settings.diagnostics = ref.read(diagnosticStoreProvider);
        auto service = std::make_shared<AuthSessionService>(ref.read(storageServiceProvider), std::move(settings));
        // The callback holds a weak pointer so that it does not keep the service alive; a service
        // already gone needs no disposing.
        ref.onDispose([weak = std::weak_ptr<AuthSessionService>(service)] {
            if (const auto alive = weak.lock()) {
                alive->dispose();
            }
        });
        return service;
    }};

void authSessionWiring(ContainerWiring& wiring) {
    wiring.addOverride(authSessionPortProvider.overrideWith(
        [](Ref& ref) -> std::shared_ptr<AuthSessionPort> { return ref.read(authSessionServiceProvider); }));
}

}  // namespace verdane
