// Reading the service's form schemas: versions, grouping rules, field order
// and the lenient readers of field values.
#include "features/tavix/domain/entities/tavix_form_schema.h"

#include <QStringList>

#include <algorithm>
#include <cctype>
#include <functional>

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Builds form schemas as JSON, parses them with TavixFormSchema::fromJson and checks the version,
// the grouping issue, the field order and the field values that come out. Small builders produce
// valid schemas, and most invalid cases change a copy in one place, so that a failure points to
// one rule. The version and grouping cases form a table that runs through a single parameterised
// test; ordering and lenient reading have tests of their own. In the table, bad input does not
// make parsing fail: a schema is still returned and carries the issue with it.
Json field(const char* key, const char* label = "Label", const char* type = "SHORT_TEXT") {
    return Json{{"fieldKey", key}, {"label", label}, {"type", type}};
}

// A braced argument such as {"a"} turns into a JSON list with one text, so callers can pass one
// key or several in the same way. The order of the keys matters, because grouped fields follow it.
Json question(const char* key, Json fieldKeys, const char* label = "Question") {
    return Json{{"questionKey", key}, {"label", label}, {"fieldKeys", std::move(fieldKeys)}};
}

// A valid grouped schema: one question holding fields a and b.
Json grouped() {
    // There is no singleFieldQuestionKeys member here; the cases that need one add it to their
    // copy.
    return Json{{"schemaVersion", 2},
                {"fields", Json::array({field("a"), field("b")})},
                {"questions", Json::array({question("q", {"a", "b"})})}};
}

// Lists the keys in the order the parsed schema gives its fields, which can differ from their
// order in the JSON.
QStringList keysOf(const TavixFormSchema& schema) {
    QStringList keys;
    for (const TavixFormField& each : schema.fields()) {
        keys.append(each.fieldKey);
    }
    return keys;
}

QString repeated(const QString& unit, int times) { return unit.repeated(times); }

// One row of the table: the JSON to parse and what the parsed schema must report about it.
struct SchemaCase {
    // Becomes part of the test's name, so it must still be unique once its spaces and signs have
    // turned into underscores.
    const char* name;
    Json json;
    // The version the schema reports, not the one written in the JSON: the text "2" is expected to
    // read as 0.
    qint64 version;
    // Empty means valid. That does not imply grouped, as a plain version 1 schema has no issue
    // either.
    std::optional<TavixFormSchemaIssue> issue;
};

// Adds nothing of its own; it only ties the row type to the parameterised test.
class TavixFormSchemaCases : public ::testing::TestWithParam<SchemaCase> {};

TEST_P(TavixFormSchemaCases, VersionAndIssue) {
    const TavixFormSchema schema = TavixFormSchema::fromJson(GetParam().json);
    EXPECT_EQ(schema.schemaVersion(), GetParam().version);
    EXPECT_EQ(schema.validationIssue(), GetParam().issue);
    // Grouped follows from the other two columns, so the table needs no third one: it holds for
    // version 2 without an issue and for nothing else.
    EXPECT_EQ(schema.isGrouped(), GetParam().version == 2 && !GetParam().issue);
}

// Takes the base by value, so the change lands on a copy and the caller's JSON stays as it was.
Json with(Json base, const std::function<void(Json&)>& change) {
    change(base);
    return base;
}

// Puts all fields into one question, so the number of fields can grow while the number of
// questions stays at one. A count of 0 leaves a version 2 schema with no fields, which is an
// invalid grouping.
Json manyFields(int count) {
    Json fields = Json::array();
    Json keys = Json::array();
    for (int i = 0; i < count; ++i) {
        const std::string key = "f" + std::to_string(i);
        fields.push_back(Json{{"fieldKey", key}, {"label", "L"}, {"type", "BOOLEAN"}});
        keys.push_back(key);
    }
    return Json{{"schemaVersion", 2}, {"fields", fields}, {"questions", Json::array({question("q", keys)})}};
}

