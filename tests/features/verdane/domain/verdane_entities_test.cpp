#include "features/verdane/domain/entities/verdane_entities.h"

#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"
#include "core/platform/local_time.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

#include <functional>

namespace verdane::domain {
namespace {

constexpr qint64 kDay = 86'400'000;
constexpr qint64 kCreated = 1'750'000'000'000;

Json entityJson(const char* text) { return Json::parse(text); }

Json baseAction() {
    return Json::parse(
        R"({"actionId":"a1","userId":"u1","title":"Helped","timestamp":1750000000000,"type":"POSITIVE"})");
}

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
    std::function<void(const ActionEntity&)> check;
    const char* error = nullptr;
};

class ActionEntityReadTest : public ::testing::TestWithParam<ActionReadCase> {};

TEST_P(ActionEntityReadTest, ReadsOrRefuses) {
    const ActionReadCase& c = GetParam();
    if (c.error == nullptr) {
        c.check(ActionEntity::fromJson(c.input));
        return;
    }
    try {
        ActionEntity::fromJson(c.input);
        ADD_FAILURE() << "read without error: " << c.input.dump();
    } catch (const TextFormError& error) {
        EXPECT_TRUE(error.toString().startsWith(QString::fromUtf8(c.error))) << error.toString().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, ActionEntityReadTest,
    ::testing::Values(
        ActionReadCase{"createdAtWinsOverTimestamp", actionWith("createdAt", kCreated + kDay),
                       [](const ActionEntity& a) {
                           EXPECT_EQ(a.timestamp.toMSecsSinceEpoch(), kCreated + kDay);
                           EXPECT_EQ(a.createdAt->toMSecsSinceEpoch(), kCreated + kDay);
                           EXPECT_EQ(a.timestamp.timeZone(), localTime::zone());
                       }},
        ActionReadCase{"createdAtAloneIsEnough",
                       [] {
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
                           EXPECT_EQ(a.seedIds, (QList<qint64>{3, 4, 5}));
                       }},
        ActionReadCase{"seedIdsAsTextFails",
                       actionWith("seedIds", "3"),
                       {},
                       "Invalid argument(s): Invalid List<int> type: String"},
        ActionReadCase{"nullListsAndCountAreEmpty", actionWith("seedIds", nullptr),
                       [](const ActionEntity& a) {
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
                ASSERT_EQ(a.commitments.size(), 1);
                const CommitmentEntity& c = a.commitments.front();
                EXPECT_EQ(c.id, QStringLiteral("7"));
                EXPECT_EQ(c.timeFrame, 30);
                EXPECT_EQ(c.status, CommitmentStatus::fulfilled);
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
                           EXPECT_TRUE(a.commitments.isEmpty());
                           EXPECT_EQ(a.title, QStringLiteral("Helped"));
                       }},
        ActionReadCase{"commitmentsNotAnArrayIsEmpty", actionWith("commitments", "none"),
                       [](const ActionEntity& a) { EXPECT_TRUE(a.commitments.isEmpty()); }},
        ActionReadCase{
            "localImagePathsMustBeTexts", actionWith("localImagePaths", entityJson("[1]")), {}, "TypeError: "}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CommitmentEntityReadTest, StatusMatchesInAnyCaseAndEmptyActionIdIsAbsent) {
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
        EXPECT_EQ(commitment.timeFrame, 0);
    }
    EXPECT_THROW(CommitmentEntity::fromJson(Json::parse(R"({"commitmentId":"c","userId":"u","content":"x",
                                                             "timestamp":1})")),
                 TypeError);
}

TEST(ActionEntityWriteTest, WritesAllKeysInOrderAndReadsBackEqual) {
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
    EXPECT_EQ(written["pluginContent"].dump(), R"({"b":1,"a":2})");
    EXPECT_EQ(written["commitments"][0].size(), 13u);
    EXPECT_EQ(written["commitments"][0]["timestamp"], 1750000000500);
    EXPECT_EQ(ActionEntity::fromJson(written), action);
    EXPECT_EQ(qHash(ActionEntity::fromJson(written)), qHash(action));
    EXPECT_TRUE(action.toString().startsWith(QStringLiteral("ActionEntity(id: a1, userId: u1, title: t")));
}

TEST(ActionEntityDerivedTest, FullContentAndFirstCommitment) {
    ActionEntity action = ActionEntity::fromJson(baseAction());
    EXPECT_EQ(action.copyWith([](ActionEntity& a) { a.description = QString(); }).fullContent(),
              QStringLiteral("Helped"));
    EXPECT_EQ(action.copyWith([](ActionEntity& a) { a.description = QStringLiteral("more"); }).fullContent(),
              QStringLiteral("Helped\nmore"));
    EXPECT_EQ(action.firstCommitment(), nullptr);
}

}  // namespace
}  // namespace verdane::domain
