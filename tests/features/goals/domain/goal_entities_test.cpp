/*
 * Fixes how goals, seeds, requests and pages are read from JSON and written back: which loose
 * forms are accepted, which records are refused and with what kind of error, and which keys are
 * sent. Most goal cases start from one complete record, change a single thing in it and read the
 * result. The later tests write objects out, compare the keys and values, and often read them in
 * again. The last one covers when a deadline counts as missed.
 */
#include "core/error/data_format_exception.h"
#include "core/network/api/user_api.h"
#include "features/goals/domain/entities/goal_entities.h"

#include <gtest/gtest.h>

#include <functional>

namespace verdane {
namespace {

// Parses a new record on every call, so a case can change its own without touching the others. It
// is valid as it stands: a failed read comes from the change a case makes.
Json goalEntitiesBaseGoal() {
    return Json::parse(R"({"goalId":"g1","title":"Run","description":null,"deadline":null,"seedIds":[1],
        "customSeedIds":["c1"],"status":"IN_PROGRESS","createdAt":1700000000000,"syncedAt":null,
        "lastUpdated":null,"completedAt":null,"deleted":false,"milestones":[]})");
}

// The change gets the whole record by reference and can replace keys as well as erase them. It
// must not be empty, since calling an empty std::function throws.
Json goalEntitiesWith(std::function<void(Json&)> change) {
    Json goal = goalEntitiesBaseGoal();
    change(goal);
    return goal;
}

// A case with neither a check nor an error text only demands that the read fails with some
// TextFormError.
struct GoalReadCase {
    const char* name;
    Json input;
    std::function<void(const Goal&)> check;  // empty: the read must fail
    const char* errorText = nullptr;         // the failure's text form, when it matters
};

class GoalReadTest : public ::testing::TestWithParam<GoalReadCase> {};

TEST_P(GoalReadTest, ReadsOrRefusesTheRecord) {
    const GoalReadCase& c = GetParam();
    if (c.check) {
        // An exception thrown here is not caught, so a record that should be readable but is
        // refused fails the test.
        c.check(Goal::fromJson(c.input));
        return;
    }
    try {
        Goal::fromJson(c.input);
        // Reached only when the read did not throw; the record is printed to show what was wrongly
        // accepted.
        ADD_FAILURE() << "read a goal from " << c.input.dump();
    } catch (const TextFormError& error) {
        // Catching the common base lets one table hold different kinds of error. The exact kinds
        // are told apart in ProgramErrorsAndFormatErrorsStayApart.
        if (c.errorText) {
            EXPECT_EQ(error.toString().toStdString(), c.errorText);
        }
    }
}

// The lambda at the end turns each case's name into part of the test name, so the names must be
// unique and may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Shapes, GoalReadTest,
    ::testing::Values(
        GoalReadCase{"numericId", goalEntitiesWith([](Json& g) { g["goalId"] = 42; }),
                     [](const Goal& g) { EXPECT_EQ(g.id, QStringLiteral("42")); }},
        GoalReadCase{"seedIdsOfMixedKinds",
                     goalEntitiesWith([](Json& g) { g["seedIds"] = Json::parse(R"(["3",4.0])"); }),
                     [](const Goal& g) {
                         // Text and whole floating-point numbers are both accepted as ids: "3"
                         // becomes 3 and 4.0 becomes 4.
                         EXPECT_EQ(g.seedIds, (QList<int>{3, 4}));
                     }},
        GoalReadCase{"unknownStatusIsInProgress", goalEntitiesWith([](Json& g) { g["status"] = "PAUSED"; }),
                     [](const Goal& g) { EXPECT_EQ(g.status, GoalStatus::inProgress); }},
        GoalReadCase{"completedStatus", goalEntitiesWith([](Json& g) { g["status"] = "COMPLETED"; }),
                     [](const Goal& g) { EXPECT_EQ(g.status, GoalStatus::completed); }},
        GoalReadCase{"milestonesAsJsonText",
                     goalEntitiesWith([](Json& g) { g["milestones"] = R"([{"date":"2026-01-02","content":"Half"}])"; }),
                     [](const Goal& g) {
                         // Here the milestones arrive as a string that itself holds JSON, and it
                         // is parsed a second time into the same list a plain array would give.
                         EXPECT_EQ(g.milestones, (QList<MilestoneItem>{{"2026-01-02", "Half"}}));
                     }},
        GoalReadCase{"oneBadMilestoneDropsThemAll", goalEntitiesWith([](Json& g) {
                         // The second entry has no content. The good first entry is dropped with
                         // it, but the goal itself is still read, so bad milestones never cost the
                         // user the whole goal in these cases.
                         g["milestones"] =
                             Json::parse(R"([{"date":"2026-01-02","content":"a"},{"date":"2026-01-03"}])");
                     }),
                     [](const Goal& g) { EXPECT_TRUE(g.milestones.isEmpty()); }},
        GoalReadCase{"milestonesEmptyBrackets", goalEntitiesWith([](Json& g) { g["milestones"] = "[]"; }),
                     [](const Goal& g) { EXPECT_TRUE(g.milestones.isEmpty()); }},
        GoalReadCase{"milestonesEmptyText", goalEntitiesWith([](Json& g) { g["milestones"] = ""; }),
                     [](const Goal& g) { EXPECT_TRUE(g.milestones.isEmpty()); }},
        GoalReadCase{"milestonesBrokenText", goalEntitiesWith([](Json& g) { g["milestones"] = "[{"; }),
                     [](const Goal& g) { EXPECT_TRUE(g.milestones.isEmpty()); }},
        GoalReadCase{"optionalListsAndFlagAbsent", goalEntitiesWith([](Json& g) {
                         // These three keys may be absent and get defaults. The cases below show
                         // the contrast: a record without createdAt, seedIds or status is refused.
                         g.erase("customSeedIds");
                         g.erase("deleted");
                         g.erase("milestones");
                     }),
                     [](const Goal& g) {
                         EXPECT_TRUE(g.customSeedIds.isEmpty());
                         EXPECT_FALSE(g.deleted);
                         EXPECT_TRUE(g.milestones.isEmpty());
                     }},
        GoalReadCase{"createdAtWithBlankForT",
                     goalEntitiesWith([](Json& g) { g["createdAt"] = "2026-03-04 05:06:07"; }),
                     [](const Goal& g) { EXPECT_EQ(g.createdAt, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7))); }},
        GoalReadCase{"createdAtAsMillisText", goalEntitiesWith([](Json& g) { g["createdAt"] = " 1700000000000 "; }),
                     [](const Goal& g) { EXPECT_EQ(g.createdAt.toMSecsSinceEpoch(), 1700000000000); }},
        GoalReadCase{"createdAtBoolean",
                     goalEntitiesWith([](Json& g) { g["createdAt"] = true; }),
                     {},
                     "FormatException: 无法读取记录日期"},
        GoalReadCase{"createdAtMissing",
                     goalEntitiesWith([](Json& g) { g.erase("createdAt"); }),
                     {},
                     "FormatException: 无法读取记录日期"},
        GoalReadCase{"seedIdsMissing",
                     goalEntitiesWith([](Json& g) { g.erase("seedIds"); }),
                     {},
                     "Invalid argument(s): Invalid List<int> type: Null, value: null"},
        GoalReadCase{"statusMissing", goalEntitiesWith([](Json& g) { g.erase("status"); })},
        GoalReadCase{"titleNumber", goalEntitiesWith([](Json& g) { g["title"] = 5; })},
        GoalReadCase{"deletedAsText", goalEntitiesWith([](Json& g) { g["deleted"] = "true"; })},
        GoalReadCase{"seedIdWordText",
                     goalEntitiesWith([](Json& g) { g["seedIds"] = Json::parse(R"(["x"])"); }),
                     {},
                     "FormatException: x"},
        GoalReadCase{"seedIdsAtTheEdgesOf32Bits",
                     goalEntitiesWith([](Json& g) { g["seedIds"] = Json::array({2147483647LL, -2147483648LL}); }),
                     [](const Goal& g) {
                         // The lowest value is written as a subtraction because 2147483648 on its
                         // own does not fit a 32-bit int. Both ends are accepted; the next cases
                         // go past them, and 2147483648 is refused even when it comes as text.
                         EXPECT_EQ(g.seedIds, (QList<int>{2147483647, -2147483647 - 1}));
                     }},
        GoalReadCase{"seedIdAbove32Bits",
                     goalEntitiesWith([](Json& g) { g["seedIds"] = Json::array({1, 4294967297LL}); }),
                     {},
                     "FormatException: 编号超出范围: 4294967297"},
        GoalReadCase{"seedIdBelow32Bits",
                     goalEntitiesWith([](Json& g) { g["seedIds"] = Json::array({-2147483649LL}); }),
                     {},
                     "FormatException: 编号超出范围: -2147483649"},
        GoalReadCase{"seedIdTextAbove32Bits",
                     goalEntitiesWith([](Json& g) { g["seedIds"] = Json::array({"2147483648"}); }),
                     {},
                     "FormatException: 编号超出范围: 2147483648"},
        GoalReadCase{"otherNamesAreNotRead", goalEntitiesWith([](Json& g) {
                         // These are the names of the C++ fields, not of the wire keys, which are
                         // "lastUpdated" and "title". Reading them would change the name to
                         // "Other" and fill updatedAt.
                         g["updatedAt"] = 1700000000000;
                         g["name"] = "Other";
                     }),
                     [](const Goal& g) {
                         EXPECT_EQ(g.name, QStringLiteral("Run"));
                         EXPECT_FALSE(g.updatedAt);
                     }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(GoalJsonTest, ProgramErrorsAndFormatErrorsStayApart) {
    // The repositories map these two kinds differently.
    EXPECT_THROW(Goal::fromJson(goalEntitiesWith([](Json& g) { g["createdAt"] = true; })), DataFormatException);
    // A missing list is an argument error and a null title a type error, while an unreadable value
    // above is a format error. Changing one kind into another changes how the failure is mapped.
    EXPECT_THROW(Goal::fromJson(goalEntitiesWith([](Json& g) { g.erase("seedIds"); })), ArgumentError);
    EXPECT_THROW(Goal::fromJson(goalEntitiesWith([](Json& g) { g["title"] = nullptr; })), JsonTypeError);
    // 4294967297 is 2^32 + 1, so cutting it to 32 bits would give 1, the id of a real seed. It
    // must be refused, and as a format error.
    EXPECT_THROW(Goal::fromJson(goalEntitiesWith([](Json& g) { g["seedIds"] = Json::array({4294967297LL}); })),
                 DataFormatException);
}

TEST(GoalJsonTest, WritesAllThirteenKeysAndReadsItsOwnTextBack) {
    const Goal goal = Goal::fromJson(goalEntitiesWith([](Json& g) {
        // Several values come in loose forms: a numeric id, ids as text and as 4.0, a time as text
        // and milestones as a string. Writing must turn them into the one regular form.
        g["goalId"] = 7;
        g["description"] = "Daily";
        g["deadline"] = 1700086400000;
        g["seedIds"] = Json::parse(R"(["3",4.0])");
        g["completedAt"] = "1700090000000";
        g["milestones"] = R"([{"date":"2026-01-02","content":"Half"}])";
    }));
    const Json written = goal.toJson();
    std::vector<std::string> keys;
    // The keys are collected in the order they are stored, so the comparison below checks their
    // order as well as their presence.
    for (auto it = written.begin(); it != written.end(); ++it) {
        keys.push_back(it.key());
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"goalId", "title", "description", "deadline", "seedIds", "customSeedIds",
                                              "status", "createdAt", "syncedAt", "lastUpdated", "completedAt",
                                              "deleted", "milestones"}));
    // A time that is not set is written as null; its key is not left out.
    EXPECT_TRUE(written["syncedAt"].is_null());
    EXPECT_EQ(written["seedIds"], Json::parse("[3,4]"));
    EXPECT_TRUE(written["milestones"].is_array());
    // The trip goes through real text, not just the Json object, so anything lost in dumping or
    // parsing shows up as a difference between the goals.
    EXPECT_EQ(Goal::fromJson(Json::parse(json::toStd(json::dump(written)))), goal);
}

