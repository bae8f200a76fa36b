/*
 * Checks how action and commitment records are read from JSON, which odd inputs are tolerated and
 * which are refused, and that writing loses nothing. The table of action cases starts from one
 * small valid record, changes it, and sends it through two readers, the parsed document and the
 * raw text, which must agree. Separate cases feed both readers hand-written texts, since a parsed
 * document no longer shows repeated keys or escapes. The last tests write a full record, read it
 * back and look at the values an action derives from its members.
 */
#include "features/verdane/domain/entities/verdane_entities.h"

#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"
#include "core/json/json_text_reader.h"
#include "core/platform/local_time.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>

namespace verdane::domain {
namespace {

constexpr qint64 kDay = 86'400'000;
// The same instant as the timestamp in baseAction(), so a createdAt of kCreated + kDay can be told
// apart from it.
constexpr qint64 kCreated = 1'750'000'000'000;

// Needed where a member must be a real array or object. Given as a plain string, "[1]" becomes a
// JSON text holding those three characters, which some cases use on purpose.
Json entityJson(const char* text) { return Json::parse(text); }

// The smallest record these tests read without error: it has no createdAt, description or lists,
// so those members show their defaults unless a case adds them.
Json baseAction() {
    return Json::parse(
        R"({"actionId":"a1","userId":"u1","title":"Helped","timestamp":1750000000000,"type":"POSITIVE"})");
}

// Adds the key or replaces its value. Passing nullptr leaves the key in place with a JSON null,
// which is a different input from actionWithout(), where the key is gone.
Json actionWith(const char* key, Json value) {
    Json json = baseAction();
    json[key] = std::move(value);
    return json;
}

Json actionWithout(const char* key) {
    Json json = baseAction();
    json.erase(key);
    return json;
}

// Either a check of the read action, or the start of the expected error's text form.
struct ActionReadCase {
    const char* name;
    Json input;
    // Left empty in the cases that expect an error. The test must look at `error` first, because
    // calling an empty std::function throws.
    std::function<void(const ActionEntity&)> check;
    // Only the beginning of the text is compared, so a case can stop before the part that
    // describes the offending value. nullptr means that the read must succeed.
    const char* error = nullptr;
};

class ActionEntityReadTest : public ::testing::TestWithParam<ActionReadCase> {};

// A record read from the members of its text, as a batch receipt's records are read.
template <typename Entity>
Entity fromText(const std::string& text) {
    json_text::ObjectFields fields(Entity::fieldKeys());
    const json_text::Byte* at = json_text::bytesOf(text);
    // The reader returns the position where it stopped, so anything but the end of the text means
    // it did not take the whole record. The std::runtime_error thrown then is not caught as a
    // TextFormError, so a text the reader declined cannot pass for a refusal by the entity.
    if (fields.read(at, at + text.size()) != at + text.size()) {
        throw std::runtime_error("the text was left to the full reader: " + text);
    }
    return Entity::fromFields(fields);
}

// Read from the document and from its text: the same record or the same refusal.
TEST_P(ActionEntityReadTest, ReadsOrRefuses) {
    const ActionReadCase& c = GetParam();
    // The second reader gets the text dumped from the same input, so each case states its rule
    // once and both ways of reading are held to it.
    const std::function<ActionEntity()> readers[] = {
        [&c] { return ActionEntity::fromJson(c.input); },
        [&c] { return fromText<ActionEntity>(c.input.dump()); },
    };
    for (const auto& read : readers) {
        if (c.error == nullptr) {
            c.check(read());
            continue;
        }
        try {
            read();
            // Records the failure without throwing or returning, so the loop goes on and the other
            // reader is still tried.
            ADD_FAILURE() << "read without error: " << c.input.dump();
        } catch (const TextFormError& error) {
            EXPECT_TRUE(error.toString().startsWith(QString::fromUtf8(c.error))) << error.toString().toStdString();
        }
    }
    if (c.error == nullptr) {
        // The check of a case looks at a few members only; comparing the two records as wholes
        // catches a difference in the rest.
        EXPECT_EQ(fromText<ActionEntity>(c.input.dump()), ActionEntity::fromJson(c.input));
    }
}

// The case names become part of the test names, so they must be unique and made of letters, digits
// and underscores, or the suite cannot be registered.
INSTANTIATE_TEST_SUITE_P(
    Rules, ActionEntityReadTest,
    ::testing::Values(
        ActionReadCase{"createdAtWinsOverTimestamp", actionWith("createdAt", kCreated + kDay),
                       [](const ActionEntity& a) {
                           // The input holds 1750000000000 as timestamp and 1750086400000 as
                           // createdAt. Both members end up with the later value, so createdAt
                           // replaces the timestamp and is not merely kept beside it.
                           EXPECT_EQ(a.timestamp.toMSecsSinceEpoch(), kCreated + kDay);
                           EXPECT_EQ(a.createdAt->toMSecsSinceEpoch(), kCreated + kDay);
                           EXPECT_EQ(a.timestamp.timeZone(), localTime::zone());
                       }},
        ActionReadCase{"createdAtAloneIsEnough",
                       [] {
                           // Two changes to the base record are needed, and each helper makes one,
                           // so a lambda called on the spot builds the input.
                           Json json = actionWithout("timestamp");
                           json["createdAt"] = kCreated;
                           return json;
                       }(),
                       [](const ActionEntity& a) { EXPECT_EQ(a.timestamp.toMSecsSinceEpoch(), kCreated); }},
        ActionReadCase{"noDateFails", actionWithout("timestamp"), {}, "FormatException: 无法读取记录日期"},
        ActionReadCase{"numericId", actionWith("actionId", 42),
                       [](const ActionEntity& a) { EXPECT_EQ(a.id, QStringLiteral("42")); }},
        ActionReadCase{"boolIdFails", actionWith("actionId", true), {}, "Invalid argument(s): Invalid String type: "},
        ActionReadCase{"missingUserFails", actionWithout("userId"), {}, "Invalid argument(s): Invalid String type: "},
        ActionReadCase{"numericTitleFails", actionWith("title", 3), {}, "TypeError: "},
        ActionReadCase{"lenientSeedIds", actionWith("seedIds", entityJson(R"(["3",4.9,5])")),
                       [](const ActionEntity& a) {
                           // The text "3" is parsed and 4.9 loses its fraction instead of being
                           // rounded to 5. The leniency is for the elements only: the next case
                           // refuses a text in place of the list.
                           EXPECT_EQ(a.seedIds, (QList<qint64>{3, 4, 5}));
                       }},
        ActionReadCase{"seedIdsAsTextFails",
                       actionWith("seedIds", "3"),
                       {},
                       "Invalid argument(s): Invalid List<int> type: String"},
        ActionReadCase{"nullListsAndCountAreEmpty", actionWith("seedIds", nullptr),
                       [](const ActionEntity& a) {
                           // Only seedIds is an explicit null here; the other lists and the count
                           // are missing from the record. Both forms read as empty or zero, while
                           // the rank stays absent and does not become 0.
                           EXPECT_TRUE(a.seedIds.isEmpty());
                           EXPECT_TRUE(a.goalIds.isEmpty());
                           EXPECT_TRUE(a.commitments.isEmpty());
                           EXPECT_EQ(a.commitmentCount, 0);
                           EXPECT_FALSE(a.actionRank.has_value());
                       }},
        ActionReadCase{"lowerCaseTypeKeepsItsMeaning", actionWith("type", "negative"),
                       [](const ActionEntity& a) { EXPECT_EQ(a.type, ActionType::negative); }},
        ActionReadCase{"mixedCaseNeutral", actionWith("type", "Neutral"),
                       [](const ActionEntity& a) { EXPECT_EQ(a.type, ActionType::neutral); }},
        ActionReadCase{"unknownTypeFallsBackToPositive", actionWith("type", "GOOD"),
                       [](const ActionEntity& a) { EXPECT_EQ(a.type, ActionType::positive); }},
        ActionReadCase{"missingTypeFails", actionWithout("type"), {}, "TypeError: "},
        ActionReadCase{"pluginContentAsText", actionWith("pluginContent", R"({"k":[1,2]})"),
                       [](const ActionEntity& a) { EXPECT_EQ(a.pluginContent, entityJson(R"({"k":[1,2]})")); }},
        ActionReadCase{"pluginContentArrayTextIsAbsent", actionWith("pluginContent", "[1]"),
                       [](const ActionEntity& a) { EXPECT_FALSE(a.pluginContent.has_value()); }},
        ActionReadCase{"pluginContentNotJsonIsAbsent", actionWith("pluginContent", "{oops"),
                       [](const ActionEntity& a) { EXPECT_FALSE(a.pluginContent.has_value()); }},
        ActionReadCase{
            "legacyNestedCommitment",
            actionWith("commitments",
                       entityJson(R"([{"commitmentId":7,"content":"walk","duration":30,"completed":true}])")),
            [](const ActionEntity& a) {
                // The assertion leaves the lambda before front() would be called on an empty list.
                // It does not end the test, so the other reader still runs.
                ASSERT_EQ(a.commitments.size(), 1);
                const CommitmentEntity& c = a.commitments.front();
                EXPECT_EQ(c.id, QStringLiteral("7"));
                // Older member names are understood: `duration` 30 fills timeFrame, and
                // `completed` true gives the status fulfilled though no status was sent.
                EXPECT_EQ(c.timeFrame, 30);
                EXPECT_EQ(c.status, CommitmentStatus::fulfilled);
                // A nested commitment without a date falls back to the epoch and one without a
                // user gets an empty id, whereas an action lacking either is refused.
                EXPECT_EQ(c.timestamp.toMSecsSinceEpoch(), 0);
                EXPECT_EQ(c.userId, QString());
                EXPECT_FALSE(c.actionId.has_value());
            }},
        ActionReadCase{
            "nestedLowerCaseStatus",
            actionWith("commitments",
                       entityJson(R"([{"commitmentId":"c","content":"x","status":"expired","timestamp":5}])")),
            [](const ActionEntity& a) {
                ASSERT_EQ(a.commitments.size(), 1);
                EXPECT_EQ(a.commitments.front().status, CommitmentStatus::expired);
            }},
        ActionReadCase{"oneBadNestedCommitmentEmptiesTheList",
                       actionWith("commitments", entityJson(R"([{"commitmentId":"c1","content":"ok"},
                                                                {"commitmentId":"c2","content":5}])")),
                       [](const ActionEntity& a) {
                           // The first commitment is valid, but the numeric content of the second
                           // drops the whole list. The error goes no further, so the action itself
                           // is still read with its title.
                           EXPECT_TRUE(a.commitments.isEmpty());
                           EXPECT_EQ(a.title, QStringLiteral("Helped"));
                       }},
        ActionReadCase{"commitmentsNotAnArrayIsEmpty", actionWith("commitments", "none"),
                       [](const ActionEntity& a) { EXPECT_TRUE(a.commitments.isEmpty()); }},
        ActionReadCase{
            "localImagePathsMustBeTexts", actionWith("localImagePaths", entityJson("[1]")), {}, "TypeError: "}),
    [](const auto& info) { return std::string(info.param.name); });

// What only a text can hold: a repeated key (the last one counts), escapes,
// numbers beyond 64 bits or with a fraction, white space. Read from the text
// or from the document it parses to, a record is the same.
TEST(EntityTextReadTest, TextReadsAsItsDocument) {
    // The third text uses 18446744073709551615, the largest unsigned 64-bit value and too big for
    // a signed one. The second has a surrogate pair, two escapes that make one character. The
    // fifth has an unknown member with nested arrays, which the text reader must step over to
    // reach the end of the record.
    const char* actions[] = {
        R"({"actionId":"a1","userId":"u1","title":"first","title":"Helped","timestamp":1750000000000,"type":"POSITIVE"})",
        R"({"actionId":"a\u00e9\ud83d\ude00","userId":"u1","title":"\"q\"\n","timestamp":1750000000000,"type":"NEUTRAL"})",
        R"({ "actionId" : 18446744073709551615 , "userId" : -3 , "title" : "t" , "createdAt" : 1750000000000 , "type" : "x" })",
        R"({"actionId":"a1","userId":"u1","title":"t","timestamp":1750000000000.0,"type":"NEGATIVE","seedIds":[1,"2",3.5],"actionRank":2.0})",
        R"({"actionId":"a1","userId":"u1","title":"t","timestamp":1750000000000,"type":"POSITIVE","pluginContent":{"k":[1,{"n":null}]},"unknown":{"deep":[[]]}})",
        R"({"actionId":"a1","userId":"u1","title":"t","timestamp":1750000000000,"type":"POSITIVE","commitments":[{"commitmentId":"c1","content":"go","createdAt":1750000000001}],"imageUrls":["u"]})",
    };
    for (const char* text : actions) {
        // No expected values are spelled out: the document reader is the measure. A rule changed
        // in both readers at once passes here and has to be caught by the table above.
        EXPECT_EQ(fromText<ActionEntity>(text), ActionEntity::fromJson(Json::parse(text))) << text;
    }
    // The first text gives timeFrame as the text "90" and an empty actionId; the second has
    // numbers as ids and `content` twice, so both readers must settle on the later one.
    const char* commitments[] = {
        R"({"commitmentId":"c1","actionId":"","userId":"u1","content":"call","createdAt":1750000000000,"status":"fulfilled","timeFrame":"90","deadline":1750000100000})",
        R"({"commitmentId":7,"actionId":8,"userId":"u1","content":"a","content":"b\u4e2d","timestamp":1750000000000,"status":"PENDING","completedAt":null})",
    };
    for (const char* text : commitments) {
        EXPECT_EQ(fromText<CommitmentEntity>(text), CommitmentEntity::fromJson(Json::parse(text))) << text;
    }
    // A key written with an escape is left to the full reader.
    const std::string escapedKey = R"({"action\u0049d":"a1"})";
    json_text::ObjectFields fields(ActionEntity::fieldKeys());
    // nullptr is how the reader declines a text. It is called directly here because fromText()
    // would turn that answer into an exception.
    EXPECT_EQ(fields.read(json_text::bytesOf(escapedKey), json_text::bytesOf(escapedKey) + escapedKey.size()), nullptr);
}

