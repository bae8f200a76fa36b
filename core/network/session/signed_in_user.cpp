/*
 * Reads the notifier's string state as an optional, so that an empty id and "guest" both come out
 * as no user.
 */
#include "core/network/session/signed_in_user.h"

namespace verdane {

std::optional<QString> SignedInUser::userId() const {
    const QString& id = state();
    if (id.isEmpty() || id == QLatin1String("guest")) {
        return std::nullopt;
    }
    return id;
}

const Provider<SignedInUser> signedInUserProvider{"signedInUserProvider",
                                                  [](Ref&) { return std::make_shared<SignedInUser>(); }};

}  // namespace verdane
