/*
 * Turns the service's JSON for the daily check-in into typed values and works out when the status
 * should be read again. Required flags, texts and numbers throw a FormatException that names the
 * key, while their optional counterparts turn a missing or mistyped value into an empty optional.
 * DailyRewardStatus::fromJson hands the policy and today's claim to their own readers, and
 * DailyRewardClaimResult::fromJson joins a claim with a user profile. An exception from a nested
 * record is not caught here, so one bad required field fails the whole outer record.
 */
#include "features/profile/domain/entities/daily_reward_entities.h"

#include "core/error/platform_errors.h"
#include "core/network/api/user_api.h"

#include <cmath>

namespace verdane {
namespace {

// Accepts an integer, a real or a decimal text and gives an empty optional for anything else, so
// the caller decides whether that is an error. Both requiredInt and optionalRewardInt rest on it.
std::optional<qint64> rewardInteger(const Json& value) {
    if (value.is_number_integer()) {
        return value.get<qint64>();
    }
    if (value.is_number_float()) {
        const double number = value.get<double>();
        // The fraction is cut toward zero, not rounded: 2.9 gives 2 and -2.9 gives -2.
        return std::isfinite(number) ? std::optional<qint64>(qint64(std::trunc(number))) : std::nullopt;
    }
    if (value.is_string()) {
        bool ok = false;
        // A text must be a whole number once trimmed: " 7 " gives 7, but "7.5" gives nothing
        // although the real 7.5 would give 7.
        const qint64 parsed = json::toQt(value.get<std::string>()).trimmed().toLongLong(&ok, 10);
        return ok ? std::optional<qint64>(parsed) : std::nullopt;
    }
    return std::nullopt;
}

std::optional<double> rewardNumber(const Json& value) {
    if (value.is_number()) {
        const double number = value.get<double>();
        return std::isfinite(number) ? std::optional<double>(number) : std::nullopt;
    }
    if (value.is_string()) {
        bool ok = false;
        const double parsed = json::toQt(value.get<std::string>()).trimmed().toDouble(&ok);
        return ok && std::isfinite(parsed) ? std::optional<double>(parsed) : std::nullopt;
    }
    return std::nullopt;
}

// Takes only a real JSON boolean; 1 or "true" throws, unlike the number readers, which also accept
// text.
bool requiredBool(const Json& json, const char* key) {
    const Json& value = json::memberOrNull(json, key);
    if (!value.is_boolean()) {
        throw FormatException(QStringLiteral("Expected boolean field: ") + QLatin1String(key));
    }
    return value.get<bool>();
}

QString requiredString(const Json& json, const char* key) {
    const Json& value = json::memberOrNull(json, key);
    // An empty text counts as missing, but one made of blanks passes, since nothing is trimmed
    // here.
    if (!value.is_string() || value.get<std::string>().empty()) {
        throw FormatException(QStringLiteral("Expected non-empty string field: ") + QLatin1String(key));
    }
    return json::toQt(value.get<std::string>());
}

qint64 requiredInt(const Json& json, const char* key) {
    const std::optional<qint64> value = rewardInteger(json::memberOrNull(json, key));
    if (!value) {
        throw FormatException(QStringLiteral("Expected integer field: ") + QLatin1String(key));
    }
    return *value;
}

double requiredDouble(const Json& json, const char* key) {
    const std::optional<double> value = rewardNumber(json::memberOrNull(json, key));
    if (!value) {
        throw FormatException(QStringLiteral("Expected numeric field: ") + QLatin1String(key));
    }
    return *value;
}

// Null, a wrong type and the empty text all give an empty optional, so a caller can't tell them
// apart.
std::optional<QString> optionalRewardString(const Json& json, const char* key) {
    const Json& value = json::memberOrNull(json, key);
    if (!value.is_string() || value.get<std::string>().empty()) {
        return std::nullopt;
    }
    return json::toQt(value.get<std::string>());
}

std::optional<qint64> optionalRewardInt(const Json& json, const char* key) {
    return rewardInteger(json::memberOrNull(json, key));
}

std::optional<double> optionalRewardDouble(const Json& json, const char* key) {
    return rewardNumber(json::memberOrNull(json, key));
}

// Leaves the handling of a null or mistyped value to the conversion; the key is not passed on to
// it.
QDateTime requiredTime(const Json& json, const char* key) { return dateTimeFromEpochMillis(json::memberOrNull(json, key)); }

std::optional<QDateTime> optionalTime(const Json& json, const char* key) {
    return nullableDateTimeFromEpochMillis(json::memberOrNull(json, key));
}

}  // namespace

DailyRewardPolicy DailyRewardPolicy::fromJson(const Json& json) {
    DailyRewardPolicy policy;
    policy.membershipRewardEnabled = requiredBool(json, "membershipRewardEnabled");
    policy.membershipDurationDays = requiredInt(json, "membershipDurationDays");
    policy.vipLevel = requiredInt(json, "vipLevel");
    policy.pointsRewardEnabled = requiredBool(json, "pointsRewardEnabled");
    policy.pointsRewardAmount = requiredDouble(json, "pointsRewardAmount");
    // The default also replaces an unreadable value such as "abc", but a 0 that was sent stays 0.
    policy.pointsValidityDays = optionalRewardInt(json, "pointsValidityDays").value_or(3);
    return policy;
}

// Fields are read in the order written, and that order decides which bad field is reported, so
// keep it when adding one. The two total balances are required, while their permanent and limited
// parts may be absent.
DailyRewardClaim DailyRewardClaim::fromJson(const Json& json) {
    DailyRewardClaim claim;
    claim.claimId = requiredString(json, "claimId");
    claim.claimDate = requiredString(json, "claimDate");
    claim.claimedAt = requiredTime(json, "claimedAt");
    claim.policyVersion = requiredInt(json, "policyVersion");
    claim.membershipRewarded = requiredBool(json, "membershipRewarded");
    claim.membershipDurationDays = requiredInt(json, "membershipDurationDays");
    claim.vipLevelBefore = requiredInt(json, "vipLevelBefore");
    claim.vipLevelAfter = requiredInt(json, "vipLevelAfter");
    claim.vipExpireTimeBefore = optionalTime(json, "vipExpireTimeBefore");
    claim.vipExpireTimeAfter = optionalTime(json, "vipExpireTimeAfter");
    claim.pointsRewarded = requiredBool(json, "pointsRewarded");
    claim.pointsAmount = requiredDouble(json, "pointsAmount");
    claim.pointsValidityDays = optionalRewardInt(json, "pointsValidityDays");
    claim.pointsExpiresOn = optionalRewardString(json, "pointsExpiresOn");
    claim.pointsExpiresAt = optionalTime(json, "pointsExpiresAt");
    claim.limitedBalanceGrantId = optionalRewardString(json, "limitedBalanceGrantId");
    claim.balanceBefore = requiredDouble(json, "balanceBefore");
    claim.balanceAfter = requiredDouble(json, "balanceAfter");
    claim.permanentBalanceBefore = optionalRewardDouble(json, "permanentBalanceBefore");
    claim.permanentBalanceAfter = optionalRewardDouble(json, "permanentBalanceAfter");
    claim.limitedBalanceBefore = optionalRewardDouble(json, "limitedBalanceBefore");
    claim.limitedBalanceAfter = optionalRewardDouble(json, "limitedBalanceAfter");
    return claim;
}

DailyRewardStatus DailyRewardStatus::fromJson(const Json& json) {
    const Json& reward = json::memberOrNull(json, "reward");
    // Checked first, so a status without a policy fails with this message even if other fields are
    // bad too.
    if (!reward.is_object()) {
        throw FormatException(QStringLiteral("Missing daily reward policy"));
    }
    DailyRewardStatus status;
    status.claimDate = requiredString(json, "claimDate");
    status.rewardEnabled = requiredBool(json, "rewardEnabled");
    status.alreadyClaimed = requiredBool(json, "alreadyClaimed");
    status.claimable = requiredBool(json, "claimable");
    status.nextClaimAt = requiredTime(json, "nextClaimAt");
    status.reward = DailyRewardPolicy::fromJson(reward);
    const Json& today = json::memberOrNull(json, "todayClaim");
    // Anything but an object leaves todayClaim empty. An object is read strictly, so a broken
    // claim fails the status as well. The result is not compared with alreadyClaimed.
    if (today.is_object()) {
        status.todayClaim = DailyRewardClaim::fromJson(today);
    }
    status.serverTime = optionalTime(json, "serverTime");
    status.businessTimeZone = optionalRewardString(json, "businessTimeZone");
    status.eligibilityCode = optionalRewardString(json, "eligibilityCode");
    return status;
}

std::chrono::milliseconds DailyRewardStatus::untilNextRefresh(const QDateTime& deviceNow) const {
    using namespace std::chrono_literals;
    // serverTime is the value stored when the status was read and does not advance, so the wait
    // counts from that reading and deviceNow is then ignored.
    const QDateTime now = serverTime ? *serverTime : deviceNow;
    const std::chrono::milliseconds until{now.msecsTo(nextClaimAt)};
    // Covers a claim time equal to now as well. A positive wait is not raised to 60 s: 200 ms
    // ahead returns 200 ms.
    if (until <= 0ms) {
        return 60s;
    }
    // The type is spelled out because until and 24h are different duration types, which std::min
    // can't deduce together. A claim 30 hours ahead gives 24 hours, one 5 hours ahead gives 5.
    return std::min<std::chrono::milliseconds>(until, 24h);
}

DailyRewardClaimResult DailyRewardClaimResult::fromJson(const Json& json) {
    const Json& claim = json::memberOrNull(json, "claim");
    const Json& user = json::memberOrNull(json, "user");
    if (!claim.is_object() || !user.is_object()) {
        throw FormatException(QStringLiteral("Invalid daily reward claim result"));
    }
    // Braced initializers run left to right, so a bad claim is reported before a bad user. The
    // user part reports a wrong type as a TypeError, not a FormatException, so callers have to
    // expect both.
    return {.claim = DailyRewardClaim::fromJson(claim), .user = UserProfile::fromJson(user)};
}

}  // namespace verdane