TEST(GoalRequestJsonTest, CreateRequestWritesIdAndTimeOnlyWhenGiven) {
    CreateGoalRequest request;
    request.name = QStringLiteral("Read");
    request.seedIds = {2};
    request.milestones = {{QStringLiteral("2026-05-01"), QStringLiteral("Chapter 1")}};
    // Without an id and a creation time the body has neither key, while an unset description or
    // deadline is still written as null.
    const Json body = request.toJson();
    EXPECT_EQ(body, Json::parse(R"({"title":"Read","description":null,"deadline":null,"seedIds":[2],
        "customSeedIds":[],"milestones":[{"date":"2026-05-01","content":"Chapter 1"}]})"));

    request.goalId = QStringLiteral("a-b");
    request.createdAt = QDateTime::fromMSecsSinceEpoch(1700000000000);
    const Json offline = request.toJson();
    // The id has to come first, although it was set on the request last.
    EXPECT_EQ(offline.begin().key(), "goalId");
    EXPECT_EQ(offline["createdAt"], 1700000000000);
    EXPECT_EQ(CreateGoalRequest::fromJson(offline), request);
}

TEST(GoalRequestJsonTest, CreateRequestBecomesAGoalWhenTheDraftAddsAStatus) {
    CreateGoalRequest request;
    request.goalId = QStringLiteral("local-1");
    request.createdAt = QDateTime::fromMSecsSinceEpoch(1700000000000);
    request.name = QStringLiteral("Walk");
    request.description = QStringLiteral("Evenings");
    request.deadline = QDateTime::fromMSecsSinceEpoch(1700500000000);
    request.seedIds = {1, 9};
    request.customSeedIds = {QStringLiteral("c7")};
    request.milestones = {{QStringLiteral("2026-05-01"), QStringLiteral("Start")}};
    Json draft = request.toJson();
    // The status is the only thing the request lacks to be read as a goal. The sync, update and
    // completion times and the deleted flag are absent too, but the reader accepts that.
    draft["status"] = "IN_PROGRESS";
    const Goal goal = Goal::fromJson(draft);
    EXPECT_EQ(goal.id, *request.goalId);
    EXPECT_EQ(goal.createdAt, *request.createdAt);
    EXPECT_EQ(goal.description, request.description);
    EXPECT_EQ(goal.deadline, request.deadline);
    EXPECT_EQ(goal.seedIds, request.seedIds);
    EXPECT_EQ(goal.customSeedIds, request.customSeedIds);
    EXPECT_EQ(goal.milestones, request.milestones);
    // Reading the draft as a request again ignores the added status, so the same document serves
    // both types.
    EXPECT_EQ(CreateGoalRequest::fromJson(draft), request);
}

