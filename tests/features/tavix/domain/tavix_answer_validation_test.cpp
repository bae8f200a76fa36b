// Answers checked against a schema in each mode: the issue of every field,
// and what is sent once the answers pass.
#include "features/tavix/domain/tavix_answer_validation.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Checks validateTavixAnswers with a table of forms that have a single field. A row takes a field
// from fieldJson, wraps it in flatSchema or groupedSchema, and names an answer, a mode and the
// expected outcome; IssueAndSanitisedAnswer then compares the issue, its limit and the answer kept
// for sending. Builders, rows and checks all use the field key "f", so it can only be changed in
// all of them together. Two separate tests cover a schema that can't be used and the order of
// issues across several fields.
Json fieldJson(const char* type, bool required, Json constraints = Json::object()) {
    return Json{{"fieldKey", "f"}, {"label", "Field"}, {"type", type}, {"required", required},
                {"constraints", std::move(constraints)}};
}

// No version and no questions are given. In this form a blank text counts as no answer: two spaces
// fail a required field and are left out for an optional one.
TavixFormSchema flatSchema(const Json& field) { return TavixFormSchema::fromJson(Json{{"fields", {field}}}); }

// The question has to list "f" for the field to belong to it. In this form an empty text is an
// answer of its own: it is sent as "" for an optional field, and even passes a required one in the
// strict mode, as long as no minLength is set.
TavixFormSchema groupedSchema(const Json& field) {
    return TavixFormSchema::fromJson(
        Json{{"schemaVersion", 2},
             {"fields", {field}},
             {"questions", Json::array({Json{{"questionKey", "q"}, {"label", "Q"}, {"fieldKeys", {"f"}}}})}});
}

// Rows that need a further constraint take the "options" entry out of this object and build a new
// one around it, so the shared value is never changed.
const Json kOptions = {{"options", Json::array({Json{{"value", "a"}, {"label", "A"}}, Json{{"value", "b"}, {"label", "B"}},
                                                 Json{{"value", "c"}, {"label", "C"}}})}};

// One row of the table. The limit is compared only when an issue is expected, so on a passing row
// it has no effect.
struct ValidationCase {
    const char* name;
    TavixFormSchema schema;
    Json answer;  // discarded: no key at all
    TavixValidationMode mode;
    // Empty when the answer must pass. One issue is the most a row can name, and the test insists
    // on exactly one.
    std::optional<TavixFieldIssueKind> issue;
    std::optional<double> limit;
    Json sent;  // discarded: nothing sent for the field
};

// Each row becomes a test of its own with the row's name as suffix, so names must be unique and
// made of letters, digits and underscores.
class TavixValidationCases : public ::testing::TestWithParam<ValidationCase> {};

TEST_P(TavixValidationCases, IssueAndSanitisedAnswer) {
    const ValidationCase& c = GetParam();
    Json answers = Json::object();
    // Leaving the key out is a different input from storing null under it; the rows with kNone as
    // answer test the missing key.
    if (!c.answer.is_discarded()) {
        answers["f"] = c.answer;
    }
    // Added to every row, so the removal of keys outside the schema is checked on passing and
    // failing answers alike.
    answers["unknown"] = "not in the schema";
    const TavixAnswerValidation result = validateTavixAnswers(c.schema, answers, c.mode);
    if (c.issue) {
        // Asserted because the lines below index the first issue, which an empty list doesn't
        // have.
        ASSERT_EQ(result.issues.size(), 1);
        EXPECT_EQ(result.issues[0].kind, *c.issue);
        // Checks both directions: a limit that should be there and one that shouldn't, such as on
        // a choice issue.
        EXPECT_EQ(result.issues[0].limit.has_value(), c.limit.has_value());
        if (c.limit) {
            EXPECT_EQ(result.issues[0].limit->toDouble(), *c.limit);
        }
        EXPECT_FALSE(result.isValid());
    } else {
        // The first issue is read only when the expectation fails, since the message is evaluated
        // just then; on an empty list the index is never used.
        EXPECT_TRUE(result.issues.isEmpty()) << int(result.issues[0].kind);
        EXPECT_TRUE(result.isValid());
    }
    EXPECT_FALSE(result.answers.contains("unknown"));
    // Every row with an issue expects kNone here: a field that fails is dropped from the answers
    // instead of being passed on as typed.
    if (c.sent.is_discarded()) {
        EXPECT_FALSE(result.answers.contains("f")) << result.answers.dump();
    } else {
        ASSERT_TRUE(result.answers.contains("f"));
        EXPECT_EQ(result.answers["f"], c.sent);
        // JSON numbers compare equal across kinds, so 7 and 7.0 would both pass the line above.
        // The type tells them apart: the DECIMAL answer " 7 " must be sent as an integer, "1.5" as
        // a real.
        EXPECT_EQ(result.answers["f"].type(), c.sent.type());
    }
}

