/*
 * Wires the sign-in feature into the container. The controller entry joins the API, interceptor,
 * session store, invitation check and hooks, then mirrors the user id of the controller's states
 * into signedInUserProvider. The current-user-id entry watches that mirror, and the device
 * sessions entry watches the id in turn, so an account change travels down this chain. Other
 * entries derive values from the controller's state or supply empty defaults.
 */
#include "features/auth/application/auth_providers.h"

#include "core/auth/auth_session_providers.h"
#include "core/network/api/api_client_providers.h"
#include "core/network/interceptors/auth_interceptor.h"
#include "core/network/session/signed_in_user.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/infrastructure/auth_api_service.h"
#include "features/auth/infrastructure/auth_device_sessions_api.h"
#include "core/network/api/invitation_code_check.h"

namespace verdane {

const Provider<AuthApiService> authApiServiceProvider{
    "authApiServiceProvider", [](Ref& ref) { return std::make_shared<AuthApiService>(ref.read(apiClientProvider)); }};

// Default-constructed hooks hold three empty functions, so a sign-out has no push step to run
// until this entry is overridden.
const Provider<AuthPushHooks> authPushHooksProvider{"authPushHooksProvider",
                                                    [](Ref&) { return std::make_shared<AuthPushHooks>(); }};

const Provider<AuthController> authControllerProvider{
    "authControllerProvider", [](Ref& ref) {
        // The hooks are copied out of their entry here, so the controller keeps the set it was
        // built with.
        auto controller =
            AuthController::create(ref.read(authApiServiceProvider), ref.read(authInterceptorProvider),
                                   ref.read(authSessionServiceProvider), ref.read(invitationCodeCheckProvider),
                                   *ref.read(authPushHooksProvider));
        // The lower layers (media caches, the support action) see the signed-in user id.
        const std::shared_ptr<SignedInUser> signedIn = ref.read(signedInUserProvider);
        // Compares before setting, so a state change that keeps the same user, such as a loading
        // flag, does not reach the watchers of the id. A state without a user counts as the empty
        // id.
        const auto publishUser = [signedIn](const AuthState& state) {
            if (signedIn->state() != (state.userInfo ? state.userInfo->userId : QString())) {
                signedIn->setState(state.userInfo ? state.userInfo->userId : QString());
            }
        };
        // Covers the state the controller already holds; the listener below takes care of later
        // changes.
        publishUser(controller->state());
        controller->listen(signedIn.get(), publishUser);
        // The weak pointer keeps this callback from extending the controller's life; if it is
        // already gone, nothing is left to dispose.
        ref.onDispose([weak = std::weak_ptr<AuthController>(controller)] {
            if (const auto alive = weak.lock()) {
                alive->dispose();
            }
        });
        return controller;
    }};

const Provider<bool> isLoggedInProvider{
    "isLoggedInProvider",
    [](Ref& ref) { return std::make_shared<bool>(ref.watch(authControllerProvider)->state().isLoggedIn); }};

const Provider<UserInfo> currentUserProvider{"currentUserProvider", [](Ref& ref) -> std::shared_ptr<UserInfo> {
                                                 // Hands out a copy, so holders of the result do not
                                                 // point into the controller's state.
                                                 const auto& user = ref.watch(authControllerProvider)->state().userInfo;
                                                 return user ? std::make_shared<UserInfo>(*user) : nullptr;
                                             }};

// Follows the signed-in user id alone, not every change of the sign-in state,
// so the per-account entries that watch it are rebuilt only when the account
// changes. Reading the controller first makes it publish the restored user.
const Provider<QString> currentUserIdProvider{
    "currentUserIdProvider", [](Ref& ref) {
        ref.read(authControllerProvider);
        // An id "42" passes through unchanged and an empty one becomes "guest", so watchers never
        // get an empty key.
        const QString id = ref.watch(signedInUserProvider)->state();
        return std::make_shared<QString>(id.isEmpty() ? QStringLiteral("guest") : id);
    }};

const Provider<AuthDeviceSessionsService> authDeviceSessionsServiceProvider{
    "authDeviceSessionsServiceProvider", [](Ref& ref) -> std::shared_ptr<AuthDeviceSessionsService> {
        // Watched, not read: the service is bound to one user id and has to be rebuilt when the
        // account changes.
        const QString userId = *ref.watch(currentUserIdProvider);
        return std::make_shared<AuthDeviceSessionsApi>(ref.read(httpClientProvider), userId);
    }};

// The default is an empty function, and calling one throws std::bad_function_call, so callers must
// test it first.
const Provider<ChatHistoryDiscard> discardChatHistoryProvider{
    "discardChatHistoryProvider", [](Ref&) { return std::make_shared<ChatHistoryDiscard>(); }};

const Provider<InvitationCodeCheck> invitationCodeCheckProvider{
    "invitationCodeCheckProvider",
    [](Ref& ref) { return std::make_shared<InvitationCodeCheck>(ref.read(apiClientProvider)); }};

}  // namespace verdane
