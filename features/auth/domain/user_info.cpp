/*
 * Builds the signed-in user from the stored public user and writes a user as JSON. Reading is
 * lenient, as a missing or mistyped key never fails, and fills only the identity fields; the
 * others keep their defaults. Writing puts out every field, with null for the unset ones.
 */
#include "features/auth/domain/user_info.h"

namespace verdane {
namespace {

// Tells "no text there" (nullopt) from a text that is empty, which is kept as a value.
std::optional<QString> optionalText(const Json& object, const char* key) {
    const auto it = object.find(key);
    return it != object.end() && it->is_string() ? std::optional(json::toQt(it->get<std::string>())) : std::nullopt;
}

template <typename T>
Json orNull(const std::optional<T>& value) {
    if (!value) {
        return Json();
    }
    // The branch has to be chosen at compile time: with a plain if, both returns would have to
    // compile for each T, and json::toStd is meant for QString.
    if constexpr (std::is_same_v<T, QString>) {
        return json::toStd(*value);
    } else {
        return *value;
    }
}

}  // namespace

UserInfo UserInfo::fromPublicUser(const Json& publicUser) {
    UserInfo info;
    // These two are not optional in UserInfo, so a missing value becomes an empty text.
    info.userId = optionalText(publicUser, "userId").value_or(QString());
    info.phoneNumber = optionalText(publicUser, "phoneNumber").value_or(QString());
    info.username = optionalText(publicUser, "username");
    info.role = optionalText(publicUser, "role");
    const auto student = publicUser.find("tavixStudent");
    info.tavixStudent = student != publicUser.end() && student->is_boolean() && student->get<bool>();
    return info;
}

Json UserInfo::toJson() const {
    // An unset balance is written as null and a balance of zero as 0, so a reader can tell them
    // apart. expiringBalances is no optional: when nothing has filled it, it is written as an
    // empty array.
    return Json{{"userId", json::toStd(userId)},
                {"phoneNumber", json::toStd(phoneNumber)},
                {"username", orNull(username)},
                {"role", orNull(role)},
                {"tavixStudent", tavixStudent},
                {"email", orNull(email)},
                {"avatarName", orNull(avatarName)},
                {"vipLevel", orNull(vipLevel)},
                {"vipExpireTime", orNull(vipExpireTime)},
                {"balance", orNull(balance)},
                {"permanentBalance", orNull(permanentBalance)},
                {"limitedBalance", orNull(limitedBalance)},
                {"reservedBalance", orNull(reservedBalance)},
                {"availableBalance", orNull(availableBalance)},
                {"expiringBalances", expiringBalances},
                {"credits", orNull(credits)},
                {"referralCreditsTotal", orNull(referralCreditsTotal)},
                {"createdAt", orNull(createdAt)},
                {"updatedAt", orNull(updatedAt)},
                {"avatarUrl", orNull(avatarUrl)}};
}

}  // namespace verdane
