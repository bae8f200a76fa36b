#pragma once
// The user id of the present sign-in session as the lower layers see it
// ("" when signed out). The sign-in subsystem keeps it current; the media
// caches and the support action read it.
#include "core/di/provider.h"
#include "core/di/state_notifier.h"

#include <QString>

#include <optional>

namespace verdane {

class SignedInUser : public StateNotifier<QString> {
public:
    SignedInUser() : StateNotifier<QString>(QString()) {}
    // The id, or nullopt when signed out or a guest.
    std::optional<QString> userId() const;
};

extern const Provider<SignedInUser> signedInUserProvider;

}  // namespace verdane