TEST(GoalRequestJsonTest, UpdateSendsOnlyWhatChangesAndClearsWithNull) {
    UpdateGoalRequest complete;
    complete.id = QStringLiteral("g1");
    complete.status = GoalStatus::completed;
    // Only fields that were set reach the body. An unset title or deadline must not appear as
    // null, because null means that the value is to be cleared.
    EXPECT_EQ(complete.toJson(), Json::parse(R"({"goalId":"g1","status":"COMPLETED"})"));

    UpdateGoalRequest milestones;
    milestones.id = QStringLiteral("g1");
    milestones.milestones = QList<MilestoneItem>{{QStringLiteral("2026-01-01"), QStringLiteral("m")}};
    EXPECT_EQ(milestones.toJson(),
              Json::parse(R"({"goalId":"g1","milestones":[{"date":"2026-01-01","content":"m"}]})"));

    UpdateGoalRequest edit;
    edit.id = QStringLiteral("g1");
    edit.name = QStringLiteral("New");
    // The inner optional is the new value and the outer one says whether the field changes at all.
    // A description of blanks only is sent as null.
    edit.description = std::optional<QString>(QStringLiteral("  "));
    // An empty inner optional clears the deadline. Assigning std::nullopt instead would empty the
    // outer one, and the key would be left out.
    edit.deadline = std::optional<QDateTime>();
    edit.seedIds = QList<int>{5};
    // An empty list counts as a change and is sent as [], which differs from leaving the field
    // unset.
    edit.customSeedIds = QStringList{};
    const Json body = edit.toJson();
    std::vector<std::string> keys;
    for (auto it = body.begin(); it != body.end(); ++it) {
        keys.push_back(it.key());
    }
    // Status and milestones were not set, so they are missing from the expected keys.
    EXPECT_EQ(keys,
              (std::vector<std::string>{"goalId", "title", "description", "deadline", "seedIds", "customSeedIds"}));
    EXPECT_TRUE(body["description"].is_null());
    EXPECT_TRUE(body["deadline"].is_null());
    EXPECT_EQ(body["customSeedIds"], Json::array());
}

