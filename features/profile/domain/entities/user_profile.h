#pragma once
// The signed-in user's profile as "/user/info" sends it, and the two update
// requests. Every read first maps the key names of older service generations
// onto the current ones (on a copy), then reads the 31 fields strictly: a
// field of a forbidden type makes the whole record unreadable.
#include "core/database/tables/account_tables.h"
#include "core/json/json.h"
#include "features/profile/domain/entities/balance_entities.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <variant>

namespace verdane {

// A number kept as the integer or the real it was received as.
using ProfileNumber = std::variant<qint64, double>;

struct UserProfile {
    QString userId;
    QString phoneNumber;
    std::optional<QString> username;
    std::optional<QString> role;
    bool tavixStudent = false;
    std::optional<QString> email;
    // Object name of the avatar image in the media store.
    std::optional<QString> avatarName;
    std::optional<qint64> vipLevel;
    std::optional<QDateTime> vipExpireTime;
    std::optional<double> balance;
    std::optional<double> permanentBalance;
    std::optional<double> limitedBalance;
    std::optional<double> reservedBalance;
    std::optional<double> availableBalance;
    QList<ExpiringBalance> expiringBalances;
    std::optional<ProfileNumber> credits;
    std::optional<ProfileNumber> referralCreditsTotal;
    std::optional<QString> bio;
    std::optional<QString> birthDate;
    // "MALE" or "FEMALE".
    std::optional<QString> gender;
    std::optional<QString> location;
    std::optional<QString> occupation;
    std::optional<QString> selfIntroduction;
    std::optional<QString> education;
    std::optional<QString> interests;
    std::optional<QString> currentFocus;
    std::optional<QString> preferences;
    std::optional<QString> privacySettings;
    std::optional<QDateTime> createdAt;
    std::optional<QDateTime> updatedAt;
    // Whose invitation code this user bound; none while no inviter is bound.
    std::optional<QString> inviterId;

    // TypeError for a field of a forbidden type; DataFormatException for an unreadable time.
    static UserProfile fromJson(const Json& json);
    // The 31 keys in field order, nulls included; times as epoch milliseconds.
    Json toJson() const;
    QString toString() const;
    bool operator==(const UserProfile&) const = default;
    friend size_t qHash(const UserProfile& profile, size_t seed = 0) { return profile.hash(seed); }

private:
    size_t hash(size_t seed) const;
};

// The profile JSON with the keys of older service generations moved onto the current ones.
Json normalizeUserProfileJson(const Json& json);

struct UpdateProfileRequest {
    std::optional<QString> username;
    std::optional<QString> email;
    std::optional<QString> avatarName;
    std::optional<QString> birthDate;
    std::optional<QString> gender;
    std::optional<QString> location;
    std::optional<QString> occupation;
    std::optional<QString> selfIntroduction;
    std::optional<QString> education;
    std::optional<QString> interests;
    std::optional<QString> currentFocus;
    std::optional<QString> preferences;
    std::optional<QString> privacySettings;

    // All 13 keys, nulls included.
    Json toJson() const;
    // What the update call sends: the set fields among the first eleven, in the service's order.
    Json toUpdateBody() const;
    QString toString() const;
    bool operator==(const UpdateProfileRequest&) const = default;
    friend size_t qHash(const UpdateProfileRequest& request, size_t seed = 0) {
        return qHash(request.toString(), seed);
    }
};

struct UpdateBioRequest {
    QString bio;

    Json toJson() const;
    QString toString() const;
    bool operator==(const UpdateBioRequest&) const = default;
    friend size_t qHash(const UpdateBioRequest& request, size_t seed = 0) { return qHash(request.bio, seed); }
};

// "Gender.male", "Gender.female" (the enum is the local database's, stored by index).
QString genderText(Gender gender);

}  // namespace verdane
