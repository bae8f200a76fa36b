// The AI memory over the service's answer: its switches, facts and version
// from a full, a bare and a mistyped state, a fact list of the wrong shape
// refused when read, and anything but an object refused.
#include "features/personal/domain/memory_entities.h"

#include "core/error/data_format_exception.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Runs a table of service records through UserMemory::fromJson, compares the getters with the
// expected values, then writes the state back. The two sparse cases still carry an empty "facts"
// array, because facts() throws when the key is missing.
TEST(MemoryEntitiesTest, AMemoryStateReadsWhatItsPageShows) {
    struct Case {
        const char* name;
        Json record;
        bool enabled;
        bool available;
        bool updating;
        // True for an explicit JSON false under "vipEligible". A missing key or the text "no"
        // gives false, so unknown eligibility does not count as ineligible.
        bool vipIneligible;
        QString level;
        // Presence of an error, not its text: "busy" gives true, a JSON null or a missing key
        // gives false.
        bool lastError;
        std::vector<std::pair<QString, QString>> facts;  // id, text
        QString instructions;
        // Held as raw JSON because the service's version may be a number or a text: 12 and "v7"
        // both come back with their own type, and a missing one as null.
        Json version;
    };
    // Switches are not coerced, so "true" and 1 both read as false. Text fields are lenient
    // instead: level 3 reads as "3", fact id 2 as "2", a null fact text as an empty string, and
    // the array under "instructions" as its JSON text.
    const std::vector<Case> cases{
        {"full",
         Json{{"enabled", true}, {"available", true}, {"updating", true}, {"vipEligible", false},
              {"requiredVipLevel", 3}, {"lastError", "busy"}, {"instructions", "Be brief"}, {"version", 12},
              {"facts", Json::array({Json{{"id", "f1"}, {"text", "Lives in Lisbon"}}, Json{{"id", 2}, {"text", Json()}}})},
              {"extra", "kept"}},
         true, true, true, true, QStringLiteral("3"), true,
         {{QStringLiteral("f1"), QStringLiteral("Lives in Lisbon")}, {QStringLiteral("2"), QString()}},
         QStringLiteral("Be brief"), Json(12)},
        {"minimal with facts", Json{{"facts", Json::array()}}, false, false, false, false, QString(), false, {},
         QString(), Json()},
        {"mistyped",
         Json{{"enabled", "true"}, {"available", 1}, {"vipEligible", "no"}, {"lastError", Json()},
              {"instructions", Json::array({"a"})}, {"version", "v7"}, {"facts", Json::array()}},
         false, false, false, false, QString(), false, {}, QStringLiteral("[\"a\"]"), Json("v7")},
    };
    for (const Case& c : cases) {
        const UserMemory memory = UserMemory::fromJson(c.record);
        EXPECT_EQ(memory.enabled(), c.enabled) << c.name;
        EXPECT_EQ(memory.available(), c.available) << c.name;
        EXPECT_EQ(memory.updating(), c.updating) << c.name;
        EXPECT_EQ(memory.vipIneligible(), c.vipIneligible) << c.name;
        EXPECT_EQ(memory.requiredVipLevel(), c.level) << c.name;
        EXPECT_EQ(memory.hasLastError(), c.lastError) << c.name;
        std::vector<std::pair<QString, QString>> facts;
        for (const MemoryFact& fact : memory.facts()) {
            facts.emplace_back(fact.id(), fact.text());
        }
        EXPECT_EQ(facts, c.facts) << c.name;
        EXPECT_EQ(memory.instructions(), c.instructions) << c.name;
        EXPECT_EQ(memory.version(), c.version) << c.name;
        // Comparing dumps shows that reading normalises nothing: the unknown "extra" key and the
        // mistyped values must survive the round trip.
        EXPECT_EQ(json::dump(memory.toJson()), json::dump(c.record)) << c.name << ": written back unchanged";
    }
}

// Refusal happens at two points. fromJson checks that the state is an object, while the fact list
// is checked when facts() is called, so a bad list does not cost the caller the other fields.
TEST(MemoryEntitiesTest, MalformedFactsAndStatesAreRefused) {
    const UserMemory noFacts = UserMemory::fromJson(Json{{"enabled", true}});
    EXPECT_TRUE(noFacts.enabled()) << "what can be read still reads";
    EXPECT_THROW(noFacts.facts(), DataFormatException);
    EXPECT_THROW(UserMemory::fromJson(Json{{"facts", "none"}}).facts(), DataFormatException);
    // The list itself is an array here, but its entry is a text and not an object, which is enough
    // to refuse the read.
    EXPECT_THROW(UserMemory::fromJson(Json{{"facts", Json::array({"a fact"})}}).facts(), DataFormatException);
    // An array holding one object is included to show that it is not unwrapped into that object.
    for (const Json& malformed : {Json(), Json::array({Json::object()}), Json("text"), Json(3)}) {
        EXPECT_THROW(UserMemory::fromJson(malformed), DataFormatException) << malformed.dump();
        EXPECT_THROW(MemoryFact::fromJson(malformed), DataFormatException) << malformed.dump();
    }
}

}  // namespace
}  // namespace verdane
