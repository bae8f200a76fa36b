/*
 * Pins how a user profile is read from JSON, compared and written back, and how the edit requests
 * serialize. Small records go through UserProfile::fromJson: readable ones are handed to their own
 * check, misshapen ones must throw. A record with legacy keys is then written and read again to
 * show that both forms describe the same profile. The tests share no state, just the helper that
 * supplies the identity keys.
 */
#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"
#include "features/profile/domain/entities/user_profile.h"

#include <gtest/gtest.h>

#include <functional>

namespace verdane::test {
namespace {

// Supplies the two keys without which fromJson throws, so a case names just the fields it is
// about. `extra` is copied last, so a key it repeats replaces the identity value.
Json withIdentity(Json extra) {
    Json json = Json::object();
    json["userId"] = "u1";
    json["phoneNumber"] = "13800000000";
    for (auto& [key, value] : extra.items()) {
        json[key] = value;
    }
    return json;
}

// One record and the assertions on its result. A failed ASSERT inside `check` returns from that
// function alone, so the remaining rows still run.
struct ProfileReadCase {
    const char* name;
    Json input;
    std::function<void(const UserProfile&)> check;
};

TEST(UserProfileTest, ReadsCurrentAndLegacyKeys) {
    // The level rows trace one fallback chain: a null `vipLevel` counts as absent, so
    // `memberLevel` "3" is parsed to 3; 2.9 is cut to 2, not rounded to 3; "abc" leaves the level
    // empty instead of throwing.
    const std::vector<ProfileReadCase> cases{
        {"legacy level and expiry", withIdentity({{"vip_level", 2}, {"vip_expire_time", 1'700'000'000'000}}),
         [](const UserProfile& p) {
             EXPECT_EQ(p.vipLevel, 2);
             // Must be fatal, since the next line dereferences the optional.
             ASSERT_TRUE(p.vipExpireTime);
             EXPECT_EQ(p.vipExpireTime->toMSecsSinceEpoch(), 1'700'000'000'000);
             EXPECT_FALSE(p.tavixStudent);
             EXPECT_TRUE(p.expiringBalances.isEmpty());
         }},
        {"null level falls back to a text level", withIdentity({{"vipLevel", nullptr}, {"memberLevel", "3"}}),
         [](const UserProfile& p) { EXPECT_EQ(p.vipLevel, 3); }},
        {"real level truncated", withIdentity({{"vipLevel", 2.9}}),
         [](const UserProfile& p) { EXPECT_EQ(p.vipLevel, 2); }},
        {"text level that is no number", withIdentity({{"vipLevel", "abc"}}),
         [](const UserProfile& p) { EXPECT_FALSE(p.vipLevel); }},
        {"current key wins", withIdentity({{"vipLevel", 1}, {"vip_level", 4}}),
         [](const UserProfile& p) { EXPECT_EQ(p.vipLevel, 1); }},
        {"reserved legacy key", withIdentity({{"balance", 100}, {"reserved_balance", 30}}),
         [](const UserProfile& p) {
             // The record gives no available figure, so it is derived as 100 - 30 = 70. Without a
             // permanent or limited split the whole 100 counts as permanent and the limited part
             // is 0.
             EXPECT_EQ(p.reservedBalance, 30.0);
             EXPECT_EQ(p.availableBalance, 70.0);
             EXPECT_EQ(p.permanentBalance, 100.0);
             EXPECT_EQ(p.limitedBalance, 0.0);
         }},
        {"available legacy key", withIdentity({{"balance", 100}, {"available_balance", 55}}),
         [](const UserProfile& p) { EXPECT_EQ(p.availableBalance, 55.0); }},
        {"no balance at all", withIdentity({}),
         [](const UserProfile& p) {
             // With nothing to derive them from, these two stay empty, which keeps unknown apart
             // from zero; the limited and reserved parts default to 0.0 instead.
             EXPECT_FALSE(p.availableBalance);
             EXPECT_FALSE(p.permanentBalance);
             EXPECT_EQ(p.limitedBalance, 0.0);
             EXPECT_EQ(p.reservedBalance, 0.0);
         }},
        {"expiring balances not a list", withIdentity({{"expiringBalances", Json::object()}}),
         [](const UserProfile& p) { EXPECT_TRUE(p.expiringBalances.isEmpty()); }},
        {"credits keep their kind", withIdentity({{"credits", 12}, {"referralCreditsTotal", 2.5}}),
         [](const UserProfile& p) {
             // An integer in the JSON must stay an integer and a real a real; the qint64 cast
             // states which kind is expected.
             EXPECT_EQ(p.credits, ProfileNumber(qint64(12)));
             EXPECT_EQ(p.referralCreditsTotal, ProfileNumber(2.5));
         }},
    };
    for (const ProfileReadCase& each : cases) {
        SCOPED_TRACE(each.name);
        each.check(UserProfile::fromJson(each.input));
    }
}

TEST(UserProfileTest, RefusesRecordsOfTheWrongShape) {
    // Text is accepted for the level but not for these numbers: `balance` "100" throws although
    // `memberLevel` "3" is read, and a legacy key is no more lenient. The last two rows skip
    // withIdentity because it would fill in the key they leave out.
    const std::vector<std::pair<const char*, Json>> cases{
        {"balance as text", withIdentity({{"balance", "100"}})},
        {"permanent balance from a legacy text", withIdentity({{"permanent_balance", "5"}})},
        {"text field as number", withIdentity({{"username", 5}})},
        {"student as text", withIdentity({{"tavixStudent", "yes"}})},
        {"credits as text", withIdentity({{"credits", "12"}})},
        {"missing user id", Json{{"phoneNumber", "1"}}},
        {"missing phone", Json{{"userId", "u1"}}},
    };
    for (const auto& [name, input] : cases) {
        SCOPED_TRACE(name);
        EXPECT_THROW(UserProfile::fromJson(input), TypeError);
    }
    // Kept out of the table because a date of the wrong kind raises a different exception type.
    EXPECT_THROW(UserProfile::fromJson(withIdentity({{"createdAt", true}})), DataFormatException);
}

TEST(UserProfileTest, WritesOnlyTheCurrentKeysAndReadsItsOwnForm) {
    // Mixes legacy keys, an integer amount and a text date, so that the round trip has to convert
    // names as well as value kinds.
    const Json legacy = withIdentity({{"vip_level", 2},
                                      {"balance", 100},
                                      {"reserved_balance", 30},
                                      {"expiring_balances", Json::array({{{"expiresOn", "2026-01-01"},
                                                                          {"expiresAt", 1'767'200'000'000},
                                                                          {"amount", 5}}})},
                                      {"createdAt", "2025-01-02T03:04:05Z"}});
    const UserProfile profile = UserProfile::fromJson(legacy);
    const Json written = profile.toJson();
    // Seven keys went in and 31 come out, so fields the record never had are written too. A field
    // added to toJson changes this count.
    ASSERT_EQ(written.size(), 31u);
    // Together with the check of the last key this pins the order of writing: output sorted by
    // name could not put `userId` before `inviterId`.
    EXPECT_EQ(written.begin().key(), "userId");
    EXPECT_FALSE(written.contains("vip_level"));
    EXPECT_FALSE(written.contains("reserved_balance"));
    // The amount was read from the integer 5 and the date from ISO text; writing normalizes them
    // to a real and an integer.
    EXPECT_TRUE(written["expiringBalances"][0]["amount"].is_number_float());
    EXPECT_TRUE(written["createdAt"].is_number_integer());
    EXPECT_EQ(std::prev(written.end()).key(), "inviterId");
    const UserProfile again = UserProfile::fromJson(written);
    EXPECT_EQ(again, profile);
    // Equal profiles must hash alike, or hashed containers would treat them as different keys.
    EXPECT_EQ(qHash(again), qHash(profile));
    EXPECT_TRUE(profile.toString().startsWith(QStringLiteral("UserProfile(userId: u1, phoneNumber: 13800000000,")));
}

TEST(UserProfileTest, UpdateRequestsWriteTheirForms) {
    const UpdateProfileRequest onlyAvatar{.avatarName = QStringLiteral("a.png")};
    // The update body leaves unset fields out, while toJson below keeps all 13 keys and writes
    // null for them.
    EXPECT_EQ(json::dump(onlyAvatar.toUpdateBody()), QStringLiteral(R"({"avatarName":"a.png"})"));
    const Json all = onlyAvatar.toJson();
    ASSERT_EQ(all.size(), 13u);
    EXPECT_TRUE(all["username"].is_null());
    EXPECT_EQ(std::prev(all.end()).key(), "privacySettings");

    // Designated initializers have to follow the declaration order of the struct. `location` and
    // `selfIntroduction` are set to an empty string, which is not the same as leaving them unset.
    const UpdateProfileRequest many{.username = QStringLiteral("n"),
                                    .email = QStringLiteral("e"),
                                    .birthDate = QStringLiteral("1990-05-07"),
                                    .gender = QStringLiteral("MALE"),
                                    .location = QString(),
                                    .occupation = QStringLiteral("o"),
                                    .selfIntroduction = QString(),
                                    .education = QStringLiteral("ed"),
                                    .interests = QStringLiteral("i"),
                                    .currentFocus = QStringLiteral("c"),
                                    .preferences = QStringLiteral("never sent")};
    // The body has an order of its own: `currentFocus` is initialized tenth but written third.
    // Empty strings are sent as "", which lets a field be blanked, and `preferences` is left out
    // even though it is set.
    EXPECT_EQ(json::dump(many.toUpdateBody()),
              QStringLiteral(R"({"username":"n","email":"e","currentFocus":"c","interests":"i","education":"ed",)"
                             R"("selfIntroduction":"","birthDate":"1990-05-07","gender":"MALE","location":"",)"
                             R"("occupation":"o"})"));
    EXPECT_EQ(json::dump(UpdateBioRequest{.bio = QStringLiteral("hi")}.toJson()), QStringLiteral(R"({"bio":"hi"})"));
    EXPECT_EQ(genderText(Gender::female), QStringLiteral("Gender.female"));
}

}  // namespace
}  // namespace verdane::test
