// The profile and points of the signed-in user. The profile starts from the
// account of "auth" (userId, phoneNumber, username, role, tavixStudent) and
// keeps what the user changed in the state document "profile":
//   {userId: {"fields": {...profile keys...}, "ledger": [entry, ...],
//             "claims": {businessDate: claim}, "invitationCode": "AB12C3"}}
// Tests may seed any of it, and "profile_settings":
//   {"nowMs": epoch ms the service reads as its clock (the real time unless set),
//    "reward": the daily-reward policy, "rewardEnabled": false,
//    "dropClaimAnswer": true (the claim is applied, then the connection closes
//    before any answer)}
// The business day is the date in UTC+8. A claim adds the policy's points as
// limited points, a ledger entry "EARN" and a "BALANCE" change to the change
// feed. An update key given as "" clears the field.
#include "endpoint_registry.h"
#include "envelope.h"
#include "session_user.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace verdane::test_service {
namespace {

using Json = nlohmann::ordered_json;

// Times are handled as epoch milliseconds. The offset is added before a time is cut into days and
// taken off again when a day start is turned back into an instant. A fixed day length is enough
// because UTC+8 is a constant offset with no clock changes.
constexpr std::int64_t kProfileDayMs = 86'400'000;
constexpr std::int64_t kBusinessOffsetMs = 8 * 3'600'000;

// A "nowMs" that is not an integer, such as a string or a fraction, is ignored and the real clock
// is used. This reads the state itself, so handlers call it before they enter a state update, and
// they pass the one value on so that every part of an answer agrees on the time.
std::int64_t profileNow(const ServiceContext& context) {
    const Json settings = context.state.read("profile_settings");
    if (settings.is_object() && settings.contains("nowMs") && settings["nowMs"].is_number_integer()) {
        return settings["nowMs"].get<std::int64_t>();
    }
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Gives null when the settings document or the key is missing, so callers can compare the result
// directly with the value they look for. Like profileNow, it reads the state and belongs before an
// update, not inside one.
Json profileSetting(const ServiceContext& context, const char* key) {
    const Json settings = context.state.read("profile_settings");
    return settings.is_object() && settings.contains(key) ? settings[key] : Json();
}

// Shifts the time by eight hours and then formats it as if it were UTC, so the host's own time
// zone plays no part. For example, 0 gives "1970-01-01" and 57600000, which is 16:00 UTC, already
// gives "1970-01-02". The result is also the key of a claim, so its format has to stay stable.
std::string businessDate(std::int64_t nowMs) {
    const std::time_t seconds = std::time_t((nowMs + kBusinessOffsetMs) / 1000);
    std::tm parts{};
    gmtime_r(&seconds, &parts);
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d", parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday);
    return text;
}

// The start of the next business day, in epoch milliseconds.
std::int64_t nextBusinessDay(std::int64_t nowMs) {
    // Whole days are counted in shifted time, then one is added. For nowMs 0 the shifted time is
    // 28800000, which is day 0, so the result is 86400000 - 28800000 = 57600000. A time exactly at
    // midnight belongs to the day it starts, so 57600000 gives 144000000, a full day later.
    const std::int64_t local = nowMs + kBusinessOffsetMs;
    return (local / kProfileDayMs + 1) * kProfileDayMs - kBusinessOffsetMs;
}

// An id that "auth" does not list still gets an account with an empty phone number, so a profile
// can be built for it; profileJson fills in the other defaults.
Json profileAccount(const ServiceContext& context, const std::string& userId) {
    const Json auth = context.state.read("auth");
    if (auth.is_object() && auth.contains("users")) {
        for (const Json& user : auth["users"]) {
            if (user.value("userId", std::string()) == userId) {
                return user;
            }
        }
    }
    return Json{{"userId", userId}, {"phoneNumber", ""}};
}

// Every handler that works on the "profile" document goes through here first. It creates the
// user's record on first use and replaces parts of the wrong type, so code after it can index
// "fields", "claims" and "ledger" without checks. Because it may write, even the GET handlers call
// it inside update. The returned reference points into the document and must not outlive that
// update.
Json& profileOfUser(Json& document, const std::string& userId) {
    if (!document.is_object()) {
        document = Json::object();
    }
    Json& user = document[userId];
    if (!user.is_object()) {
        user = Json::object();
    }
    for (const char* key : {"fields", "claims"}) {
        if (!user[key].is_object()) {
            user[key] = Json::object();
        }
    }
    if (!user["ledger"].is_array()) {
        user["ledger"] = Json::array();
    }
    return user;
}

// A missing or non-numeric amount counts as 0, so a seeded ledger entry may leave it out.
double ledgerAmount(const Json& entry, const char* key) {
    return entry.contains(key) && entry[key].is_number() ? entry[key].get<double>() : 0.0;
}

// Limited points of the ledger still usable at `nowMs`, by expiry.
Json expiringOf(const Json& ledger, std::int64_t nowMs) {
    // The result follows ledger order and has one item per entry; grants that expire on the same
    // day are not merged.
    Json balances = Json::array();
    for (const Json& entry : ledger) {
        // Entries without an expiry carry no limited points and are skipped. The expiry is
        // exclusive: a grant that expires at 57600000 still counts at 57599999 and is gone at
        // 57600000.
        if (!entry.contains("limitedExpiresAt") || entry["limitedExpiresAt"].get<std::int64_t>() <= nowMs) {
            continue;
        }
        balances.push_back(Json{{"expiresOn", entry.value("limitedExpiresOn", std::string())},
                                {"expiresAt", entry["limitedExpiresAt"]},
                                {"amount", ledgerAmount(entry, "limitedAmount")}});
    }
    return balances;
}

// The two kinds are kept apart because they come from different places: permanent points are a
// stored number, while limited points are summed again from the ledger for each moment asked
// about, so they lapse without anything being written.
struct PointsTotals {
    double permanent = 0;
    double limited = 0;
};

// Needs a record prepared by profileOfUser, since indexing a missing key of a const object is
// undefined. Permanent points come from the field "permanentBalance" alone; ledger entries do not
// change them. With 100 permanent points and two live grants of 5, the totals are 100 and 10.
PointsTotals pointsTotals(const Json& user, std::int64_t nowMs) {
    PointsTotals totals;
    totals.permanent = user["fields"].contains("permanentBalance") && user["fields"]["permanentBalance"].is_number()
                           ? user["fields"]["permanentBalance"].get<double>()
                           : 0.0;
    for (const Json& balance : expiringOf(user["ledger"], nowMs)) {
        totals.limited += balance["amount"].get<double>();
    }
    return totals;
}

// `account` is read before the state lock is taken (the lock is not re-entrant).
Json profileJson(const Json& account, const std::string& userId, Json& user, std::int64_t nowMs) {
    const PointsTotals totals = pointsTotals(user, nowMs);
    Json profile{{"userId", userId},
                 {"phoneNumber", account.value("phoneNumber", std::string())},
                 {"username", account.value("username", Json())},
                 {"role", account.value("role", Json("USER"))},
                 {"tavixStudent", account.value("tavixStudent", false)},
                 {"vipLevel", 0},
                 {"balance", totals.permanent + totals.limited},
                 {"permanentBalance", totals.permanent},
                 {"limitedBalance", totals.limited},
                 {"reservedBalance", 0.0},
                 {"availableBalance", totals.permanent + totals.limited},
                 {"expiringBalances", expiringOf(user["ledger"], nowMs)},
                 {"credits", 0},
                 {"referralCreditsTotal", 0}};
    // Stored fields are laid over the defaults, so they win over the account and can also set keys
    // such as "vipLevel" or "inviterId". "permanentBalance" is left out because it has already
    // gone into the totals above. A stored null wins too, which is how a cleared username hides
    // the one from the account.
    for (auto& [key, value] : user["fields"].items()) {
        if (key != "permanentBalance") {
            profile[key] = value;
        }
    }
    return profile;
}

// Malformed JSON and JSON that is not an object both become an empty object. updateProfile then
// changes nothing and still answers with success, while updateBio refuses because "bio" is
// missing.
Json profileRequestBody(const ServiceRequest& request) {
    try {
        Json body = Json::parse(request.body);
        return body.is_object() ? body : Json::object();
    } catch (const Json::parse_error&) {
        return Json::object();
    }
}

// Runs the handler with the user id of the session, or answers with the refusal without running
// it, so a request without a session changes nothing in the profile. The id passed in lives only
// until the handler returns.
template <typename Handler>
Answer forSignedInUser(const ServiceRequest& request, Handler handler) {
    const std::optional<std::string> user = sessionUser(request);
    if (!user) {
        return refusedSession(request);
    }
    return handler(*user);
}

// The clock and the account are read first and captured, because both come from the state and the
// update below already holds its lock.
Answer userInfo(const ServiceRequest& request, ServiceContext& context) {
    return forSignedInUser(request, [&](const std::string& userId) {
        const std::int64_t now = profileNow(context);
        const Json account = profileAccount(context, userId);
        return context.state.update("profile", [&](Json& document) {
            return envelopeAnswer(profileJson(account, userId, profileOfUser(document, userId), now));
        });
    });
}

// The list decides which body keys are accepted; other keys are ignored without an error. It
// matters because "permanentBalance" and "inviterId" live in the same "fields" object and must not
// be set through this endpoint. "bio" has its own handler.
Answer updateProfile(const ServiceRequest& request, ServiceContext& context) {
    static const char* const editable[] = {"username",  "email",     "avatarName",       "birthDate",
                                           "gender",    "location",  "occupation",       "selfIntroduction",
                                           "education", "interests", "currentFocus"};
    return forSignedInUser(request, [&](const std::string& userId) {
        const Json body = profileRequestBody(request);
        return context.state.update("profile", [&](Json& document) {
            Json& fields = profileOfUser(document, userId)["fields"];
            for (const char* key : editable) {
                if (!body.contains(key)) {
                    continue;
                }
                const Json& value = body[key];
                // A JSON null is refused like any other value that is not a string; a client
                // clears a field with "".
                if (!value.is_string()) {
                    return envelopeFailure(400, std::string("参数错误: ") + key, "PROFILE_INVALID");
                }
                // A cleared field is stored as null instead of being erased. If the key were
                // removed, profileJson would fall back to the account's value, and an old username
                // would come back.
                fields[key] = value.get<std::string>().empty() ? Json() : value;
            }
            return envelopeAnswer(nullptr);
        });
    });
}

// Unlike updateProfile, which skips absent keys, this requires its key. The body is checked before
// the update, so a refused request does not touch the state.
Answer updateBio(const ServiceRequest& request, ServiceContext& context) {
    return forSignedInUser(request, [&](const std::string& userId) {
        const Json body = profileRequestBody(request);
        if (!body.contains("bio") || !body["bio"].is_string()) {
            return envelopeFailure(400, "参数错误: bio", "PROFILE_INVALID");
        }
        return context.state.update("profile", [&](Json& document) {
            Json& fields = profileOfUser(document, userId)["fields"];
            fields["bio"] = body["bio"].get<std::string>().empty() ? Json() : body["bio"];
            return envelopeAnswer(nullptr);
        });
    });
}

// Uses the same totals as profileJson, so this answer and the user info agree for the same moment,
// unless a stored field overrides a balance there. Nothing is ever reserved here, so the available
// balance equals the whole balance.
Answer balanceOverview(const ServiceRequest& request, ServiceContext& context) {
    return forSignedInUser(request, [&](const std::string& userId) {
        const std::int64_t now = profileNow(context);
        return context.state.update("profile", [&](Json& document) {
            Json& user = profileOfUser(document, userId);
            const PointsTotals totals = pointsTotals(user, now);
            return envelopeAnswer(Json{{"balance", totals.permanent + totals.limited},
                                       {"permanentBalance", totals.permanent},
                                       {"limitedBalance", totals.limited},
                                       {"reservedBalance", 0.0},
                                       {"availableBalance", totals.permanent + totals.limited},
                                       {"businessDate", businessDate(now)},
                                       {"timezone", "Asia/Shanghai"},
                                       {"calculatedAt", now},
                                       {"expiringBalances", expiringOf(user["ledger"], now)}});
        });
    });
}

// Text that does not start with a number and numbers too large for int give the fallback.
// std::stoi stops at the first character that does not fit, so "2x" reads as 2. Zero and negative
// values pass through; balanceLedger raises them to 1.
int profileIntParam(const ServiceRequest& request, const char* name, int fallback) {
    try {
        const std::string text = request.param(name);
        return text.empty() ? fallback : std::stoi(text);
    } catch (const std::exception&) {
        return fallback;
    }
}

// Newest first, 20 a page; "page" counts from 1.
Answer balanceLedger(const ServiceRequest& request, ServiceContext& context) {
    return forSignedInUser(request, [&](const std::string& userId) {
        const std::string changeType = request.param("changeType");
        const int page = std::max(1, profileIntParam(request, "page", 1));
        const int size = std::max(1, profileIntParam(request, "size", 20));
        // The lambda returns a copy of the ledger, so filtering and paging run after the update
        // has ended and cannot change the stored entries.
        const Json ledger = context.state.update(
            "profile", [&](Json& document) { return profileOfUser(document, userId)["ledger"]; });
        Json matching = Json::array();
        for (auto it = ledger.rbegin(); it != ledger.rend(); ++it) {
            if (changeType.empty() || it->value("changeType", std::string()) == changeType) {
                Json entry = *it;
                // These two keys exist for expiringOf and are taken from the copy before it is
                // shown. A client still finds the expiry inside "limitedAllocations".
                entry.erase("limitedExpiresAt");
                entry.erase("limitedExpiresOn");
                matching.push_back(std::move(entry));
            }
        }
        // With 45 matching entries and size 20, page 3 starts at index 40 and holds 5 entries. A
        // page past the end starts beyond the list and comes back empty rather than as an error.
        const std::size_t start = std::size_t(page - 1) * std::size_t(size);
        Json content = Json::array();
        for (std::size_t index = start; index < matching.size() && index < start + std::size_t(size); ++index) {
            content.push_back(matching[index]);
        }
        const std::size_t total = matching.size();
        // Rounds up: 45 entries at size 20 give (45 + 19) / 20 = 3 pages. With no entries there
        // are 0 pages, and page 1 is then both first and last. Note that "number" in the answer
        // counts from 0 although the parameter counts from 1.
        const std::size_t pages = (total + size - 1) / size;
        return envelopeAnswer(Json{{"content", content},
                                   {"totalPages", pages},
                                   {"totalElements", total},
                                   {"size", size},
                                   {"number", page - 1},
                                   {"first", page == 1},
                                   {"last", std::size_t(page) >= pages},
                                   {"numberOfElements", content.size()},
                                   {"empty", content.empty()}});
    });
}

// A configured policy replaces the default as a whole; the two are not merged. A test that sets
// just "pointsRewardAmount" to 10 therefore grants 0 points, because the claim treats a missing
// "pointsRewardEnabled" as false.
Json rewardPolicy(const ServiceContext& context) {
    const Json configured = profileSetting(context, "reward");
    if (configured.is_object()) {
        return configured;
    }
    return Json{{"membershipRewardEnabled", false}, {"membershipDurationDays", 0}, {"vipLevel", 0},
                {"pointsRewardEnabled", true},      {"pointsRewardAmount", 5},     {"pointsValidityDays", 3}};
}

// A snapshot of the reward settings, taken before the profile update so that the update need not
// read the state again.
struct RewardSettings {
    Json policy;
    bool enabled = true;
    bool dropClaimAnswer = false;
};

// The two switches have opposite defaults. The reward is on unless "rewardEnabled" is exactly
// false, and the answer is dropped only when "dropClaimAnswer" is exactly true; a missing key
// gives null, which matches neither.
RewardSettings rewardSettings(const ServiceContext& context) {
    return {.policy = rewardPolicy(context),
            .enabled = profileSetting(context, "rewardEnabled") != Json(false),
            .dropClaimAnswer = profileSetting(context, "dropClaimAnswer") == Json(true)};
}

// Expects a record from profileOfUser. "Disabled" outranks "already claimed" in the eligibility
// code, the same order in which dailyRewardClaim refuses. While a claim is possible, "nextClaimAt"
// is the current time; otherwise it is the start of the next business day, even when the reward is
// switched off.
Json rewardStatus(const RewardSettings& settings, const Json& user, std::int64_t now) {
    const std::string today = businessDate(now);
    const bool enabled = settings.enabled;
    const bool claimed = user["claims"].contains(today);
    return Json{{"claimDate", today},
                {"rewardEnabled", enabled},
                {"alreadyClaimed", claimed},
                {"claimable", enabled && !claimed},
                {"nextClaimAt", claimed || !enabled ? nextBusinessDay(now) : now},
                {"reward", settings.policy},
                {"todayClaim", claimed ? user["claims"][today] : Json()},
                {"serverTime", now},
                {"businessTimeZone", "Asia/Shanghai"},
                {"eligibilityCode", enabled ? (claimed ? "ALREADY_CLAIMED" : "ELIGIBLE") : "DAILY_REWARD_DISABLED"}};
}

Answer dailyRewardStatus(const ServiceRequest& request, ServiceContext& context) {
    return forSignedInUser(request, [&](const std::string& userId) {
        const std::int64_t now = profileNow(context);
        const RewardSettings settings = rewardSettings(context);
        return context.state.update("profile", [&](Json& document) {
            return envelopeAnswer(rewardStatus(settings, profileOfUser(document, userId), now));
        });
    });
}

// Adds a change for one user to "sync_changes", where each change is itself an array of names. It
// opens its own update, so it must be called after the profile update has ended.
void appendBalanceChange(ServiceContext& context, const std::string& userId) {
    context.state.update("sync_changes", [&](Json& log) {
        if (!log.is_object()) {
            log = Json::object();
        }
        if (!log[userId].is_array()) {
            log[userId] = Json::array();
        }
        log[userId].push_back(Json::array({"BALANCE"}));
        return 0;
    });
}

// Checks and grant happen inside one update, so two claims at the same time cannot both find the
// day unclaimed. A refusal leaves through "refused", because the lambda's own result is the claim
// data; the feed entry and the answer are made after the update.
Answer dailyRewardClaim(const ServiceRequest& request, ServiceContext& context) {
    return forSignedInUser(request, [&](const std::string& userId) {
        const std::int64_t now = profileNow(context);
        const std::string today = businessDate(now);
        const RewardSettings settings = rewardSettings(context);
        const Json& policy = settings.policy;
        const Json account = profileAccount(context, userId);
        std::optional<Answer> refused;
        Json result = context.state.update("profile", [&](Json& document) -> Json {
            Json& user = profileOfUser(document, userId);
            if (!settings.enabled) {
                refused = envelopeFailure(409, "签到奖励暂未开放", "DAILY_REWARD_DISABLED");
                return Json();
            }
            if (user["claims"].contains(today)) {
                refused = envelopeFailure(409, "今日已签到", "DAILY_REWARD_ALREADY_CLAIMED");
                return Json();
            }
            // Taken before the new entry is added, so the "before" figures leave out this claim
            // and the "after" figures add its points by hand.
            const PointsTotals before = pointsTotals(user, now);
            // With points switched off the claim still goes through: it records an entry of 0
            // points, marks the day as claimed and reports "pointsRewarded" as false.
            const double points = policy.value("pointsRewardEnabled", false) ? policy.value("pointsRewardAmount", 0.0)
                                                                              : 0.0;
            const std::int64_t validity = policy.value("pointsValidityDays", std::int64_t(3));
            // The claim day counts as the first day of validity. Claimed at nowMs 0 with 3 days,
            // the grant expires at 57600000 + 2 * 86400000 = 230400000, the start of 1970-01-04.
            // Subtracting 1 ms before taking the date gives the last usable day, "1970-01-03".
            const std::int64_t expiresAt = nextBusinessDay(now) + (validity - 1) * kProfileDayMs;
            const std::string expiresOn = businessDate(expiresAt - 1);
            // Numbers follow the length of the ledger, so the first entry gets 1. The same number
            // builds the grant id that links this entry to the claim, so both have to use this one
            // value.
            const std::int64_t logId = std::int64_t(user["ledger"].size()) + 1;
            Json entry{{"logId", logId},
                       {"changeType", "EARN"},
                       {"amount", points},
                       {"balanceBefore", before.permanent + before.limited},
                       {"balanceAfter", before.permanent + before.limited + points},
                       {"permanentAmount", 0.0},
                       {"limitedAmount", points},
                       {"permanentBalanceBefore", before.permanent},
                       {"permanentBalanceAfter", before.permanent},
                       {"limitedBalanceBefore", before.limited},
                       {"limitedBalanceAfter", before.limited + points},
                       {"description", "每日签到奖励"},
                       {"referenceType", "DAILY_REWARD"},
                       {"referenceId", today},
                       {"createdAt", now},
                       {"limitedAllocations",
                        Json::array({{{"grantId", "grant-" + std::to_string(logId)},
                                      {"amount", points},
                                      {"expiresOn", expiresOn},
                                      {"expiresAt", expiresAt},
                                      {"sourceType", "DAILY_REWARD"},
                                      {"sourceId", today}}})},
                       {"limitedExpiresAt", expiresAt},
                       {"limitedExpiresOn", expiresOn}};
            user["ledger"].push_back(entry);
            Json claim{{"claimId", "claim-" + userId + "-" + today},
                       {"claimDate", today},
                       {"claimedAt", now},
                       {"policyVersion", 1},
                       {"membershipRewarded", false},
                       {"membershipDurationDays", 0},
                       {"vipLevelBefore", 0},
                       {"vipLevelAfter", 0},
                       {"vipExpireTimeBefore", nullptr},
                       {"vipExpireTimeAfter", nullptr},
                       {"pointsRewarded", points > 0},
                       {"pointsAmount", points},
                       {"pointsValidityDays", validity},
                       {"pointsExpiresOn", expiresOn},
                       {"pointsExpiresAt", expiresAt},
                       {"limitedBalanceGrantId", "grant-" + std::to_string(logId)},
                       {"balanceBefore", before.permanent + before.limited},
                       {"balanceAfter", before.permanent + before.limited + points},
                       {"permanentBalanceBefore", before.permanent},
                       {"permanentBalanceAfter", before.permanent},
                       {"limitedBalanceBefore", before.limited},
                       {"limitedBalanceAfter", before.limited + points}};
            // Storing the claim under the business date is what makes a second claim on that day
            // fail and what rewardStatus shows as "todayClaim".
            user["claims"][today] = claim;
            // The profile is built after the entry was added, so its balances already include the
            // new points.
            return Json{{"claim", claim}, {"user", profileJson(account, userId, user, now)}};
        });
        if (refused) {
            return *refused;
        }
        appendBalanceChange(context, userId);
        Answer answer = envelopeAnswer(std::move(result));
        // The grant is already stored here, so a client that lost the answer and tries again on
        // the same business day gets 409 "DAILY_REWARD_ALREADY_CLAIMED"; it can find the claim
        // through the status endpoint.
        if (settings.dropClaimAnswer) {
            answer.wire.dropAfterBytes = 0;
        }
        return answer;
    });
}

// Mixes the id byte by byte into a 64-bit number, where overflow wraps, and reads six base-32
// digits from it, lowest first. The alphabet must keep exactly 32 characters to match the
// division; it leaves out I, O, 0 and 1. The cast to an unsigned byte makes non-ASCII ids give the
// same code whether char is signed or not.
std::string invitationCodeFor(const std::string& userId) {
    // Six upper-case letters or digits derived from the id, stable per user.
    static const char alphabet[] = "ABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    std::uint64_t hash = 1469598103934665603ull;
    for (const char c : userId) {
        hash = (hash ^ std::uint8_t(c)) * 1099511628211ull;
    }
    std::string code;
    for (int index = 0; index < 6; ++index) {
        code.push_back(alphabet[hash % 32]);
        hash /= 32;
    }
    return code;
}

Answer myInvitation(const ServiceRequest& request, ServiceContext& context) {
    return forSignedInUser(request, [&](const std::string& userId) {
        return context.state.update("profile", [&](Json& document) {
            Json& user = profileOfUser(document, userId);
            // The code is stored on first request, and invitationOwner searches stored codes, so a
            // derived code finds its owner only after that user has asked for it. A seeded code is
            // kept as it is.
            if (!user.contains("invitationCode")) {
                user["invitationCode"] = invitationCodeFor(userId);
            }
            return envelopeAnswer(Json{{"invitationCode", user["invitationCode"]}});
        });
    });
}

// The owner of a code among the users the profile document knows.
std::optional<std::string> invitationOwner(const Json& document, const std::string& code) {
    if (!document.is_object()) {
        return std::nullopt;
    }
    // Returns the first match in document order, which for ordered JSON is the order in which
    // users were added.
    for (auto& [userId, user] : document.items()) {
        if (user.is_object() && user.value("invitationCode", std::string()) == code) {
            return userId;
        }
    }
    return std::nullopt;
}

Answer bindInvitation(const ServiceRequest& request, ServiceContext& context) {
    return forSignedInUser(request, [&](const std::string& userId) {
        const Json body = profileRequestBody(request);
        const std::string code = body.value("invitationCode", std::string());
        return context.state.update("profile", [&](Json& document) {
            Json& user = profileOfUser(document, userId);
            // The first binding is final. This check comes before the code is looked at, so a
            // bound user gets 409 even for an invalid code. A null "inviterId" counts as not
            // bound.
            if (!user["fields"].value("inviterId", Json()).is_null()) {
                return envelopeFailure(409, "已绑定邀请人，无法更改", "INVITATION_ALREADY_BOUND");
            }
            const std::optional<std::string> owner = invitationOwner(document, code);
            // A user's own code is refused with the same answer as an unknown one.
            if (!owner || *owner == userId) {
                return envelopeFailure(400, "邀请码无效", "INVITATION_CODE_INVALID");
            }
            user["fields"]["inviterId"] = *owner;
            return envelopeAnswer(nullptr);
        });
    });
}

// Reads a document of its own and creates nothing; a user it does not list has a total of 0.
Answer servicePoints(const ServiceRequest& request, ServiceContext& context) {
    return forSignedInUser(request, [&](const std::string& userId) {
        const Json document = context.state.read("service_points");
        const Json total = document.is_object() && document.contains(userId) ? document[userId] : Json(0);
        return envelopeAnswer(Json{{"total", total}});
    });
}

const EndpointRegistration profileEndpoints{
    {"GET", "/api/user/info", userInfo},
    {"POST", "/api/user/updateProfile", updateProfile},
    {"POST", "/api/user/updateBio", updateBio},
    {"GET", "/api/user/balance/overview", balanceOverview},
    {"GET", "/api/user/balance/ledger", balanceLedger},
    {"GET", "/api/user/daily-reward/status", dailyRewardStatus},
    {"POST", "/api/user/daily-reward/claim", dailyRewardClaim},
    {"GET", "/api/invitation/my", myInvitation},
    {"POST", "/api/auth/bindInvitationCode", bindInvitation},
    {"GET", "/api/service-points", servicePoints},
};

}  // namespace
}  // namespace verdane::test_service