// Gives each question a field of its own, because a field named by two questions is an invalid
// grouping. Both counts therefore rise together: 100 means 100 questions and 100 fields.
Json manyQuestions(int count) {
    Json fields = Json::array();
    Json questions = Json::array();
    for (int i = 0; i < count; ++i) {
        const std::string key = "f" + std::to_string(i);
        fields.push_back(Json{{"fieldKey", key}, {"label", "L"}, {"type", "BOOLEAN"}});
        // The inner braces make fieldKeys a list with one key instead of a bare text.
        questions.push_back(Json{{"questionKey", "q" + std::to_string(i)}, {"label", "Q"}, {"fieldKeys", {key}}});
    }
    return Json{{"schemaVersion", 2}, {"fields", fields}, {"questions", questions}};
}

// Changes the label of the question, not of a field, so the length cases test the limit on
// question labels.
Json labelled(const QString& label) {
    return with(grouped(), [&](Json& s) { s["questions"][0]["label"] = label.toStdString(); });
}

// Uses the same key in the field and in the question, so the two always match and only the form of
// the key itself can make the schema invalid.
Json fieldKeyed(const QString& key) {
    return Json{{"schemaVersion", 2},
                {"fields", Json::array({field(key.toStdString().c_str())})},
                {"questions", Json::array({question("q", {key.toStdString()})})}};
}

// One code point that takes two UTF-16 units. 150 of them fill 300 units of a QString and still
// pass as a label, which shows that the limit of 150 counts code points.
const QString kAstral = QString::fromUcs4(U"\U0001F600");

