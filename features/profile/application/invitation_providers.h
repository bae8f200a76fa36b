#pragma once
// The user's own invitation code: answered from the per-user cache
// ("user_<id>_invitation_code") at once when one is kept, refreshed from the
// service behind it; read from the service first otherwise.
#include "core/di/async_value.h"
#include "core/di/provider.h"
#include "core/di/state_notifier.h"

#include <QString>

#include <optional>

namespace verdane {

class InvitationCodeService;

extern const Provider<InvitationCodeService> invitationCodeServiceProvider;

// Kept alive; rebuilt for every user and when invalidated.
using MyInvitationCode = StateNotifier<AsyncValue<QString>>;
extern const Provider<MyInvitationCode> myInvitationCodeProvider;
// The cached own code, read synchronously; none when nothing is kept.
extern const Provider<std::optional<QString>> cachedInvitationCodeProvider;

QString invitationCodeCacheKey(const QString& userId);

// What a view shows of the own code: the provider's value, or the cached code
// while the provider has nothing to show (loading, or failed without a value).
AsyncValue<QString> shownInvitationCode(const AsyncValue<QString>& value, const std::optional<QString>& cached);

}  // namespace verdane
