// The programme's and check-ins' readers: defaults for missing keys and wrong
// kinds, and the rules the pages decide on.
#include "features/tavix/domain/entities/tavix_entities.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Builds the Tavix entities from small JSON values and checks what their readers make of missing
// keys, wrong kinds and extreme numbers. A value that can't be read falls back to a default,
// except for a time out of range, which throws and ends the read of the enclosing entity as well.
// The later tests move from reading to deciding: a table of check-ins runs through
// acceptsNewSubmission, and the feedback getters are compared with exact status texts.
TEST(TavixEntities, SubmissionAttemptAndTimes) {
    EXPECT_EQ(TavixSubmission::fromJson(Json{{"attemptNo", "3"}}).attemptNo, 3);
    // Text that isn't a number gives the same default as a missing key, so attempts count from 1
    // in both cases.
    EXPECT_EQ(TavixSubmission::fromJson(Json{{"attemptNo", "three"}}).attemptNo, 1);
    EXPECT_EQ(TavixSubmission::fromJson(Json::object()).attemptNo, 1);
    // Times are milliseconds since the epoch, as a number or as digits in a text. An ISO date is
    // no error but reads as no time, even though 1767225600000 below stands for the same instant.
    EXPECT_FALSE(TavixSubmission::fromJson(Json{{"submittedAt", "2026-01-01T00:00:00Z"}}).submittedAt);
    const TavixTime time = TavixSubmission::fromJson(Json{{"submittedAt", "1767225600000"}}).submittedAt;
    ASSERT_TRUE(time);
    EXPECT_EQ(time->toMSecsSinceEpoch(), 1767225600000);
}

TEST(TavixEntities, TimesBeyondTheRangeFailTheReader) {
    // The bound is inclusive: 8640000000000000 ms, or 100,000,000 days of 86,400,000 ms, passes
    // and one millisecond more throws.
    EXPECT_NO_THROW(TavixGrade::fromJson(Json{{"createdAt", 8640000000000000}}));
    EXPECT_THROW(TavixGrade::fromJson(Json{{"createdAt", 8640000000000001}}), TavixTimeRangeError);
    EXPECT_THROW(TavixGrade::fromJson(Json{{"createdAt", -1e300}}), TavixTimeRangeError);
    // The largest unsigned 64-bit value would turn into -1 if narrowed to a signed one, and -1 is
    // a time within the range, so the check has to see the value before any such conversion.
    EXPECT_THROW(TavixGrade::fromJson(Json{{"createdAt", 18446744073709551615ull}}), TavixTimeRangeError);
    // Inside a nested entity the error ends the whole read.
    EXPECT_THROW(TavixSubmission::fromJson(Json{{"gradeTimeline", {Json{{"createdAt", 9e99}}}}}), TavixTimeRangeError);
    // A real in a text is no integer: it reads as no time.
    EXPECT_FALSE(TavixGrade::fromJson(Json{{"createdAt", "9e99"}}).createdAt);
}

TEST(TavixEntities, AssignmentCreditsSubmitFlagAndStageOrder) {
    EXPECT_EQ(TavixAssignment::fromJson(Json{{"maxCredits", nullptr}}).maxCredits.toDouble(), 0);
    EXPECT_EQ(TavixAssignment::fromJson(Json{{"maxCredits", "2.5"}}).maxCredits.toDouble(), 2.5);
    // The flag is read leniently here: the text counts in upper case too, while 0 and an array
    // give false instead of an error.
    EXPECT_TRUE(TavixAssignment::fromJson(Json{{"canSubmit", "TRUE"}}).canSubmit);
    EXPECT_FALSE(TavixAssignment::fromJson(Json{{"canSubmit", 0}}).canSubmit);
    EXPECT_FALSE(TavixAssignment::fromJson(Json{{"canSubmit", Json::array()}}).canSubmit);
    // The plain 7 isn't dropped but becomes an assignment of defaults with sort order 0. The
    // sorted stage therefore holds 0, 1, 2, 3, with that item in front.
    const TavixStage stage = TavixStage::fromJson(
        Json{{"assignments", {Json{{"sortOrder", 3}}, Json{{"sortOrder", 1}}, 7, Json{{"sortOrder", 2}}}}});
    ASSERT_EQ(stage.assignments.size(), 4);
    EXPECT_EQ(stage.assignments[0].sortOrder, 0) << "a number item is an entity of defaults";
    EXPECT_EQ(stage.assignments[1].sortOrder, 1);
    EXPECT_EQ(stage.assignments[3].sortOrder, 3);
}