// Limits are tested on both sides of the edge: 100 and 101 fields or questions, labels of 150 and
// 151, keys of 64 and 65. The longest valid key is 1 + 31 * 2 + 1 = 64 characters, and the label
// with outer spaces is 1 + 149 + 1 = 151, so blanks count. Only the integer 2 means version 2.
// Version 1 must not carry the grouping members at all, not even empty or null. Unknown members
// are refused in a question but accepted in a field, and an unknown field type is refused in
// version 2 only.
INSTANTIATE_TEST_SUITE_P(
    Edges, TavixFormSchemaCases,
    ::testing::Values(
        SchemaCase{"no version is 1", Json{{"fields", Json::array({field("a")})}}, 1, std::nullopt},
        SchemaCase{"null", Json(), 1, std::nullopt},
        SchemaCase{"version 3", Json{{"schemaVersion", 3}}, 3, TavixFormSchemaIssue::unsupportedVersion},
        SchemaCase{"text 2", with(grouped(), [](Json& s) { s["schemaVersion"] = "2"; }), 0,
                   TavixFormSchemaIssue::unsupportedVersion},
        SchemaCase{"real 2.0", with(grouped(), [](Json& s) { s["schemaVersion"] = 2.0; }), 0,
                   TavixFormSchemaIssue::unsupportedVersion},
        SchemaCase{"v1 with empty questions", Json{{"schemaVersion", 1}, {"questions", Json::array()}}, 1,
                   TavixFormSchemaIssue::invalidGrouping},
        SchemaCase{"v1 with null single keys", Json{{"singleFieldQuestionKeys", nullptr}}, 1,
                   TavixFormSchemaIssue::invalidGrouping},
        SchemaCase{"grouped", grouped(), 2, std::nullopt},
        SchemaCase{"no fields", manyFields(0), 2, TavixFormSchemaIssue::invalidGrouping},
        SchemaCase{"100 fields", manyFields(100), 2, std::nullopt},
        SchemaCase{"101 fields", manyFields(101), 2, TavixFormSchemaIssue::invalidGrouping},
        SchemaCase{"100 questions", manyQuestions(100), 2, std::nullopt},
        SchemaCase{"101 questions", manyQuestions(101), 2, TavixFormSchemaIssue::invalidGrouping},
        SchemaCase{"label 150", labelled(repeated(QStringLiteral("x"), 150)), 2, std::nullopt},
        SchemaCase{"label 151", labelled(repeated(QStringLiteral("x"), 151)), 2, TavixFormSchemaIssue::invalidGrouping},
        SchemaCase{"label 150 astral", labelled(repeated(kAstral, 150)), 2, std::nullopt},
        SchemaCase{"label 151 astral", labelled(repeated(kAstral, 151)), 2, TavixFormSchemaIssue::invalidGrouping},
        SchemaCase{"spaces count", labelled(u' ' + repeated(QStringLiteral("x"), 149) + u' '), 2,
                   TavixFormSchemaIssue::invalidGrouping},
        SchemaCase{"key of 64", fieldKeyed(u'a' + repeated(QStringLiteral("_9"), 31) + u'z'), 2, std::nullopt},
        SchemaCase{"key of 65", fieldKeyed(u'a' + repeated(QStringLiteral("b"), 64)), 2,
                   TavixFormSchemaIssue::invalidGrouping},
        SchemaCase{"key starts with a digit", fieldKeyed(QStringLiteral("1a")), 2, TavixFormSchemaIssue::invalidGrouping},
        SchemaCase{"key with a hyphen", fieldKeyed(QStringLiteral("a-b")), 2, TavixFormSchemaIssue::invalidGrouping},
        SchemaCase{"field in no question",
                   with(grouped(), [](Json& s) { s["fields"].push_back(field("c")); }), 2,
                   TavixFormSchemaIssue::invalidGrouping},
        SchemaCase{"question names a missing field",
                   with(grouped(), [](Json& s) { s["questions"][0]["fieldKeys"].push_back("x"); }), 2,
                   TavixFormSchemaIssue::invalidGrouping},
        SchemaCase{"field in two questions",
                   with(grouped(), [](Json& s) { s["questions"].push_back(question("r", {"a"})); }), 2,
                   TavixFormSchemaIssue::invalidGrouping},
        SchemaCase{"extra question key", with(grouped(), [](Json& s) { s["questions"][0]["hint"] = "x"; }), 2,
                   TavixFormSchemaIssue::invalidGrouping},
        SchemaCase{"extra field key", with(grouped(), [](Json& s) { s["fields"][0]["hint"] = "x"; }), 2,
                   std::nullopt},
        SchemaCase{"unknown type in v2", with(grouped(), [](Json& s) { s["fields"][0]["type"] = "DATE"; }), 2,
                   TavixFormSchemaIssue::invalidGrouping},
        SchemaCase{"unknown type in v1", Json{{"fields", Json::array({field("a", "L", "DATE")})}}, 1, std::nullopt},
        SchemaCase{"single-field label with spaces",
                   Json{{"schemaVersion", 2},
                        {"fields", Json::array({field("a", "Mood")})},
                        {"questions", Json::array({question("q", {"a"}, "  Mood ")})},
                        {"singleFieldQuestionKeys", {"q"}}},
                   2, std::nullopt},
        SchemaCase{"single-field label differs",
                   Json{{"schemaVersion", 2},
                        {"fields", Json::array({field("a", "Mood")})},
                        {"questions", Json::array({question("q", {"a"}, "mood")})},
                        {"singleFieldQuestionKeys", {"q"}}},
                   2, TavixFormSchemaIssue::invalidGrouping},
        SchemaCase{"single-field with two fields",
                   with(grouped(), [](Json& s) { s["singleFieldQuestionKeys"] = {"q"}; }), 2,
                   TavixFormSchemaIssue::invalidGrouping},
        SchemaCase{"single key names no question",
                   with(grouped(), [](Json& s) { s["singleFieldQuestionKeys"] = {"x"}; }), 2,
                   TavixFormSchemaIssue::invalidGrouping},
        SchemaCase{"single keys not texts",
                   with(grouped(), [](Json& s) { s["singleFieldQuestionKeys"] = {1}; }), 2,
                   TavixFormSchemaIssue::invalidGrouping}),
    [](const auto& info) {
        // gtest accepts only letters, digits and underscores in these names, so "real 2.0" becomes
        // "real_2_0".
        std::string name = info.param.name;
        // isalnum is undefined for negative values, which a plain char can hold, hence the cast.
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

TEST(TavixFormSchema, FlatFieldsFollowSortOrderThenKey) {
    // "m" has no sortOrder and comes before the fields with 1. "a" and "z" share 1 and are ordered
    // by key, and "b" with 2 comes last.
    const TavixFormSchema schema = TavixFormSchema::fromJson(
        Json{{"fields", Json::array({with(field("b"), [](Json& f) { f["sortOrder"] = 2; }),
                                     with(field("z"), [](Json& f) { f["sortOrder"] = 1; }),
                                     with(field("a"), [](Json& f) { f["sortOrder"] = 1; }), field("m")})}});
    EXPECT_EQ(keysOf(schema), (QStringList{"m", "a", "z", "b"}));
}

TEST(TavixFormSchema, GroupedFieldsFollowTheQuestions) {
    // The sort orders deliberately disagree with the questions: they would put a before b, but q2
    // names b first.
    const TavixFormSchema schema = TavixFormSchema::fromJson(
        Json{{"schemaVersion", 2},
             {"fields", Json::array({with(field("a"), [](Json& f) { f["sortOrder"] = 1; }),
                                     with(field("b"), [](Json& f) { f["sortOrder"] = 2; }), field("c")})},
             {"questions", Json::array({question("q1", {"c"}), question("q2", {"b", "a"})})}});
    // Ends the test here if grouping failed, before the second question is indexed below.
    ASSERT_TRUE(schema.isGrouped());
    EXPECT_EQ(keysOf(schema), (QStringList{"c", "b", "a"}));
    QStringList second;
    // The fields of a single question also come in the order of its keys.
    for (const TavixFormField& each : schema.fieldsFor(schema.questions()[1])) {
        second.append(each.fieldKey);
    }
    EXPECT_EQ(second, (QStringList{"b", "a"}));
}

TEST(TavixFormSchema, LenientReadersOfFieldValues) {
    // update replaces members of a valid field, so each check differs from a readable field only
    // in the member it names.
    const auto read = [](Json extra) {
        Json json = field("a");
        json.update(extra);
        return TavixFormField::fromJson(json);
    };
    // The text "true" counts in any letter case and so does the number 2, but "yes" is not read as
    // true.
    EXPECT_TRUE(read({{"required", "TrUe"}}).required);
    EXPECT_TRUE(read({{"required", 2}}).required);
    EXPECT_FALSE(read({{"required", "yes"}}).required);
    EXPECT_EQ(read({{"constraints", {{"maxLength", "20"}}}}).constraints.maxLength, 20);
    // A real length is cut off, not rounded: 12.9 gives 12.
    EXPECT_EQ(read({{"constraints", {{"maxLength", 12.9}}}}).constraints.maxLength, 12);
    // This number does not fit into 64 bits. The result is no limit at all, not a clamped or
    // wrapped one.
    EXPECT_EQ(read({{"constraints", {{"maxLength", "99999999999999999999"}}}}).constraints.maxLength, std::nullopt);
    EXPECT_EQ(read({{"constraints", {{"min", "1.5"}}}}).constraints.min->toDouble(), 1.5);
    // A bound that cannot be read as a number is dropped, and the field is still returned.
    EXPECT_FALSE(read({{"constraints", {{"min", "abc"}}}}).constraints.min);
    EXPECT_EQ(read({{"sortOrder", "7"}}).sortOrder, 7);
    // Only a truly empty description counts as absent. Two spaces are kept, so nothing is trimmed
    // here.
    EXPECT_EQ(read({{"description", ""}}).description, std::nullopt);
    EXPECT_EQ(read({{"description", "  "}}).description, QStringLiteral("  "));
    // A number as label becomes its JSON text, so the integer 3 and the real 3.0 read differently.
    EXPECT_EQ(read({{"label", 3}}).label, QStringLiteral("3"));
    EXPECT_EQ(read({{"label", 3.0}}).label, QStringLiteral("3.0"));
    // A null QString equals an empty one in Qt, so this holds for either.
    EXPECT_EQ(read({{"label", nullptr}}).label, QString());
    // Options that are not a list read as no options.
    EXPECT_TRUE(read({{"constraints", {{"options", "x"}}}}).constraints.options.isEmpty());
}

TEST(TavixFormSchema, TiesOfSortOrderCompareUtf16Units) {
    // U+FF21 sorts after a surrogate pair by UTF-16 units, before it by code points.
    const QString astral = QString::fromUcs4(U"\U00010000");
    // The pair for U+10000 starts with the unit D800, which is below FF21, although the code point
    // 10000 is above it.
    const QString fullWidth = QString(QChar(0xFF21));
    // The fields are given in the opposite order of the expected one, so leaving them unsorted
    // would fail as well.
    const TavixFormSchema schema = TavixFormSchema::fromJson(
        Json{{"fields", Json::array({field(fullWidth.toStdString().c_str()), field(astral.toStdString().c_str())})}});
    EXPECT_EQ(keysOf(schema), (QStringList{astral, fullWidth}));
}

}  // namespace
}  // namespace verdane
