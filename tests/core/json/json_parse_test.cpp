// The parser of every document from outside: nesting up to its bound parses,
// one level more is refused before any value is made.
#include "core/json/json.h"

#include <gtest/gtest.h>

#include <string>

namespace verdane::json {
namespace {

// Puts depth openers before inner and as many closers after it: depth 2 with brackets gives [[]],
// and with the object opener and inner 1 gives {"a":{"a":1}}. Objects need that inner value, since
// {"a":} is malformed at any depth and would be refused for a reason other than nesting.
std::string nested(int depth, const std::string& open, const std::string& close, const std::string& inner = "") {
    std::string text;
    for (int i = 0; i < depth; ++i) {
        text += open;
    }
    text += inner;
    for (int i = 0; i < depth; ++i) {
        text += close;
    }
    return text;
}

// "[[[1]],[[1]],…]": deep only three levels however long.
std::string siblings(int count) {
    // Opens the outer array and already holds the first element, so the loop adds count - 1 more:
    // siblings(2) gives [[[1]],[[1]]].
    std::string text = "[[[1]]";
    for (int i = 1; i < count; ++i) {
        text += ",[[1]]";
    }
    return text + "]";
}

struct DepthCase {
    const char* name;
    std::string text;
    bool parses;
};

// GoogleTest finds this by argument-dependent lookup and prints the short name instead of a
// parameter whose text can hold 200,000 brackets.
void PrintTo(const DepthCase& c, std::ostream* out) { *out << c.name; }

class JsonParseDepthTest : public ::testing::TestWithParam<DepthCase> {};

TEST_P(JsonParseDepthTest, RefusesOnlyWhatIsNestedPastTheBound) {
    EXPECT_EQ(parse(GetParam().text).has_value(), GetParam().parses);
}

// The string case nests one level only: its brackets are characters, and the escaped quote near
// the end does not close the string. The lambda makes the names part of the test names, so they
// must be unique and use only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Nesting, JsonParseDepthTest,
    ::testing::Values(DepthCase{"ArraysAtTheBound", nested(kMaxJsonDepth, "[", "]"), true},
                      DepthCase{"ArraysOnePast", nested(kMaxJsonDepth + 1, "[", "]"), false},
                      DepthCase{"ObjectsOnePast", nested(kMaxJsonDepth + 1, R"({"a":)", "}", "1"), false},
                      DepthCase{"AHundredThousandDeep", nested(100'000, "[", "]"), false},
                      DepthCase{"BracketsInsideAString", R"({"a":")" + std::string(100'000, '[') + R"(\"["})", true},
                      DepthCase{"ManyShallowSiblings", siblings(10'000), true}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace verdane::json
