#pragma once
// The clean-ups that renew the per-user container entries after a sign-in and
// after a sign-out (see core/auth/session_cleanup.h for how a feature adds its
// entries). Neither deletes stored data.
#include <QCoroTask>

namespace verdane {

class ProviderContainer;

// Runs at once; the next reader of each entry builds it for the new account.
void performLoginSuccessCleanup(ProviderContainer& container);
// Also renews the logout-only entries; a failure stops the rest silently.
QCoro::Task<> performLogoutCleanup(ProviderContainer& container);

}  // namespace verdane