// A discarded value differs from null, from "" and from an empty array, all of which could be real
// answers, so it can mark "nothing" both as input and as expected result.
const Json kNone = Json(Json::value_t::discarded);
// All switches at their defaults: lower bounds apply, and an empty text in a required grouped
// field is let through.
const TavixValidationMode kStrict{};
// Lifts the lower bounds only. Three letters pass a minLength of 10 and an empty required multiple
// choice passes, yet two selections against a maxSelections of 1 still fail.
const TavixValidationMode kIncomplete{.allowIncomplete = true};
// Turns the empty text of a required grouped field into a required issue, where kStrict accepts
// the same answer.
const TavixValidationMode kFilled{.requireFilledText = true};
using K = TavixFieldIssueKind;

// Text is trimmed, " abc " being sent as "abc", and measured in code points, so two emoji of four
// bytes each fit a maxLength of 2. SHORT_TEXT has a bound of 500 without any constraint, which 501
// letters break. INTEGER takes text such as "12" or "-0x10", giving -16, within the range of
// qint64: its lowest value passes, while 9223372036854775808 is one too high. The real 3.0 is
// refused although it is whole. Optional fields skip their minimum when empty, but one selection
// against a minimum of 2 fails. A goal is cut down to its goalId.
INSTANTIATE_TEST_SUITE_P(
    Modes, TavixValidationCases,
    ::testing::Values(
        ValidationCase{"required_blank_v1", flatSchema(fieldJson("SHORT_TEXT", true)), "  ", kStrict, K::required,
                       std::nullopt, kNone},
        ValidationCase{"optional_blank_v1", flatSchema(fieldJson("SHORT_TEXT", false)), "  ", kStrict, std::nullopt,
                       std::nullopt, kNone},
        ValidationCase{"grouped_optional_empty_kept", groupedSchema(fieldJson("SHORT_TEXT", false)), "", kStrict,
                       std::nullopt, std::nullopt, ""},
        ValidationCase{"grouped_required_empty_filled", groupedSchema(fieldJson("SHORT_TEXT", true)), "", kFilled,
                       K::required, std::nullopt, kNone},
        ValidationCase{"grouped_required_empty_passes", groupedSchema(fieldJson("SHORT_TEXT", true)), "", kStrict,
                       std::nullopt, std::nullopt, ""},
        ValidationCase{"grouped_required_empty_min", groupedSchema(fieldJson("SHORT_TEXT", true, {{"minLength", 2}})),
                       "", kStrict, K::minLength, 2.0, kNone},
        ValidationCase{"optional_long_blank_min_skipped", flatSchema(fieldJson("LONG_TEXT", false, {{"minLength", 10}})),
                       "   ", kStrict, std::nullopt, std::nullopt, kNone},
        ValidationCase{"long_three_letters", flatSchema(fieldJson("LONG_TEXT", false, {{"minLength", 10}})), "abc",
                       kStrict, K::minLength, 10.0, kNone},
        ValidationCase{"long_three_letters_incomplete", flatSchema(fieldJson("LONG_TEXT", false, {{"minLength", 10}})),
                       " abc ", kIncomplete, std::nullopt, std::nullopt, "abc"},
        ValidationCase{"short_501", flatSchema(fieldJson("SHORT_TEXT", false)), std::string(501, 'x'), kStrict,
                       K::maxLength, 500.0, kNone},
        ValidationCase{"long_100000", flatSchema(fieldJson("LONG_TEXT", false)), std::string(100000, 'x'), kStrict,
                       std::nullopt, std::nullopt, std::string(100000, 'x')},
        ValidationCase{"astral_counts_once", flatSchema(fieldJson("SHORT_TEXT", false, {{"maxLength", 2}})),
                       "\xF0\x9F\x98\x80\xF0\x9F\x98\x80", kStrict, std::nullopt, std::nullopt,
                       "\xF0\x9F\x98\x80\xF0\x9F\x98\x80"},
        ValidationCase{"text_not_text", flatSchema(fieldJson("SHORT_TEXT", false)), 5, kStrict, K::invalidText,
                       std::nullopt, kNone},
        ValidationCase{"integer_text_12", flatSchema(fieldJson("INTEGER", false)), "12", kStrict, std::nullopt,
                       std::nullopt, 12},
        ValidationCase{"integer_hex", flatSchema(fieldJson("INTEGER", false)), "-0x10", kStrict, std::nullopt,
                       std::nullopt, -16},
        ValidationCase{"integer_1_5", flatSchema(fieldJson("INTEGER", false)), "1.5", kStrict, K::integer,
                       std::nullopt, kNone},
        ValidationCase{"integer_real_3_0", flatSchema(fieldJson("INTEGER", false)), 3.0, kStrict, K::integer,
                       std::nullopt, kNone},
        ValidationCase{"integer_beyond_64_bits", flatSchema(fieldJson("INTEGER", false)), "9223372036854775808",
                       kStrict, K::integer, std::nullopt, kNone},
        ValidationCase{"integer_lowest", flatSchema(fieldJson("INTEGER", false)), "-9223372036854775808", kStrict,
                       std::nullopt, std::nullopt, std::numeric_limits<qint64>::min()},
        ValidationCase{"decimal_1_5", flatSchema(fieldJson("DECIMAL", false)), "1.5", kStrict, std::nullopt,
                       std::nullopt, 1.5},
        ValidationCase{"decimal_integer_literal", flatSchema(fieldJson("DECIMAL", false)), " 7 ", kStrict, std::nullopt,
                       std::nullopt, 7},
        ValidationCase{"decimal_1e400", flatSchema(fieldJson("DECIMAL", false)), "1e400", kStrict, K::number,
                       std::nullopt, kNone},
        ValidationCase{"decimal_below_min", flatSchema(fieldJson("DECIMAL", false, {{"min", 0}})), -0.5, kStrict,
                       K::minimum, 0.0, kNone},
        ValidationCase{"decimal_at_max", flatSchema(fieldJson("DECIMAL", false, {{"max", 10}})), 10, kStrict,
                       std::nullopt, std::nullopt, 10},
        ValidationCase{"number_empty_required", flatSchema(fieldJson("INTEGER", true)), " ", kStrict, K::required,
                       std::nullopt, kNone},
        ValidationCase{"single_not_an_option", flatSchema(fieldJson("SINGLE_CHOICE", false, kOptions)), "z", kStrict,
                       K::choice, std::nullopt, kNone},
        ValidationCase{"boolean_text_true", flatSchema(fieldJson("BOOLEAN", false)), "true", kStrict, K::choice,
                       std::nullopt, kNone},
        ValidationCase{"boolean_false", flatSchema(fieldJson("BOOLEAN", true)), false, kStrict, std::nullopt,
                       std::nullopt, false},
        ValidationCase{"multiple_required_empty", flatSchema(fieldJson("MULTIPLE_CHOICE", true, kOptions)),
                       Json::array(), kStrict, K::minSelections, 1.0, kNone},
        ValidationCase{"multiple_required_empty_incomplete", flatSchema(fieldJson("MULTIPLE_CHOICE", true, kOptions)),
                       Json::array(), kIncomplete, std::nullopt, std::nullopt, Json::array()},
        ValidationCase{"multiple_twice", flatSchema(fieldJson("MULTIPLE_CHOICE", false, kOptions)), {"a", "a"},
                       kStrict, K::choice, std::nullopt, kNone},
        ValidationCase{"multiple_optional_min_empty_skipped",
                       flatSchema(fieldJson("MULTIPLE_CHOICE", false, Json{{"options", kOptions["options"]},
                                                                           {"minSelections", 2}})),
                       Json::array(), kStrict, std::nullopt, std::nullopt, kNone},
        ValidationCase{"multiple_optional_min_one",
                       flatSchema(fieldJson("MULTIPLE_CHOICE", false, Json{{"options", kOptions["options"]},
                                                                           {"minSelections", 2}})),
                       {"a"}, kStrict, K::minSelections, 2.0, kNone},
        ValidationCase{"multiple_too_many",
                       flatSchema(fieldJson("MULTIPLE_CHOICE", false, Json{{"options", kOptions["options"]},
                                                                           {"maxSelections", 1}})),
                       {"a", "b"}, kIncomplete, K::maxSelections, 1.0, kNone},
        ValidationCase{"goal_optional_empty_object", flatSchema(fieldJson("GOAL", false)), Json::object(), kStrict,
                       std::nullopt, std::nullopt, kNone},
        ValidationCase{"goal_optional_blank_id", flatSchema(fieldJson("GOAL", false)), {{"goalId", "  "}}, kStrict,
                       std::nullopt, std::nullopt, kNone},
        ValidationCase{"goal_required_missing", flatSchema(fieldJson("GOAL", true)), kNone, kStrict, K::required,
                       std::nullopt, kNone},
        ValidationCase{"goal_required_blank_id", flatSchema(fieldJson("GOAL", true)), {{"goalId", " "}}, kStrict,
                       K::choice, std::nullopt, kNone},
        ValidationCase{"goal_reduced_to_id", flatSchema(fieldJson("GOAL", true)), {{"goalId", "g1"}, {"title", "T"}},
                       kStrict, std::nullopt, std::nullopt, {{"goalId", "g1"}}},
        ValidationCase{"goal_id_65", flatSchema(fieldJson("GOAL", true)), {{"goalId", std::string(65, 'g')}}, kStrict,
                       K::choice, std::nullopt, kNone},
        ValidationCase{"unknown_type_answered", flatSchema(fieldJson("DATE", false)), "2026", kStrict, K::unsupported,
                       std::nullopt, kNone},
        ValidationCase{"unknown_type_required_empty", flatSchema(fieldJson("DATE", true)), kNone, kStrict, K::required,
                       std::nullopt, kNone},
        ValidationCase{"unknown_type_optional_empty", flatSchema(fieldJson("DATE", false)), kNone, kStrict,
                       std::nullopt, std::nullopt, kNone}),
    [](const auto& info) { return std::string(info.param.name); });

