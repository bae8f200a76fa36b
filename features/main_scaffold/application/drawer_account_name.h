#pragma once
// Whom the drawer names until the profile brings a user name of its own: the
// signed-in account's user name, else its phone number; empty when signed out
// or when the sign-in holds neither. Rebuilt when the account changes.
#include "core/di/provider.h"

#include <QString>

namespace verdane {

extern const Provider<QString> drawerAccountNameProvider;

}  // namespace verdane
