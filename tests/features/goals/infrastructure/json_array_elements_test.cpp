/*
 * Feeds a table of texts to jsonArrayElements and compares the pieces it returns, as raw text,
 * with the expected ones. A row either lists its elements or is marked as failing, and a failing
 * row must raise FormatException. The rows cover nesting, separators inside strings, spaces around
 * elements, and texts that are not one closed array.
 */
#include "core/error/platform_errors.h"
#include "features/goals/infrastructure/json_array_elements.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace verdane {
namespace {

struct ArrayElementsCase {
    const char* name;
    const char* text;
    std::vector<std::string> elements;  // ignored when the split must fail
    bool fails = false;
};

class JsonArrayElementsTest : public ::testing::TestWithParam<ArrayElementsCase> {};

TEST_P(JsonArrayElementsTest, SplitsAtTheTopLevelCommasOnly) {
    const ArrayElementsCase& c = GetParam();
    if (c.fails) {
        // Nothing is compared after this, so a failing row leaves its elements empty.
        EXPECT_THROW(jsonArrayElements(c.text), FormatException);
        return;
    }
    std::vector<std::string> found;
    for (std::string_view element : jsonArrayElements(c.text)) {
        // Copies each view into a string so that the result has the same type as the expected
        // list.
        found.emplace_back(element);
    }
    EXPECT_EQ(found, c.elements);
}

// Spaces around an element are cut, so "[1, true ,null]" gives "1", "true" and "null". Blank
// brackets give no element, but "[1,]" gives "1" and an empty one, so a caller must expect empty
// pieces.
INSTANTIATE_TEST_SUITE_P(Texts, JsonArrayElementsTest,
                         ::testing::Values(ArrayElementsCase{"empty", " [ ] ", {}},
                                           ArrayElementsCase{"nested",
                                                             R"([{"a":[1,2],"b":{"c":3}}, {"d":4}])",
                                                             {R"({"a":[1,2],"b":{"c":3}})", R"({"d":4})"}},
                                           ArrayElementsCase{"commasAndBracketsInStrings",
                                                             R"([{"t":"a, ]} [{"},{"t":"\"x\\"}])",
                                                             {R"({"t":"a, ]} [{"})", R"({"t":"\"x\\"})"}},
                                           ArrayElementsCase{"trailingCommaLeavesAnEmptyElement", "[1,]", {"1", ""}},
                                           ArrayElementsCase{"scalars", "[1, true ,null]", {"1", "true", "null"}},
                                           ArrayElementsCase{"anObject", R"({"a":1})", {}, true},
                                           ArrayElementsCase{"unclosedString", R"(["abc])", {}, true},
                                           ArrayElementsCase{"unbalancedBrace", R"([{"a":1])", {}, true},
                                           ArrayElementsCase{"extraClose", R"([1]],[2])", {}, true},
                                           ArrayElementsCase{"textAfterTheArray", "[1] x", {}, true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace verdane