TEST(SeedJsonTest, CustomSeedWritesFourKeysAndReadsNumericIds) {
    // The numeric id 12 is kept as the text "12". The negative name may be absent, but the last
    // check shows that the positive one may not.
    const CustomSeed seed = CustomSeed::fromJson(Json::parse(R"({"seedId":12,"positiveName":"Calm"})"));
    EXPECT_EQ(seed.id, QStringLiteral("12"));
    EXPECT_FALSE(seed.negativeName);
    EXPECT_EQ(seed.toJson(),
              Json::parse(R"({"seedId":"12","positiveName":"Calm","negativeName":null,"createdAt":null})"));
    EXPECT_EQ(CustomSeed::fromJson(seed.toJson()), seed);
    EXPECT_THROW(CustomSeed::fromJson(Json::parse(R"({"seedId":"1"})")), JsonTypeError);
}

TEST(SeedJsonTest, TenPredefinedSeedsInOrder) {
    const QList<Seed>& seeds = predefinedSeeds();
    // The size is asserted first, since first() and last() below need a list that is not empty.
    ASSERT_EQ(seeds.size(), 10);
    EXPECT_EQ(seeds.first().toJson(), Json::parse(R"({"id":1,"name":"护生","description":"","sortOrder":1})"));
    EXPECT_EQ(seeds.last().name, QStringLiteral("正见"));
    EXPECT_EQ(seeds.last().sortOrder, 10);
}

