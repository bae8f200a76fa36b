// Reading a cached goal straight from its text: every element in the form the
// cache writes is read by it, to exactly the goal Goal::fromJson reads from
// the decoded text, and every other element is left to Goal::fromJson. The
// times a reader shares between elements are those of the zone it met them in.
#include "core/platform/local_time.h"
#include "features/goals/infrastructure/goal_cache_element_reader.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace verdane {
namespace {

// What the cache read gave before: the decoded element read by Goal::fromJson, none when refused.
std::optional<Goal> readFromTree(const std::string& text) {
    // Text that is not JSON comes back as no value instead of an exception, so it is refused
    // before any field is looked at.
    const std::optional<Json> decoded = json::parse(std::string_view(text));
    // Well-formed JSON of another kind stops here: the cases "anArray" and "aText" both decode,
    // but neither is an object.
    if (!decoded || !decoded->is_object()) {
        return std::nullopt;
    }
    // Goal::fromJson refuses by throwing. Whatever it throws counts as the same refusal, so a case
    // such as "noTitle", an object with a null title, ends as an empty optional instead of ending
    // the test.
    try {
        return Goal::fromJson(*decoded);
    } catch (...) {
        return std::nullopt;
    }
}

// Sets three fields and leaves the others at the defaults of Goal. Its written text is also the
// stem of several broken cases: "keyGivenTwice" drops the last character, the closing brace, to
// append another key, so the text must end right at that brace.
Goal plainGoal() {
    Goal goal;
    goal.id = QStringLiteral("g1");
    goal.name = QStringLiteral("Run");
    goal.createdAt = localTime::fromMSecsSinceEpoch(1700000000000);
    return goal;
}

// Starts from plainGoal, so the id and creation time are shared with it. The other values are
// picked to be hard to read back: quotes, backslashes and characters beyond ASCII in the texts,
// and structural characters inside strings.
Goal fullGoal() {
    Goal goal = plainGoal();
    goal.name = QStringLiteral("每天阅读 \"三十\" 分钟 \\ 😀");
    goal.description = QStringLiteral("line one\nline two, [x] {y}");
    goal.deadline = localTime::fromMSecsSinceEpoch(1780000000000);
    // One digit, two digits, zero and a negative number, so both sign and length of an id are
    // covered.
    goal.seedIds = {1, 10, 0, -3};
    goal.customSeedIds = {QStringLiteral("c-1"), QStringLiteral("种子")};
    goal.status = GoalStatus::completed;
    // The sync, update and completion times lie 100 seconds apart, starting 100 seconds after the
    // creation time. As no two are equal, a reader that put one into another's field would fail
    // the comparison.
    goal.syncedAt = localTime::fromMSecsSinceEpoch(1700000100000);
    goal.updatedAt = localTime::fromMSecsSinceEpoch(1700000200000);
    goal.completedAt = localTime::fromMSecsSinceEpoch(1700000300000);
    goal.deleted = true;
    // The second milestone has an empty date and a content whose quotes, backslash and tab must
    // all be escaped when written. Cases below change entries 0 and 1 by index, so keep at least
    // two.
    goal.milestones = {{QStringLiteral("2026-01-15"), QStringLiteral("第 1 阶段：完成 5 章")},
                       {QStringLiteral(""), QStringLiteral("\"quoted\", \\ and \t")}};
    return goal;
}

// Without an indent argument dump puts no blanks between tokens; "blanksBetweenTokens" calls
// dump(2) itself to get them.
std::string written(const Goal& goal) { return goal.toJson().dump(); }

// Builds a fresh element on each call, so a change made for one case cannot reach another. The
// change works on the decoded value, so the result is still well-formed JSON; broken text has to
// come from withRaw.
std::string writtenWith(const std::function<void(Json&)>& change) {
    Json element = fullGoal().toJson();
    change(element);
    return element.dump();
}

// The full goal's element with the value of `key` written as `raw`, as typed.
std::string withRaw(const std::string& key, const std::string& raw) {
    // The quotes belong to the marker because dump writes the placeholder as a quoted string.
    // Replacing them too lets `raw` be a number, a literal or broken text: for "createdAt" and
    // 017, "createdAt":"@value@" becomes "createdAt":017.
    const std::string marker = "\"@value@\"";
    std::string text = writtenWith([&key](Json& g) { g[key] = "@value@"; });
    // Replaces the first match, so the placeholder must not occur elsewhere in the full goal. A
    // marker that was not found would make replace throw std::out_of_range.
    text.replace(text.find(marker), marker.size(), raw);
    return text;
}

// The two flags allow three outcomes: both read, only the tree reads, or neither does. Text read
// by the reader but refused by the tree is a failure, so never list a case as true, false.
struct ElementCase {
    const char* name;
    std::string text;
    bool readFromText;  // in the written form: read without the tree
    bool treeReads = true;
};

TEST(GoalCacheElementReader, ReadsTheWrittenFormAsTheTreeDoesAndLeavesTheRestToIt) {
    const std::string plain = written(plainGoal());
    // A hex escape in a C++ literal takes in every hex digit after it, so
    // "byteOrderMarkOpeningTheStatus" splits its literal before COMPLETED; joined, the C would
    // become part of the escape. The creation time in "deletedStatus", -86400000, is exactly one
    // day before the epoch and covers negative times.
    const ElementCase cases[] = {
        {"plain", plain, true},
        {"everyFieldSet", written(fullGoal()), true},
        {"deletedStatus",
         written([] {
             Goal goal = plainGoal();
             goal.status = GoalStatus::deleted;
             goal.createdAt = localTime::fromMSecsSinceEpoch(-86400000);
             return goal;
         }()),
         true},
        {"blanksBetweenTokens", fullGoal().toJson().dump(2), true},
        {"nullCustomSeedsDeletedAndMilestones", writtenWith([](Json& g) {
             g["customSeedIds"] = nullptr;
             g["deleted"] = nullptr;
             g["milestones"] = nullptr;
         }),
         true},
        {"keysInAnotherOrder", R"({"milestones":[],"goalId":"g2","title":"T","description":null,"deadline":null,)"
                               R"("seedIds":[],"customSeedIds":[],"status":"PAUSED","syncedAt":null,)"
                               R"("lastUpdated":null,"completedAt":null,"deleted":false,"createdAt":5})",
         true},
        {"everyShortEscape", withRaw("title", R"("a\"b\\c\/d\be\ff\ng\rh\ti")"), true},
        // Texts are passed in runs: what ends or breaks one sits past a run's first bytes.
        {"everyUtf8LengthBetweenLongRuns",
         withRaw("title", "\"plain ascii run é plain ascii run 每天 plain 😀 z\""), true},
        {"escapeAfterALongRun", withRaw("title", R"("abcdefghijklmnopq\"r")"), true},
        {"byteOrderMarksOpeningAndInsideATitle",
         withRaw("title", "\"\xEF\xBB\xBFopens, inside \xEF\xBB\xBF too\""), true},
        {"byteOrderMarkOpeningTheStatus", withRaw("status", "\"\xEF\xBB\xBF" "COMPLETED\""), true},
        {"statusInAnotherCase", withRaw("status", R"("completed")"), true},
        {"negativeZeroAndBlanks", R"( {"goalId":"g1" , "title":"T","description":null,"deadline":-0,)"
                                  R"("seedIds":[ 2 , -7 ],"customSeedIds":[],"status":"COMPLETED","createdAt":0,)"
                                  R"("syncedAt":null,"lastUpdated":null,"completedAt":null,"deleted":true,)"
                                  R"("milestones":[ {"content":"c","date":"d"} ]} )" "\r\n",
         true},
        // Forms the cache does not write, which the tree reads.
        {"escapedCodePoints", withRaw("title", R"("caf\u00e9 \ud83d\ude00")"), false},
        {"exponent", withRaw("createdAt", "17e11"), false},
        {"numericId", writtenWith([](Json& g) { g["goalId"] = 42; }), false},
        {"realDeadline", writtenWith([](Json& g) { g["deadline"] = 1780000000000.0; }), false},
        {"textCreationTime", writtenWith([](Json& g) { g["createdAt"] = "2024-03-01T08:00:00Z"; }), false},
        {"missingKey", writtenWith([](Json& g) { g.erase("syncedAt"); }), false},
        {"extraKey", writtenWith([](Json& g) { g["note"] = "kept aside"; }), false},
        {"keyGivenTwice", plain.substr(0, plain.size() - 1) + R"(,"title":"Second"})", false},
        {"milestonesAsText",
         writtenWith([](Json& g) { g["milestones"] = R"([{"date":"2026-01-01","content":"a"}])"; }), false},
        {"milestoneWithMoreKeys", writtenWith([](Json& g) { g["milestones"][0]["done"] = true; }), false},
        {"milestoneWithoutContent", writtenWith([](Json& g) { g["milestones"][0].erase("content"); }), false},
        {"milestoneThatIsNoObject", writtenWith([](Json& g) { g["milestones"][1] = "text"; }), false},
        {"seedIdsOfOtherKinds", writtenWith([](Json& g) { g["seedIds"] = Json::parse(R"(["3",4.0])"); }), false},
        {"customSeedNumber", writtenWith([](Json& g) { g["customSeedIds"] = Json::array({7}); }), false},
        {"milestoneDateAsNumber", writtenWith([](Json& g) { g["milestones"][0]["date"] = 20260115; }), false},
        // Forms the tree refuses.
        {"creationTimeOutOfRange", writtenWith([](Json& g) { g["createdAt"] = 9'000'000'000'000'000; }), false, false},
        {"noCreationTime", writtenWith([](Json& g) { g["createdAt"] = nullptr; }), false, false},
        {"noTitle", writtenWith([](Json& g) { g["title"] = nullptr; }), false, false},
        {"noStatus", writtenWith([](Json& g) { g["status"] = nullptr; }), false, false},
        {"noSeedIds", writtenWith([](Json& g) { g["seedIds"] = nullptr; }), false, false},
        {"seedIdBeyondAnInteger", writtenWith([](Json& g) { g["seedIds"] = Json::array({UINT64_MAX}); }), false, false},
        {"seedIdOfNineteenDigits", withRaw("seedIds", "[1234567890123456789]"), false, false},
        {"deletedAsNumber", writtenWith([](Json& g) { g["deleted"] = 1; }), false, false},
        {"creationTimeOfEighteenDigits", withRaw("createdAt", "999999999999999999"), false, false},
        {"leadingZero", withRaw("createdAt", "017"), false, false},
        {"cutLiteral", withRaw("deleted", "tru"), false, false},
        {"notUtf8", withRaw("title", "\"a\xFF b\""), false, false},
        {"overlongUtf8", withRaw("title", "\"\xC0\xAF\""), false, false},
        {"surrogateInUtf8", withRaw("title", "\"\xED\xA0\x80\""), false, false},
        {"beyondTheLastCodePoint", withRaw("title", "\"\xF4\x90\x80\x80\""), false, false},
        {"cutUtf8Sequence", withRaw("title", "\"\xE6\x97\""), false, false},
        {"rawLineBreakInText", withRaw("title", "\"a\nb\""), false, false},
        {"notUtf8AfterALongRun", withRaw("title", "\"abcdefghijklmnopq\xFF rst\""), false, false},
        {"surrogateAfterLongRuns", withRaw("title", "\"abcdefghijklmnop 每天阅读每天 \xED\xA0\x80\""), false, false},
        {"rawTabAfterALongRun", withRaw("title", "\"abcdefghijklmnop\tq\""), false, false},
        {"cutShortInsideALongText", withRaw("title", "\"abcdefghijklmnopqrstuvwxyz\"").substr(0, 40), false, false},
        {"comment", "/* kept */" + plain, false, false},
        {"anArray", "[" + plain + "]", false, false},
        {"aText", R"("g1")", false, false},
        {"cutShort", plain.substr(0, plain.size() - 1), false, false},
        {"textAfterTheElement", plain + " x", false, false},
        {"empty", "", false, false},
    };
    // One reader for every case, as for the elements of one read: the times
    // the cases share are converted once.
    WrittenGoalReader reader;
    for (const ElementCase& c : cases) {
        // Adds the case name to each failure reported in this round of the loop.
        SCOPED_TRACE(c.name);
        const std::optional<Goal> fromText = reader(c.text);
        const std::optional<Goal> fromTree = readFromTree(c.text);
        // Checked in both directions: a reader that accepts too much fails as well. For
        // "exponent", 17e11 equals the usual 1700000000000, yet the reader must leave it to the
        // tree.
        EXPECT_EQ(fromText.has_value(), c.readFromText);
        EXPECT_EQ(fromTree.has_value(), c.treeReads);
        if (fromText) {
            // Guards the dereference below. A failure here leaves the whole test, so later cases
            // are not run.
            ASSERT_TRUE(fromTree.has_value());
            EXPECT_EQ(*fromText, *fromTree);
            // The same times in the same zone, not only the same instants.
            EXPECT_EQ(fromText->toString(), fromTree->toString());
        }
    }
}

TEST(GoalCacheElementReader, AReadAfterAZoneChangeGivesTheTimesOfTheNewZone) {
    // Written before either zone is set, so both readers get the same text and a difference in
    // their times can come only from the zone.
    const std::string text = written(fullGoal());
    localTime::setZoneSource([] { return QTimeZone("Asia/Shanghai"); });
    WrittenGoalReader before;
    const std::optional<Goal> inShanghai = before(text);
    localTime::setZoneSource([] { return QTimeZone("America/New_York"); });
    // A second reader, because one reader shares converted times between the elements it reads,
    // and `before` has already met these times in Shanghai.
    WrittenGoalReader after;
    const std::optional<Goal> inNewYork = after(text);
    // The zone source outlives the test, so it is cleared before the first assertion that could
    // return early and leave New York set for later tests.
    localTime::setZoneSource({});

    ASSERT_TRUE(inShanghai && inNewYork);
    // The deadline 1780000000000 is 2026-05-28 20:26:40 UTC.
    EXPECT_EQ(inShanghai->deadline->timeZone().id(), QByteArray("Asia/Shanghai"));
    // Shanghai is eight hours ahead of UTC, so 20:26:40 becomes 04:26:40 on the next day.
    EXPECT_EQ(inShanghai->deadline->time(), QTime(4, 26, 40));
    EXPECT_EQ(inNewYork->deadline->timeZone().id(), QByteArray("America/New_York"));
    // New York is on daylight time in May, four hours behind UTC: 20:26:40 becomes 16:26:40 on the
    // same day.
    EXPECT_EQ(inNewYork->deadline->time(), QTime(16, 26, 40));
    // QDateTime compares instants, so this holds across zones and could not reveal a wrong zone;
    // the id and clock time checks above do that.
    EXPECT_EQ(*inShanghai->deadline, *inNewYork->deadline);  // the same instant
}

}  // namespace
}  // namespace verdane
