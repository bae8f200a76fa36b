#pragma once
// The sign-in pages in the app's route table: the public "/login",
// "/register" and "/reset-password", and the page of
// "/settings/account-security". Given no container, a page reads the one the
// root view publishes (setAppProviderContainer) when the router builds it.
#include "core/navigation/route.h"

namespace verdane {

class ProviderContainer;

GoRoute loginRoute(ProviderContainer* container = nullptr);
GoRoute registerRoute(ProviderContainer* container = nullptr);
GoRoute resetPasswordRoute(ProviderContainer* container = nullptr);
PageBuilder accountSecurityPageBuilder();
PageBuilder accountSecurityPageBuilder(ProviderContainer* container);

}  // namespace verdane
