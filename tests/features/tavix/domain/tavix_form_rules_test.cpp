// The pure rules of the dynamic form: initial answers, fingerprints, cards
// and their summaries, and the arithmetic of the number controls.
#include "features/tavix/domain/tavix_form_rules.h"

#include "tests/support/l10n_test_support.h"

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::english;

// Checks the pure form rules by parsing small JSON fields and schemas and comparing each result
// with a literal. Fields go through TavixFormField::fromJson, so a rule is tested on what parsing
// yields and not on a struct filled by hand. The later tests cover sections built from a whole
// schema, then the slider, number text and grid arithmetic. The only shared data is a constant
// option list, so the tests can run in any order.
TavixFormField fieldOf(Json json) {
    // emplace adds a member only when its key is absent, so a case that brings its own fieldKey or
    // label keeps it.
    json.emplace("fieldKey", "f");
    json.emplace("label", "Field");
    return TavixFormField::fromJson(json);
}

// The last option's value is the text "2", which lets a test offer the number 2 and see whether it
// is matched by its text.
const Json kAbc = {{"options", {Json{{"value", "a"}, {"label", "A"}}, Json{{"value", "b"}, {"label", "B"}},
                                Json{{"value", "c"}, {"label", "C"}}, Json{{"value", "2"}, {"label", "Two"}}}}};

TEST(TavixFormRules, InitialAnswers) {
    const TavixFormField single = fieldOf({{"type", "SINGLE_CHOICE"}, {"constraints", kAbc}});
    // The number 2 matches the option "2", and the answer comes back as the option's text, not as
    // a number.
    EXPECT_EQ(sanitizeTavixInitialAnswer(single, 2), Json("2"));
    EXPECT_EQ(sanitizeTavixInitialAnswer(single, "x"), std::nullopt);
    const TavixFormField multiple = fieldOf({{"type", "MULTIPLE_CHOICE"}, {"constraints", kAbc}});
    // The unknown "x" and the second "b" are dropped, and the rest keeps the order of the answer,
    // not that of the options: b, x, b, a becomes b, a.
    EXPECT_EQ(sanitizeTavixInitialAnswer(multiple, Json{"b", "x", "b", "a"}), (Json{"b", "a"}));
    // A bare text is not wrapped into a list of one, even though "a" is an option.
    EXPECT_EQ(sanitizeTavixInitialAnswer(multiple, "a"), std::nullopt);
    const TavixFormField flag = fieldOf({{"type", "BOOLEAN"}});
    EXPECT_EQ(sanitizeTavixInitialAnswer(flag, "true"), std::nullopt);
    EXPECT_EQ(sanitizeTavixInitialAnswer(flag, false), Json(false));
    // A goal object needs a goalId with text in it to count as an initial answer.
    EXPECT_EQ(sanitizeTavixInitialAnswer(fieldOf({{"type", "GOAL"}}), Json{{"goalId", ""}}), std::nullopt);
    // A decimal given as text stays as typed, with its trailing zero.
    EXPECT_EQ(sanitizeTavixInitialAnswer(fieldOf({{"type", "DECIMAL"}}), "1.50"), Json("1.50"));
}

// A new label or description must leave the fingerprint as it is, while raising maxLength from 5
// to 6 must change it.
TEST(TavixFormRules, FingerprintFollowsStructureOnly) {
    const Json base{{"fields", {Json{{"fieldKey", "a"}, {"label", "A"}, {"type", "SHORT_TEXT"}, {"constraints", {{"maxLength", 5}}}}}}};
    Json relabelled = base;
    relabelled["fields"][0]["label"] = "Another";
    relabelled["fields"][0]["description"] = "More";
    Json longer = base;
    longer["fields"][0]["constraints"]["maxLength"] = 6;
    const QString print = tavixSchemaFingerprint(TavixFormSchema::fromJson(base));
    EXPECT_EQ(print, tavixSchemaFingerprint(TavixFormSchema::fromJson(relabelled)));
    EXPECT_NE(print, tavixSchemaFingerprint(TavixFormSchema::fromJson(longer)));
}

