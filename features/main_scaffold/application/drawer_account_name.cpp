/*
 * Picks a fallback display name out of the signed-in account's public JSON, trying "username"
 * before "phoneNumber".
 */
#include "features/main_scaffold/application/drawer_account_name.h"

#include "core/auth/auth_session_providers.h"
#include "core/auth/auth_session_service.h"
#include "core/json/json.h"
#include "core/network/session/signed_in_user.h"

namespace verdane {
namespace {

// A missing key, a value that is not a string and a blank string all come back empty, so one
// isEmpty() test covers them.
QString accountText(const Json& user, const char* key) {
    const auto it = user.find(key);
    return it != user.end() && it->is_string() ? json::toQt(it->get<std::string>()).trimmed() : QString();
}

}  // namespace

const Provider<QString> drawerAccountNameProvider{
    "drawerAccountNameProvider", [](Ref& ref) {
        // The watched value is discarded: it is here so that a change of user rebuilds the name,
        // as the plain read below sets up no rebuild.
        ref.watch(signedInUserProvider);
        const std::optional<AuthCredentials> current = ref.read(authSessionServiceProvider)->current();
        if (!current) {
            return std::make_shared<QString>();
        }
        const Json user = current->publicUser();
        const QString name = accountText(user, "username");
        return std::make_shared<QString>(name.isEmpty() ? accountText(user, "phoneNumber") : name);
    }};

}  // namespace verdane