TEST(CommitmentEntityReadTest, StatusMatchesInAnyCaseAndEmptyActionIdIsAbsent) {
    // LATER is no known status and reads as pending, so a status word that is not recognised does
    // not make the commitment unreadable.
    const struct {
        const char* status;
        CommitmentStatus expected;
    } cases[] = {{"EXPIRED", CommitmentStatus::expired},
                 {"expired", CommitmentStatus::expired},
                 {"Fulfilled", CommitmentStatus::fulfilled},
                 {"UNFULFILLED", CommitmentStatus::unfulfilled},
                 {"LATER", CommitmentStatus::pending}};
    for (const auto& c : cases) {
        Json json = Json::parse(R"({"commitmentId":"c1","actionId":"","userId":"u","content":"x","timestamp":1})");
        json["status"] = c.status;
        const CommitmentEntity commitment = CommitmentEntity::fromJson(json);
        EXPECT_EQ(commitment.status, c.expected) << c.status;
        EXPECT_FALSE(commitment.actionId.has_value());
        // The record has no timeFrame at all, which reads as 0 and not as an error.
        EXPECT_EQ(commitment.timeFrame, 0);
    }
    // A missing status is refused although an unknown word is accepted, the same split as for an
    // action's type.
    EXPECT_THROW(CommitmentEntity::fromJson(Json::parse(R"({"commitmentId":"c","userId":"u","content":"x",
                                                             "timestamp":1})")),
                 TypeError);
}