// An unusable schema reports no issue at all, so an empty issue list doesn't mean success. Callers
// have to ask isValid() before they send anything; the empty answers alone don't tell them why.
TEST(TavixAnswerValidation, AnUnusableSchemaPassesNothing) {
    const TavixFormSchema schema = TavixFormSchema::fromJson(Json{{"schemaVersion", 3}, {"fields", {fieldJson("SHORT_TEXT", true)}}});
    // "x" would be a fair answer for the required text field, so the failure comes from the schema
    // version and not from the answer. The mode is left to its default.
    const TavixAnswerValidation result = validateTavixAnswers(schema, Json{{"f", "x"}});
    EXPECT_TRUE(result.issues.isEmpty());
    EXPECT_TRUE(result.answers.empty());
    EXPECT_FALSE(result.isValid());
}

// The fields are listed as b, then a, but their sort orders are 2 and 1. The issues must follow
// the sort order, so that the first issue belongs to the first field of the form.
TEST(TavixAnswerValidation, IssuesFollowTheFieldOrder) {
    const TavixFormSchema schema = TavixFormSchema::fromJson(Json{
        {"fields", Json::array({Json{{"fieldKey", "b"}, {"label", "B"}, {"type", "INTEGER"}, {"sortOrder", 2}},
                                Json{{"fieldKey", "a"}, {"label", "A"}, {"type", "BOOLEAN"}, {"required", true},
                                     {"sortOrder", 1}}})}});
    // Both fields fail in different ways: a is required and missing, b holds a text that is no
    // integer. That gives two issues whose positions can be compared.
    const TavixAnswerValidation result = validateTavixAnswers(schema, Json{{"b", "x"}});
    ASSERT_EQ(result.issues.size(), 2);
    EXPECT_EQ(result.issues[0].field.fieldKey, QStringLiteral("a"));
    // The integer issue can only be b's, since a is a BOOLEAN field; checking the kind thus
    // confirms the second place too.
    EXPECT_EQ(result.issues[1].kind, TavixFieldIssueKind::integer);
}

}  // namespace
}  // namespace verdane
