#pragma once
// The sign-in feature's container entries: the sign-in API, the auth
// controller and what pages read of it.
#include "core/di/provider.h"

#include <QString>

#include <functional>

namespace verdane {

class AuthApiService;
class AuthController;
struct AuthPushHooks;
class AuthDeviceSessionsService;
class InvitationCodeCheck;
struct UserInfo;

extern const Provider<AuthApiService> authApiServiceProvider;
// What the push registration does around a sign-out: nothing by default; the
// push feature overrides it.
extern const Provider<AuthPushHooks> authPushHooksProvider;
extern const Provider<AuthController> authControllerProvider;
// The controller's signed-in flag, rebuilt when the auth state changes.
extern const Provider<bool> isLoggedInProvider;
// The signed-in user; null when signed out.
extern const Provider<UserInfo> currentUserProvider;
// The signed-in user's id, "guest" when signed out.
extern const Provider<QString> currentUserIdProvider;
// The sessions of the current account as the service lists them.
extern const Provider<AuthDeviceSessionsService> authDeviceSessionsServiceProvider;
// Drops the action assistant's chat history of the account that is gone, so
// that it is loaded again for whoever signs in next. Nothing here; the AI
// agents feature overrides it.
using ChatHistoryDiscard = std::function<void(ProviderContainer&)>;
extern const Provider<ChatHistoryDiscard> discardChatHistoryProvider;
// The invitation-code check the registration page asks before registering.
extern const Provider<InvitationCodeCheck> invitationCodeCheckProvider;

}  // namespace verdane