TEST(ActionEntityWriteTest, WritesAllKeysInOrderAndReadsBackEqual) {
    // The timestamps 1 and 3 differ from the createdAt values beside them on purpose, so the
    // output shows which of the two was kept.
    ActionEntity action = ActionEntity::fromJson(Json::parse(R"({
        "actionId":"a1","userId":"u1","title":"t","description":"d","timestamp":1,"createdAt":1750000000123,
        "syncedAt":1750000000999,"type":"NEUTRAL","actionRank":2,"seedIds":[1,2],"customSeedIds":["s"],
        "goalIds":["g"],"imageNames":["i.png"],"pluginName":"p","pluginContent":{"b":1,"a":2},"commitmentCount":1,
        "commitments":[{"commitmentId":"c1","actionId":"a1","userId":"u1","content":"c","timestamp":3,
                        "createdAt":1750000000500,"deadline":1750000900000,"timeFrame":60,"status":"PENDING"}],
        "seedPartner":"Ann","content":"free","imageUrls":["https://x/y"]})"));
    const Json written = action.toJson();
    std::vector<std::string> keys;
    for (const auto& [key, value] : written.items()) {
        keys.push_back(key);
    }
    // The list has 25 keys where the input has 20: practiceEntryId, itemVersionId,
    // localImagePaths, seedPartnerUserId and seedPartnerPermission are written although they were
    // not given. A new or moved member changes this list, and the order counts as well as the set.
    EXPECT_EQ(keys, (std::vector<std::string>{"actionId",
                                              "userId",
                                              "title",
                                              "description",
                                              "timestamp",
                                              "createdAt",
                                              "syncedAt",
                                              "practiceEntryId",
                                              "itemVersionId",
                                              "localImagePaths",
                                              "type",
                                              "actionRank",
                                              "seedIds",
                                              "customSeedIds",
                                              "goalIds",
                                              "imageNames",
                                              "pluginName",
                                              "pluginContent",
                                              "commitmentCount",
                                              "commitments",
                                              "seedPartnerUserId",
                                              "seedPartnerPermission",
                                              "seedPartner",
                                              "content",
                                              "imageUrls"}));
    // Here b stands before a, as in the input, so the plugin's own object must pass through
    // without its keys being sorted.
    EXPECT_EQ(written["pluginContent"].dump(), R"({"b":1,"a":2})");
    // The nested commitment was given with 9 keys and is written with 13, so it too writes out
    // members that have no value.
    EXPECT_EQ(written["commitments"][0].size(), 13u);
    // The input said 3; createdAt took its place on reading, and that value is what gets written.
    EXPECT_EQ(written["commitments"][0]["timestamp"], 1750000000500);
    EXPECT_EQ(ActionEntity::fromJson(written), action);
    // Equal records must have equal hashes, or a QHash or QSet would fail to find a record that
    // was stored and read again.
    EXPECT_EQ(qHash(ActionEntity::fromJson(written)), qHash(action));
    EXPECT_TRUE(action.toString().startsWith(QStringLiteral("ActionEntity(id: a1, userId: u1, title: t")));
}

TEST(ActionEntityDerivedTest, FullContentAndFirstCommitment) {
    ActionEntity action = ActionEntity::fromJson(baseAction());
    // An empty description adds nothing, not even the line break that otherwise joins it to the
    // title. copyWith() applies the change to a copy, so the next expectation starts again from
    // the unchanged action.
    EXPECT_EQ(action.copyWith([](ActionEntity& a) { a.description = QString(); }).fullContent(),
              QStringLiteral("Helped"));
    EXPECT_EQ(action.copyWith([](ActionEntity& a) { a.description = QStringLiteral("more"); }).fullContent(),
              QStringLiteral("Helped\nmore"));
    // Without commitments the result is a null pointer, so a caller has to test it before use.
    EXPECT_EQ(action.firstCommitment(), nullptr);
}

}  // namespace
}  // namespace verdane::domain