TEST(GoalPageJsonTest, PageDataAndEnvelopeReadTheirKinds) {
    // Page numbers are read loosely: the text "1" and the number 1.0 both give 1.
    const Json page = Json::parse(R"({"items":[],"currentPage":"1","totalPages":1.0,"totalItems":0})");
    const GoalsPageData data = GoalsPageData::fromJson(page);
    EXPECT_EQ(data.currentPage, 1);
    EXPECT_EQ(data.totalPages, 1);
    EXPECT_THROW(GoalsPageData::fromJson(Json::parse(R"({"items":{},"currentPage":1,"totalPages":1,"totalItems":0})")),
                 JsonTypeError);
    // A missing count is an argument error, whereas items of the wrong kind are a type error.
    EXPECT_THROW(GoalsPageData::fromJson(Json::parse(R"({"items":[],"currentPage":1,"totalPages":1})")), ArgumentError);

    const GoalApiResponse envelope =
        GoalApiResponse::fromJson(Json::parse(R"({"code":200,"message":"ok","data":[1]})"));
    // The envelope keeps its data as raw JSON of whatever kind, here an array of one number.
    EXPECT_EQ(envelope.data, Json::parse("[1]"));
    // Unlike the page numbers, the code is not converted from text: "200" is refused, and so is a
    // null message.
    EXPECT_THROW(GoalApiResponse::fromJson(Json::parse(R"({"code":"200","message":"ok"})")), TypeError);
    EXPECT_THROW(GoalApiResponse::fromJson(Json::parse(R"({"code":200,"message":null})")), TypeError);
    EXPECT_THROW(GoalApiResponse::fromJson(Json::parse(R"([200])")), JsonTypeError);
}

TEST(GoalDeadlineTest, AGoalDueTodayIsOverdueOnlyAfterTheDayEnds) {
    Goal goal = Goal::fromJson(goalEntitiesBaseGoal());
    const QDate day(2026, 6, 10);
    // Comparing the deadline with the clock directly would make the goal overdue one second into
    // its own day. It stays open at 23:59:59 on 10 June and is overdue from 00:00 on 11 June. The
    // current time is passed in, so the result does not depend on when the test runs.
    goal.deadline = QDateTime(day, QTime(0, 0));  // the picker gives the picked day at midnight
    EXPECT_FALSE(isGoalOverdue(goal, QDateTime(day, QTime(0, 0, 1))));
    EXPECT_FALSE(isGoalOverdue(goal, QDateTime(day, QTime(23, 59, 59))));
    EXPECT_TRUE(isGoalOverdue(goal, QDateTime(day.addDays(1), QTime(0, 0))));
    // A completed goal is not overdue even three days after its deadline.
    goal.status = GoalStatus::completed;
    EXPECT_FALSE(isGoalOverdue(goal, QDateTime(day.addDays(3), QTime(0, 0))));
}

}  // namespace
}  // namespace verdane
