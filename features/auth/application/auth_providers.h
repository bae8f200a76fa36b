#pragma once
// Whether a user is signed in.
#include "core/di/provider.h"

namespace verdane {

extern const Provider<bool> isLoggedInProvider;

}  // namespace verdane