TEST(TavixEntities, PagesAndOptionalTexts) {
    // Content of the wrong kind gives an empty list, and a missing "last" counts as true, so such
    // a page announces no further ones.
    const auto page = TavixPage<TavixTicket>::fromJson(Json{{"content", Json::object()}});
    EXPECT_TRUE(page.last);
    EXPECT_TRUE(page.content.isEmpty());
    EXPECT_FALSE(TavixPage<TavixTicket>::fromJson(Json{{"last", false}}).last);
    EXPECT_EQ(TavixTerm::fromJson(Json{{"cancelReason", ""}}).cancelReason, std::nullopt);
    // Only the empty text becomes nullopt; blanks are kept untrimmed, so a caller that wants
    // visible text must check for them itself.
    EXPECT_EQ(TavixTerm::fromJson(Json{{"cancelReason", "  "}}).cancelReason, QStringLiteral("  "));
    EXPECT_EQ(TavixTicket::fromJson(Json::object()).targetSummary.title, QString());
    // Even a value that is no object gives a whole entity of defaults.
    EXPECT_EQ(TavixCheckin::fromJson(42).scope, QStringLiteral("GLOBAL"));
}

// Keys left out of the JSON take the reader's defaults, so a row tests these along with the keys
// it names.
struct AcceptCase {
    const char* name;
    Json checkin;
    bool accepts;
};

class TavixAcceptsCases : public ::testing::TestWithParam<AcceptCase> {};

TEST_P(TavixAcceptsCases, AcceptsNewSubmission) {
    EXPECT_EQ(TavixCheckin::fromJson(GetParam().checkin).acceptsNewSubmission(), GetParam().accepts);
}

// The rows pair this window with a server time of 1, which equals openAt, so the opening instant
// already counts as open.
const Json kWindow = Json{{"termId", 5}, {"openAt", 1}, {"closeAt", 2}};

// Outside TERM a check-in accepts unless canSubmit is false or nothing remains, and the text
// "true" does no harm. In TERM the rule is strict: canSubmit must be a real boolean, a server time
// must be there, and a window must match with a numeric termId, so "5" fails where 5 passes. Scope
// is compared exactly, hence "term" is refused.
INSTANTIATE_TEST_SUITE_P(
    Rules, TavixAcceptsCases,
    ::testing::Values(
        AcceptCase{"defaults", Json::object(), true},
        AcceptCase{"lower_case_scope", Json{{"scope", "term"}}, false},
        AcceptCase{"term_text_id", Json{{"scope", "TERM"}, {"canSubmit", true}, {"serverTime", 1},
                                        {"termAccesses", {Json{{"termId", "5"}, {"openAt", 1}, {"closeAt", 2}}}}},
                   false},
        AcceptCase{"term_window", Json{{"scope", "TERM"}, {"canSubmit", true}, {"serverTime", 1}, {"termAccesses", {kWindow}}},
                   true},
        AcceptCase{"term_no_server_time", Json{{"scope", "TERM"}, {"canSubmit", true}, {"termAccesses", {kWindow}}}, false},
        AcceptCase{"term_empty_windows", Json{{"scope", "TERM"}, {"canSubmit", true}, {"serverTime", 1}, {"termAccesses", Json::array()}},
                   false},
        AcceptCase{"term_backwards_window",
                   Json{{"scope", "TERM"}, {"canSubmit", true}, {"serverTime", 1},
                        {"termAccesses", {Json{{"termId", 5}, {"openAt", 2}, {"closeAt", 2}}}}},
                   false},
        AcceptCase{"none_remaining", Json{{"currentPeriodRemaining", 0}}, false},
        AcceptCase{"remaining_text", Json{{"currentPeriodRemaining", "3"}}, true},
        AcceptCase{"can_submit_text_outside_term", Json{{"canSubmit", "true"}}, true},
        AcceptCase{"can_submit_text_in_term",
                   Json{{"scope", "TERM"}, {"canSubmit", "true"}, {"serverTime", 1}, {"termAccesses", {kWindow}}}, false},
        AcceptCase{"refused", Json{{"canSubmit", false}}, false}),
    [](const auto& info) { return std::string(info.param.name); });

// A status in another case satisfies none of the three getters, so code that branches on them
// needs an outcome for "none of these" too.
TEST(TavixEntities, FeedbackGettersCompareExactly) {
    const auto feedback = [](const char* status) { return TavixCheckinFeedback::fromJson(Json{{"status", status}}); };
    EXPECT_TRUE(feedback("SUCCEEDED").isSucceeded());
    EXPECT_TRUE(feedback("RUNNING").isInProgress());
    EXPECT_TRUE(feedback("INSUFFICIENT_BALANCE").canRetry());
    const TavixCheckinFeedback lower = feedback("succeeded");
    EXPECT_FALSE(lower.isSucceeded() || lower.isInProgress() || lower.canRetry());
    EXPECT_EQ(TavixCheckinFeedback::fromJson(Json::object()).chargedAmount, QStringLiteral("0.00"));
}

// The windows stay JSON so that acceptsNewSubmission can still tell a numeric termId from a text
// one. An item that is no object becomes an empty object and keeps its place in the list.
TEST(TavixEntities, TermAccessesAreKeptRaw) {
    const TavixCheckin checkin = TavixCheckin::fromJson(Json{{"termAccesses", {kWindow, 3}}});
    ASSERT_EQ(checkin.termAccesses.size(), 2);
    EXPECT_EQ(checkin.termAccesses[0], kWindow);
    EXPECT_EQ(checkin.termAccesses[1], Json::object());
}

}  // namespace
}  // namespace verdane