TEST(TavixFormRules, SectionsSummariesAndProgress) {
    // q1 holds two fields and becomes a grouped section. q2 is listed in singleFieldQuestionKeys
    // and becomes an ungrouped one, so its label has to equal its field's label.
    const TavixFormSchema schema = TavixFormSchema::fromJson(Json{
        {"schemaVersion", 2},
        {"fields", {Json{{"fieldKey", "ok"}, {"label", "OK"}, {"type", "BOOLEAN"}},
                    Json{{"fieldKey", "pick"}, {"label", "Pick"}, {"type", "MULTIPLE_CHOICE"}, {"constraints", kAbc}},
                    Json{{"fieldKey", "name"}, {"label", "Name"}, {"type", "SHORT_TEXT"}, {"required", true}}}},
        {"questions", {Json{{"questionKey", "q1"}, {"label", "First"}, {"fieldKeys", {"ok", "pick"}}},
                       Json{{"questionKey", "q2"}, {"label", "Name"}, {"fieldKeys", {"name"}}}}},
        {"singleFieldQuestionKeys", {"q2"}}});
    const QList<TavixFormSection> sections = tavixFormSections(schema);
    ASSERT_EQ(sections.size(), 2);
    EXPECT_TRUE(sections[0].grouped);
    // The " *" is added to the title because the field is required; the schema's label is just
    // "Name".
    EXPECT_EQ(sections[1].title, QStringLiteral("Name *"));
    EXPECT_FALSE(sections[1].grouped);
    const Json answers{{"ok", true}, {"pick", {"a", "z"}}};
    // Fields are joined with " · " and the choices within a field with "、", in English too. The
    // value "z" has no option label, so it is shown raw.
    EXPECT_EQ(tavixSectionSummary(english(), sections[0], answers), QStringLiteral("Yes · A、z"));
    EXPECT_FALSE(tavixSectionComplete(sections[0], answers, true, false)) << "z is no option";
    EXPECT_TRUE(tavixSectionComplete(sections[0], Json{{"ok", true}, {"pick", {"a"}}}, true, false));
    // These answers hold nothing for the required field "name".
    EXPECT_FALSE(tavixSectionComplete(sections[1], answers, true, false));
    // "pick" has no answer here, which is fine as it is not required.
    EXPECT_TRUE(tavixSectionComplete(sections[0], Json{{"ok", false}}, true, false)) << "false is an answer";
    EXPECT_EQ(tavixSectionIdForField(schema, QStringLiteral("pick")), QStringLiteral("question:q1"));
    EXPECT_EQ(tavixFormProgressText(english(), 1, 2), QStringLiteral("1/2 questions answered"));
    EXPECT_EQ(tavixFormProgressText(test::simplified(), 1, 2), QStringLiteral("已填写 1/2 题"));
    // Blanks alone do not count as an answer.
    EXPECT_FALSE(tavixHasAnswer(sections[1].fields[0], "  "));
}

// The bounds are Json so that a row can hold a whole number, a real or null. An empty range means
// that the field gets no slider.
struct RangeCase {
    Json min;
    Json max;
    std::optional<TavixIntegerRange> range;
};

TEST(TavixFormRules, IntegerSliderRanges) {
    // The second number of a range is how many whole numbers it holds, not its upper end, so 2..2
    // gives {2, 1}. Real bounds shrink inwards: 0.5..3.5 leaves 1, 2 and 3, hence {1, 3}. The ten
    // values of 1..10 still get a slider, the eleven of 0..10 do not.
    const RangeCase cases[] = {{1, 10, TavixIntegerRange{1, 10}},
                               {0, 10, std::nullopt},
                               {0.5, 3.5, TavixIntegerRange{1, 3}},
                               {2, 2, TavixIntegerRange{2, 1}},
                               {nullptr, 5, std::nullopt},
                               {3, 1, std::nullopt}};
    for (const RangeCase& c : cases) {
        const TavixFormField field = fieldOf({{"type", "INTEGER"}, {"constraints", {{"min", c.min}, {"max", c.max}}}});
        EXPECT_EQ(tavixIntegerSliderRange(field), c.range) << c.min.dump() << ".." << c.max.dump();
    }
    // Whole bounds are not enough; a DECIMAL field gets no integer slider.
    EXPECT_EQ(tavixIntegerSliderRange(fieldOf({{"type", "DECIMAL"}, {"constraints", {{"min", 1}, {"max", 2}}}})), std::nullopt);
}

TEST(TavixFormRules, NumberTexts) {
    const TavixFormField decimal = fieldOf({{"type", "DECIMAL"}, {"constraints", {{"min", 0}, {"max", 1.0}}}});
    // The sum is 0.30000000000000004 as a double, and the text must not show that tail.
    EXPECT_EQ(tavixNumberText(decimal, 0.2 + 0.1), QStringLiteral("0.3"));
    EXPECT_EQ(tavixNumberText(decimal, 5), QStringLiteral("1.0")) << "the bound's own text";
    // -1 is raised to the minimum, which was written as the integer 0 and so has no decimals.
    EXPECT_EQ(tavixNumberText(decimal, -1), QStringLiteral("0"));
    const TavixFormField open = fieldOf({{"type", "DECIMAL"}});
    // Without bounds a whole value loses its ".0", unlike the maximum above, which keeps it.
    EXPECT_EQ(tavixNumberText(open, 2.0), QStringLiteral("2"));
    EXPECT_EQ(tavixNumberText(open, std::numeric_limits<double>::infinity()), std::nullopt);
    const TavixFormField integer = fieldOf({{"type", "INTEGER"}, {"constraints", {{"max", 5}}}});
    // 6 is lowered to the maximum 5; 2.6 lies within it and is rounded to the nearest whole
    // number, not cut off.
    EXPECT_EQ(tavixNumberText(integer, 6), QStringLiteral("5"));
    EXPECT_EQ(tavixNumberText(integer, 2.6), QStringLiteral("3"));
    // The number of decimals follows the width of the range: two for 0..1, four for 0..0.01. The
    // value is only rounded, not held to the bounds, as 0.1235 lies above 0.01.
    EXPECT_EQ(tavixDecimalSlideValue(0.3333, 0, 1), 0.33);
    EXPECT_EQ(tavixDecimalSlideValue(1, 0, 1), 1);
    EXPECT_EQ(tavixDecimalSlideValue(0.123456, 0, 0.01), 0.1235);
}

TEST(TavixFormRules, GridColumns) {
    // 812 is the first width with two columns. Wider grids stay at two, and narrow ones never fall
    // below one.
    EXPECT_EQ(tavixResponsiveGridColumns(812), 2);
    EXPECT_EQ(tavixResponsiveGridColumns(811.9), 1);
    EXPECT_EQ(tavixResponsiveGridColumns(5000), 2);
    EXPECT_EQ(tavixResponsiveGridColumns(10), 1);
}

}  // namespace
}  // namespace verdane
