// The walk over JSON text that the quick readers share: never looser than the
// full reader, and a value it builds is the full reader's value.
#include "core/json/json_text_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace verdane::json_text {
namespace {

bool parserAccepts(const std::string& text) { return json::parse(std::string_view(text)).has_value(); }

// Whether the walk reads `text` as one whole value.
bool walks(const std::string& text) {
    const Byte* const end = bytesOf(text) + text.size();
    return !text.empty() && valueEnd(bytesOf(text), end) == end;
}

TEST(JsonTextReader, WalksWhatTheFullReaderAcceptsAndStopsWhereItMightNot) {
    const struct {
        std::string text;
        bool walked;
        bool parsed;
    } cases[] = {
        // Escapes: four hex digits after \u, a surrogate only as an escaped pair.
        {R"("\u00e9\u00E9")", true, true},
        {R"("\ud83d\ude00")", true, true},
        {R"("\"\\\/\b\f\n\r\t")", true, true},
        {R"("\ud83d")", false, false},
        {R"("\ud83dx")", false, false},
        {R"("\ud83d\u0041")", false, false},
        {R"("\ud83d\ud83d")", false, false},
        {R"("\ude00")", false, false},
        {R"("\ude00\ud83d")", false, false},
        {R"("\u00g9")", false, false},
        {R"("\u00e")", false, false},
        {R"("\x")", false, false},
        {"\"\xED\xA0\x80\"", false, false},
        {"\"tab\there\"", false, false},
        {"\"\xE4\xB8\"", false, false},
        {"\"中文 😀\"", true, true},
        // Numbers: the grammar, and nothing that might overflow a double.
        {"-0", true, true},
        {"123456789012345678901234567890", true, true},
        {"-1.5e-300", true, true},
        {"9e307", true, true},
        {"1e400", false, false},
        {"1e308", false, true},
        {std::string(400, '9'), false, false},
        {"01", false, false},
        {"1.", false, false},
        {".5", false, false},
        {"1e", false, false},
        {"+1", false, false},
        // Structure.
        {R"({"a":[1,{"b":[]},{}],"a":null,"c":{"d":[true,false]}})", true, true},
        {"[[[[[[]]]]]]", true, true},
        {" [ 1 , 2 ] ", false, true},
        {"[1,]", false, false},
        {R"({"a":1,})", false, false},
        {R"({"a"})", false, false},
        {R"({1:2})", false, false},
        {"[1 2]", false, false},
        {"[tru]", false, false},
        {"[", false, false},
        {"]", false, false},
        {"\xEF\xBB\xBF[]", false, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(walks(c.text), c.walked) << c.text;
        EXPECT_EQ(parserAccepts(c.text), c.parsed) << c.text;
    }
}

TEST(JsonTextReader, BuildsTheFullReadersValue) {
    for (const std::string text :
         {R"("plain")", R"("")", R"("\u00e9\n")", "0", "-0", "42", "-42", "999999999999999999", "18446744073709551615",
          "-9223372036854775808", "123456789012345678901234567890", "2.5", "1e3", "true", "false", "null", "[]",
          R"([1,"a",[null,-3],{"k":2,"k":3}])", R"({"b":1,"a":{"c":[]}})"}) {
        const Byte* const end = bytesOf(text) + text.size();
        ASSERT_EQ(valueEnd(bytesOf(text), end), end) << text;
        const std::optional<Json> built = valueOf(bytesOf(text), end);
        const Json parsed = Json::parse(text);
        ASSERT_TRUE(built) << text;
        EXPECT_EQ(built->type(), parsed.type()) << text;
        EXPECT_EQ(built->dump(), parsed.dump()) << text;
    }
}

TEST(JsonTextReader, ListsMembersInOrderWithTheirValues) {
    const std::string text = R"({ "a" : 1 , "k\"ey":[2, {"x":3}], "a":"s" })";
    const Byte* const end = bytesOf(text) + text.size();
    std::vector<std::string> seen;
    const auto note = [&](std::string_view key, const Byte* value) {
        const Byte* past = valueEnd(value, end);
        seen.push_back(std::string(key) + "=" + std::string(reinterpret_cast<const char*>(value), past - value));
        return past;
    };
    EXPECT_EQ(objectMembers(bytesOf(text), end, note), end);
    EXPECT_EQ(seen, (std::vector<std::string>{"a=1", R"(k\"ey=[2, {"x":3}])", R"(a="s")"}));
    // A member that stops the walk, and a malformed object, end it without an end.
    EXPECT_EQ(objectMembers(bytesOf(text), end, [](auto, auto) -> const Byte* { return nullptr; }), nullptr);
    const std::string broken = R"({"a":1 "b":2})";
    const Byte* const brokenEnd = bytesOf(broken) + broken.size();
    EXPECT_EQ(objectMembers(bytesOf(broken), brokenEnd, [&](auto, const Byte* value) { return valueEnd(value, brokenEnd); }),
              nullptr);

    // The fields of a record: the last of a repeated key, null for a missing one, the rest skipped.
    const std::string_view keys[] = {"a", "missing", "list"};
    ObjectFields fields(keys);
    const std::string record = R"({"a":1,"skipped":{"a":2},"list":[1,"x",null],"a":"last"} tail)";
    EXPECT_EQ(fields.read(bytesOf(record), bytesOf(record) + record.size()), bytesOf(record) + record.find(" tail"));
    EXPECT_EQ(fields.value("a"), Json("last"));
    EXPECT_TRUE(fields.value("missing").is_null());
    EXPECT_FALSE(fields.contains("missing"));
    EXPECT_TRUE(fields.contains("list"));
    EXPECT_EQ(fields.value("list"), Json::parse(R"([1,"x",null])"));
}

}  // namespace
}  // namespace verdane::json_text
