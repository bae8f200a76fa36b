#pragma once
// The signed-in user as the auth controller holds it. Sign-in fills only the
// first five fields, from the stored session; the profile fills the rest.
#include "core/json/json.h"

#include <QString>

#include <optional>

namespace verdane {

struct UserInfo {
    QString userId;
    QString phoneNumber;
    std::optional<QString> username;
    std::optional<QString> role;
    bool tavixStudent = false;
    std::optional<QString> email;
    std::optional<QString> avatarName;
    std::optional<int> vipLevel;
    std::optional<qint64> vipExpireTime;
    std::optional<qint64> balance;
    std::optional<qint64> permanentBalance;
    std::optional<qint64> limitedBalance;
    std::optional<qint64> reservedBalance;
    std::optional<qint64> availableBalance;
    Json expiringBalances = Json::array();
    std::optional<qint64> credits;
    std::optional<qint64> referralCreditsTotal;
    std::optional<qint64> createdAt;
    std::optional<qint64> updatedAt;
    std::optional<QString> avatarUrl;

    // From the public user of the stored credentials.
    static UserInfo fromPublicUser(const Json& publicUser);
    Json toJson() const;
    bool operator==(const UserInfo&) const = default;
};

}  // namespace verdane
