// The seed-partner values over the service's records: what each reads from a
// full and from a bare record, and that anything but an object is refused.
#include "features/personal/domain/partner_entities.h"

#include "core/error/data_format_exception.h"

#include <gtest/gtest.h>

#include <functional>

namespace verdane {
namespace {

// Reads one full person directly, then uses the same record nested inside a request, so both
// routes to a SeedPartner can be compared.
TEST(PartnerEntitiesTest, APersonAndARequestReadTheirFields) {
    const Json full{{"userId", "u1"}, {"username", "Ann"}, {"avatarName", "leaf"}, {"status", "PENDING"}, {"x", 1}};
    const SeedPartner person = SeedPartner::fromJson(full);
    EXPECT_EQ(person.userId(), QStringLiteral("u1"));
    EXPECT_EQ(person.username(), QStringLiteral("Ann"));
    EXPECT_EQ(person.avatarName(), QStringLiteral("leaf"));
    EXPECT_EQ(person.status(), QStringLiteral("PENDING"));
    // chosenWith returns the person's JSON with the given permission under
    // "defaultSendPermission", the key that PartnerSettings reads too.
    const Json chosen = person.chosenWith(QStringLiteral("MESSAGE"));
    EXPECT_EQ(chosen["defaultSendPermission"], "MESSAGE");
    EXPECT_EQ(chosen["x"], 1) << "unknown keys are handed on";
    // A numeric userId is not turned into text: 5 reads as empty, unlike a memory fact's id, where
    // 2 becomes "2".
    const SeedPartner bare = SeedPartner::fromJson(Json{{"userId", 5}});
    EXPECT_EQ(bare.userId(), QString());
    EXPECT_EQ(bare.username(), QString());

    struct Case {
        const char* name;
        Json record;
        QString requestId;
        bool incoming;
        // Whether the record holds a person object that can be read; where it is false, person()
        // is expected to throw.
        bool namesPerson;
    };
    const std::vector<Case> cases{
        {"full", Json{{"requestId", "r1"}, {"incoming", true}, {"person", full}}, QStringLiteral("r1"), true, true},
        {"minimal", Json::object(), QString(), false, false},
        {"mistyped", Json{{"requestId", 3}, {"incoming", "yes"}, {"person", "Ann"}}, QString(), false, false},
    };
    for (const Case& c : cases) {
        // Must succeed for all three records, including the one whose "person" is a text: a
        // request checks its nested person when person() is called, not here.
        const SeedPartnerRequest request = SeedPartnerRequest::fromJson(c.record);
        EXPECT_EQ(request.requestId(), c.requestId) << c.name;
        EXPECT_EQ(request.incoming(), c.incoming) << c.name;
        if (c.namesPerson) {
            // Relies on SeedPartner comparing by value, since the nested person is a separate
            // object from the one read above.
            EXPECT_EQ(request.person(), person) << c.name;
        } else {
            // A missing person is an error and not an empty SeedPartner, so callers listing
            // requests have to be ready for the exception.
            EXPECT_THROW(request.person(), DataFormatException) << c.name;
        }
    }
}

// Settings fall back field by field: an absent or unknown permission becomes NOTICE, and
// notifications stay on unless the record turns them off.
TEST(PartnerEntitiesTest, SettingsReadThePermissionTheNotificationsAndTheVersion) {
    struct Case {
        const char* name;
        Json record;
        QString permission;
        // Defaults to true, the opposite of the request's "incoming" switch. JSON false turns it
        // off, but the number 0 is mistyped and leaves it on.
        bool notifications;
        // Passed through without conversion, so "v7" stays a text, 3 stays a number and a missing
        // version is null.
        Json version;
    };
    const std::vector<Case> cases{
        {"full", Json{{"defaultSendPermission", "SHARE"}, {"receiveNotifications", false}, {"version", "v7"}},
         QStringLiteral("SHARE"), false, Json("v7")},
        {"minimal", Json::object(), QStringLiteral("NOTICE"), true, Json()},
        {"unknown permission", Json{{"defaultSendPermission", "SHOUT"}, {"receiveNotifications", 0}, {"version", 3}},
         QStringLiteral("NOTICE"), true, Json(3)},
    };
    for (const Case& c : cases) {
        const PartnerSettings settings = PartnerSettings::fromJson(c.record);
        EXPECT_EQ(settings.defaultSendPermission(), c.permission) << c.name;
        EXPECT_EQ(settings.receiveNotifications(), c.notifications) << c.name;
        EXPECT_EQ(settings.version(), c.version) << c.name;
    }
}

TEST(PartnerEntitiesTest, AnythingButAnObjectIsRefused) {
    // The three fromJson functions return different types, so lambdas that drop the result give
    // them one signature and let a single loop cover them.
    const std::vector<std::pair<const char*, std::function<void(const Json&)>>> readers{
        {"person", [](const Json& value) { SeedPartner::fromJson(value); }},
        {"request", [](const Json& value) { SeedPartnerRequest::fromJson(value); }},
        {"settings", [](const Json& value) { PartnerSettings::fromJson(value); }},
    };
    for (const auto& [name, read] : readers) {
        // The empty array matters because an empty object is accepted by requests and settings;
        // being empty does not make an array pass for one.
        for (const Json& malformed : {Json(), Json::array(), Json("text"), Json(false)}) {
            EXPECT_THROW(read(malformed), DataFormatException) << name << " of " << malformed.dump();
        }
    }
}

}  // namespace
}  // namespace verdane
