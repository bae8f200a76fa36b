/*
 * Reads a user profile from JSON whose keys may be spelled in several ways, writes it back, and
 * builds the JSON for profile and bio updates. UserProfile::fromJson first passes the source
 * through normalizeUserProfileJson, which fills in missing membership and balance members, and
 * then reads only the camel-case keys. Texts, balances and credits throw a TypeError on a wrong
 * type, while an unreadable level is just left empty. UserProfile::toJson writes the same
 * camel-case keys. UserProfile::hash is computed from the toString text, so a change to the
 * printing also changes the hash.
 */
#include "features/profile/domain/entities/user_profile.h"

#include "core/error/platform_errors.h"
#include "core/network/api/user_api.h"

#include <QStringList>

#include <cmath>
#include <initializer_list>

namespace verdane {
namespace {

// An explicit null counts as missing, so a null under the main key does not hide a value sent
// under another spelling.
bool profileKeyMissing(const Json& json, const char* key) {
    const auto found = json.find(key);
    return found == json.end() || found->is_null();
}

// The order of the keys is their priority: with "vip" 2 and "memberLevel" 5 the result is 2, as
// "vip" is listed earlier. A null is skipped, and a null comes back when no key has a value. The
// value is returned as a copy, so it can be stored in the same object it came from.
Json firstPresent(const Json& json, std::initializer_list<const char*> keys) {
    for (const char* key : keys) {
        if (!profileKeyMissing(json, key)) {
            return json.at(key);
        }
    }
    return Json();
}

// The lenient real of the balance fallbacks: a number, or a text holding one.
std::optional<double> profileLenientReal(const Json& value) {
    if (value.is_number()) {
        const double number = value.get<double>();
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    if (value.is_string()) {
        bool ok = false;
        const double parsed = json::toQt(value.get<std::string>()).trimmed().toDouble(&ok);
        // "12.5" gives 12.5, while "abc", the empty text and "nan" give nothing instead of
        // throwing.
        return ok && std::isfinite(parsed) ? std::optional<double>(parsed) : std::nullopt;
    }
    return std::nullopt;
}

// Builds the one message format for wrong types. A missing userId reads: type 'null' is not a
// subtype of type 'String' of 'userId'. Being noreturn, it may stand as the last statement of a
// function that returns a value, as in profileNumber.
[[noreturn]] void profileTypeError(const char* key, const Json& value, const char* expected) {
    throw TypeError(QStringLiteral("type '%1' is not a subtype of type '%2' of '%3'")
                        .arg(json::toQt(value.type_name()), QLatin1String(expected), QLatin1String(key)));
}

// Only null gives an empty optional. The empty text is kept as a set value, and any other type
// throws.
std::optional<QString> profileText(const Json& json, const char* key) {
    const Json& value = json::memberOrNull(json, key);
    if (value.is_null()) {
        return std::nullopt;
    }
    if (!value.is_string()) {
        profileTypeError(key, value, "String?");
    }
    return json::toQt(value.get<std::string>());
}

// Null is an error here, but the empty text passes, so a profile can have an empty userId or
// phoneNumber.
QString requiredProfileText(const Json& json, const char* key) {
    const Json& value = json::memberOrNull(json, key);
    if (!value.is_string()) {
        profileTypeError(key, value, "String");
    }
    return json::toQt(value.get<std::string>());
}

// Never throws for a wrong type, unlike the text and balance readers: 3, 3.7 and "3" all give 3,
// while "gold", "3.7" and true give an empty level.
std::optional<qint64> profileLevel(const Json& value) {
    if (value.is_number_integer()) {
        return value.get<qint64>();
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        return std::isfinite(number) ? std::optional<qint64>(qint64(std::trunc(number))) : std::nullopt;
    }
    if (value.is_string()) {
        bool ok = false;
        const qint64 parsed = json::toQt(value.get<std::string>()).toLongLong(&ok, 10);
        return ok ? std::optional<qint64>(parsed) : std::nullopt;
    }
    return std::nullopt;
}

// Stricter than profileLenientReal: a number held in a text throws here. Whole numbers are
// accepted and become reals.
std::optional<double> profileBalance(const Json& json, const char* key) {
    const Json& value = json::memberOrNull(json, key);
    if (value.is_null()) {
        return std::nullopt;
    }
    if (!value.is_number()) {
        profileTypeError(key, value, "num?");
    }
    return value.get<double>();
}

// Keeps whether the service sent a whole number or a real, so numberJson can write it back in the
// same form. profileBalance, in contrast, turns both into a double.
std::optional<ProfileNumber> profileNumber(const Json& json, const char* key) {
    const Json& value = json::memberOrNull(json, key);
    if (value.is_null()) {
        return std::nullopt;
    }
    if (value.is_number_integer()) {
        return ProfileNumber(value.get<qint64>());
    }
    if (value.is_number_float()) {
        return ProfileNumber(value.get<double>());
    }
    profileTypeError(key, value, "num?");
}

std::optional<QDateTime> profileTime(const Json& json, const char* key) {
    return nullableDateTimeFromEpochMillis(json::memberOrNull(json, key));
}

// An empty optional becomes a JSON null, not a left-out key. The time, real and number writers
// below do the same.
Json textJson(const std::optional<QString>& text) { return text ? Json(json::toStd(*text)) : Json(); }
Json timeJson(const std::optional<QDateTime>& time) {
    // Written as epoch milliseconds, the form that profileTime reads.
    return time ? Json(time->toMSecsSinceEpoch()) : Json();
}
Json realJson(const std::optional<double>& value) { return value ? Json(*value) : Json(); }
Json numberJson(const std::optional<ProfileNumber>& value) {
    if (!value) {
        return Json();
    }
    // The lambda is generic so that each alternative keeps its own type: a whole 5 is written as
    // 5, not 5.0.
    return std::visit([](auto number) { return Json(number); }, *value);
}

// An empty optional prints as null without quotes, so it looks the same as a field whose text is
// "null".
QString optionalText(const std::optional<QString>& text) { return text ? *text : QStringLiteral("null"); }
QString timeText(const std::optional<QDateTime>& time) {
    // Converted to UTC so that one instant prints the same whatever time zone the value carries.
    // The hash depends on this too, as it is taken from the printed text.
    return time ? time->toUTC().toString(Qt::ISODateWithMs) : QStringLiteral("null");
}
QString realText(const std::optional<double>& value) {
    // QString::number keeps six significant digits by default, so 1234567 prints as 1.23457e+06.
    // The text is meant for reading; exact values come from toJson.
    return value ? QString::number(*value) : QStringLiteral("null");
}
QString numberText(const std::optional<ProfileNumber>& value) {
    if (!value) {
        return QStringLiteral("null");
    }
    return std::visit([](auto number) { return QString::number(number); }, *value);
}

QString expiringBalanceText(const ExpiringBalance& balance) {
    // All values go into a single arg call, so a percent sign followed by a digit inside expiresOn
    // is not taken for a placeholder.
    return QStringLiteral("ExpiringBalance(expiresOn: %1, expiresAt: %2, amount: %3)")
        .arg(balance.expiresOn, balance.expiresAt.toUTC().toString(Qt::ISODateWithMs), QString::number(balance.amount));
}

// Gives the common shape of the printed types: "UpdateBioRequest" with the one field "bio: hi"
// becomes UpdateBioRequest(bio: hi).
QString fieldsText(const char* type, const QStringList& fields) {
    return QLatin1String(type) + u'(' + fields.join(QStringLiteral(", ")) + u')';
}

}  // namespace

// Works on a copy and fills only members that are missing or null, so a value under the main key
// wins over its other spellings. Those spellings and all unrelated members stay in the result. No
// types are checked here: a mistyped value is carried over and left to the readers in fromJson.
Json normalizeUserProfileJson(const Json& source) {
    // A source that is no object becomes an empty one. In fromJson this ends in the TypeError for
    // userId, the first required text.
    Json json = source.is_object() ? source : Json::object();
    if (profileKeyMissing(json, "vipLevel")) {
        // If none of the spellings has a value, the key is stored with null, which fromJson reads
        // as no level.
        json["vipLevel"] = firstPresent(json, {"vip_level", "vip", "memberLevel", "member_level", "membershipLevel",
                                               "membership_level"});
    }
    if (profileKeyMissing(json, "vipExpireTime")) {
        json["vipExpireTime"] =
            firstPresent(json, {"vip_expire_time", "vipExpireAt", "vip_expire_at", "vipExpiredAt", "vip_expired_at",
                                "membershipExpireTime", "membership_expire_time", "membershipExpireAt",
                                "membership_expire_at"});
    }
    // Read leniently for the fallbacks below only. The balance member itself stays as sent, so
    // with "80" the fallbacks use 80, but profileBalance still rejects the text.
    const std::optional<double> balance = profileLenientReal(json::memberOrNull(json, "balance"));
    const auto realOrNull = [](const std::optional<double>& value) { return value ? Json(*value) : Json(); };
    if (profileKeyMissing(json, "permanentBalance")) {
        // Without a value of its own the whole balance counts as permanent, and limitedBalance
        // below then defaults to 0. With no readable balance this stays null, so unknown is not
        // shown as zero.
        json["permanentBalance"] =
            profileKeyMissing(json, "permanent_balance") ? realOrNull(balance) : json.at("permanent_balance");
    }
    if (profileKeyMissing(json, "limitedBalance")) {
        json["limitedBalance"] = profileKeyMissing(json, "limited_balance") ? Json(0.0) : json.at("limited_balance");
    }
    // Must come before availableBalance, whose fallback reads the reservedBalance that is filled
    // in here.
    if (profileKeyMissing(json, "reservedBalance")) {
        json["reservedBalance"] =
            profileKeyMissing(json, "reserved_balance") ? Json(0.0) : json.at("reserved_balance");
    }
    if (profileKeyMissing(json, "availableBalance")) {
        if (!profileKeyMissing(json, "available_balance")) {
            json["availableBalance"] = json.at("available_balance");
        } else if (!balance) {
            // With no balance to subtract from, the available amount is unknown and stays null.
            json["availableBalance"] = Json();
        } else {
            // Balance 100 with "reserved_balance" 30 gives 70. An unreadable reserved amount
            // counts as 0, and the result is not held at zero: balance 10 with 30 reserved gives
            // -20.
            json["availableBalance"] =
                *balance - profileLenientReal(json::memberOrNull(json, "reservedBalance")).value_or(0.0);
        }
    }
    if (profileKeyMissing(json, "expiringBalances")) {
        json["expiringBalances"] =
            profileKeyMissing(json, "expiring_balances") ? Json::array() : json.at("expiring_balances");
    }
    return json;
}

// Reads from the normalized copy, so a key with several spellings needs handling only in
// normalizeUserProfileJson. The first wrong type in reading order ends the read with an exception,
// and no partly filled profile is returned.
UserProfile UserProfile::fromJson(const Json& source) {
    const Json json = normalizeUserProfileJson(source);
    UserProfile profile;
    profile.userId = requiredProfileText(json, "userId");
    profile.phoneNumber = requiredProfileText(json, "phoneNumber");
    profile.username = profileText(json, "username");
    profile.role = profileText(json, "role");
    const Json& student = json::memberOrNull(json, "tavixStudent");
    // Null or absent means false, but any other non-boolean, such as 1 or "true", throws.
    if (!student.is_null() && !student.is_boolean()) {
        profileTypeError("tavixStudent", student, "bool?");
    }
    profile.tavixStudent = student.is_boolean() && student.get<bool>();
    profile.email = profileText(json, "email");
    profile.avatarName = profileText(json, "avatarName");
    // Passes the value without its key, since an unreadable level is dropped and never reported.
    profile.vipLevel = profileLevel(json::memberOrNull(json, "vipLevel"));
    profile.vipExpireTime = profileTime(json, "vipExpireTime");
    profile.balance = profileBalance(json, "balance");
    profile.permanentBalance = profileBalance(json, "permanentBalance");
    profile.limitedBalance = profileBalance(json, "limitedBalance");
    profile.reservedBalance = profileBalance(json, "reservedBalance");
    profile.availableBalance = profileBalance(json, "availableBalance");
    const Json& expiring = json::memberOrNull(json, "expiringBalances");
    // Anything but an array leaves the list empty without an error. The elements keep their
    // received order.
    if (expiring.is_array()) {
        for (const Json& element : expiring) {
            profile.expiringBalances.push_back(ExpiringBalance::fromJson(element));
        }
    }
    profile.credits = profileNumber(json, "credits");
    profile.referralCreditsTotal = profileNumber(json, "referralCreditsTotal");
    profile.bio = profileText(json, "bio");
    profile.birthDate = profileText(json, "birthDate");
    profile.gender = profileText(json, "gender");
    profile.location = profileText(json, "location");
    profile.occupation = profileText(json, "occupation");
    profile.selfIntroduction = profileText(json, "selfIntroduction");
    profile.education = profileText(json, "education");
    profile.interests = profileText(json, "interests");
    profile.currentFocus = profileText(json, "currentFocus");
    profile.preferences = profileText(json, "preferences");
    profile.privacySettings = profileText(json, "privacySettings");
    profile.createdAt = profileTime(json, "createdAt");
    profile.updatedAt = profileTime(json, "updatedAt");
    profile.inviterId = profileText(json, "inviterId");
    return profile;
}

// Writes every key, with null for an empty value. Reading the result back may therefore fill gaps:
// an empty permanentBalance beside a balance of 50 is written as null and read again as 50, and an
// empty limitedBalance comes back as 0.
Json UserProfile::toJson() const {
    Json json = Json::object();
    json["userId"] = json::toStd(userId);
    json["phoneNumber"] = json::toStd(phoneNumber);
    json["username"] = textJson(username);
    json["role"] = textJson(role);
    json["tavixStudent"] = tavixStudent;
    json["email"] = textJson(email);
    json["avatarName"] = textJson(avatarName);
    json["vipLevel"] = vipLevel ? Json(*vipLevel) : Json();
    json["vipExpireTime"] = timeJson(vipExpireTime);
    json["balance"] = realJson(balance);
    json["permanentBalance"] = realJson(permanentBalance);
    json["limitedBalance"] = realJson(limitedBalance);
    json["reservedBalance"] = realJson(reservedBalance);
    json["availableBalance"] = realJson(availableBalance);
    // Stays an empty array when there are no entries, so this key is never null.
    Json expiring = Json::array();
    for (const ExpiringBalance& each : expiringBalances) {
        expiring.push_back(each.toJson());
    }
    json["expiringBalances"] = std::move(expiring);
    json["credits"] = numberJson(credits);
    json["referralCreditsTotal"] = numberJson(referralCreditsTotal);
    json["bio"] = textJson(bio);
    json["birthDate"] = textJson(birthDate);
    json["gender"] = textJson(gender);
    json["location"] = textJson(location);
    json["occupation"] = textJson(occupation);
    json["selfIntroduction"] = textJson(selfIntroduction);
    json["education"] = textJson(education);
    json["interests"] = textJson(interests);
    json["currentFocus"] = textJson(currentFocus);
    json["preferences"] = textJson(preferences);
    json["privacySettings"] = textJson(privacySettings);
    json["createdAt"] = timeJson(createdAt);
    json["updatedAt"] = timeJson(updatedAt);
    json["inviterId"] = textJson(inviterId);
    return json;
}

// Prints the fields in a fixed order through the helpers above. Since hash uses this text, a field
// left out here would have no influence on the hash.
QString UserProfile::toString() const {
    QStringList expiring;
    for (const ExpiringBalance& each : expiringBalances) {
        expiring.push_back(expiringBalanceText(each));
    }
    return fieldsText(
        "UserProfile",
        {QStringLiteral("userId: ") + userId, QStringLiteral("phoneNumber: ") + phoneNumber,
         QStringLiteral("username: ") + optionalText(username), QStringLiteral("role: ") + optionalText(role),
         QStringLiteral("tavixStudent: ") + (tavixStudent ? QStringLiteral("true") : QStringLiteral("false")),
         QStringLiteral("email: ") + optionalText(email), QStringLiteral("avatarName: ") + optionalText(avatarName),
         QStringLiteral("vipLevel: ") + (vipLevel ? QString::number(*vipLevel) : QStringLiteral("null")),
         QStringLiteral("vipExpireTime: ") + timeText(vipExpireTime),
         QStringLiteral("balance: ") + realText(balance),
         QStringLiteral("permanentBalance: ") + realText(permanentBalance),
         QStringLiteral("limitedBalance: ") + realText(limitedBalance),
         QStringLiteral("reservedBalance: ") + realText(reservedBalance),
         QStringLiteral("availableBalance: ") + realText(availableBalance),
         QStringLiteral("expiringBalances: [") + expiring.join(QStringLiteral(", ")) + u']',
         QStringLiteral("credits: ") + numberText(credits),
         QStringLiteral("referralCreditsTotal: ") + numberText(referralCreditsTotal),
         QStringLiteral("bio: ") + optionalText(bio), QStringLiteral("birthDate: ") + optionalText(birthDate),
         QStringLiteral("gender: ") + optionalText(gender), QStringLiteral("location: ") + optionalText(location),
         QStringLiteral("occupation: ") + optionalText(occupation),
         QStringLiteral("selfIntroduction: ") + optionalText(selfIntroduction),
         QStringLiteral("education: ") + optionalText(education),
         QStringLiteral("interests: ") + optionalText(interests),
         QStringLiteral("currentFocus: ") + optionalText(currentFocus),
         QStringLiteral("preferences: ") + optionalText(preferences),
         QStringLiteral("privacySettings: ") + optionalText(privacySettings),
         QStringLiteral("createdAt: ") + timeText(createdAt), QStringLiteral("updatedAt: ") + timeText(updatedAt),
         QStringLiteral("inviterId: ") + optionalText(inviterId)});
}

// Profiles that print alike hash alike, even if their balances differ beyond the printed digits.
// Such collisions are allowed, but the hash can't stand in for a comparison.
size_t UserProfile::hash(size_t seed) const { return qHash(toString(), seed); }

// Writes every field, with null for one that is not set. toUpdateBody differs by leaving unset
// fields out.
Json UpdateProfileRequest::toJson() const {
    Json json = Json::object();
    json["username"] = textJson(username);
    json["email"] = textJson(email);
    json["avatarName"] = textJson(avatarName);
    json["birthDate"] = textJson(birthDate);
    json["gender"] = textJson(gender);
    json["location"] = textJson(location);
    json["occupation"] = textJson(occupation);
    json["selfIntroduction"] = textJson(selfIntroduction);
    json["education"] = textJson(education);
    json["interests"] = textJson(interests);
    json["currentFocus"] = textJson(currentFocus);
    json["preferences"] = textJson(preferences);
    json["privacySettings"] = textJson(privacySettings);
    return json;
}

// Holds only the fields that are set, so an unset field is absent instead of null. With username
// "Ann", gender set to the empty text and nothing else, the body has exactly those two keys.
// preferences and privacySettings are not in the table and so never appear in this body, even when
// set. With nothing set the result is an empty object.
Json UpdateProfileRequest::toUpdateBody() const {
    Json body = Json::object();
    // Points at the members to avoid copying the texts; the pointers are used only within this
    // call. A new field needs its own row here to reach the body.
    const std::pair<const char*, const std::optional<QString>*> fields[] = {
        {"username", &username},
        {"email", &email},
        {"avatarName", &avatarName},
        {"currentFocus", &currentFocus},
        {"interests", &interests},
        {"education", &education},
        {"selfIntroduction", &selfIntroduction},
        {"birthDate", &birthDate},
        {"gender", &gender},
        {"location", &location},
        {"occupation", &occupation},
    };
    for (const auto& [key, value] : fields) {
        // Tests whether the optional is set, not whether its text is filled, so an empty text is
        // still written.
        if (*value) {
            body[key] = json::toStd(**value);
        }
    }
    return body;
}

// Shows unset fields as null, and unlike toUpdateBody it includes preferences and privacySettings.
QString UpdateProfileRequest::toString() const {
    return fieldsText("UpdateProfileRequest",
                      {QStringLiteral("username: ") + optionalText(username),
                       QStringLiteral("email: ") + optionalText(email),
                       QStringLiteral("avatarName: ") + optionalText(avatarName),
                       QStringLiteral("birthDate: ") + optionalText(birthDate),
                       QStringLiteral("gender: ") + optionalText(gender),
                       QStringLiteral("location: ") + optionalText(location),
                       QStringLiteral("occupation: ") + optionalText(occupation),
                       QStringLiteral("selfIntroduction: ") + optionalText(selfIntroduction),
                       QStringLiteral("education: ") + optionalText(education),
                       QStringLiteral("interests: ") + optionalText(interests),
                       QStringLiteral("currentFocus: ") + optionalText(currentFocus),
                       QStringLiteral("preferences: ") + optionalText(preferences),
                       QStringLiteral("privacySettings: ") + optionalText(privacySettings)});
}

// bio is a plain text and not an optional, so the key is always written and an empty bio goes out
// as an empty text, not as null.
Json UpdateBioRequest::toJson() const {
    Json json = Json::object();
    json["bio"] = json::toStd(bio);
    return json;
}

QString UpdateBioRequest::toString() const { return fieldsText("UpdateBioRequest", {QStringLiteral("bio: ") + bio}); }

// Everything other than male takes the second branch, so a value added to Gender would print as
// Gender.female until it gets a case of its own.
QString genderText(Gender gender) {
    return gender == Gender::male ? QStringLiteral("Gender.male") : QStringLiteral("Gender.female");
}

}  // namespace verdane
