/*
 * Checks the decoding of a configuration file: which members are kept, which texts are refused,
 * and how nesting is measured. Every refused text has to end in the same format error with the
 * same message, whatever is wrong with it.
 */
#include "core/error/data_format_exception.h"
#include "features/practice/domain/practice_configuration_file.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace verdane {
namespace practice_configuration_file_test {
namespace {

// Gives depth arrays inside one another, the innermost being empty.
QByteArray nested(int depth) { return QByteArray(depth, '[') + QByteArray(depth, ']'); }

TEST(PracticeConfigurationFileTest, OnlyAnObjectWithinTheNestingLimitIsSent) {
    // "defaultPlan" is not carried over into the decoded value.
    const Json decoded = decodeConfigurationFile(R"({"name":"N","items":[{"name":"a"}],"defaultPlan":{"name":"x"}})");
    EXPECT_EQ(decoded, (Json{{"name", "N"}, {"items", {{{"name", "a"}}}}}));

    // The object adds a level of its own, so nested(64) makes 65 levels, one too many.
    const QByteArray refused[] = {
        "[1, 2]",
        "\"text\"",
        "{\"name\": ",
        "{\"deep\": " + nested(64) + "}",
        "{\"deep\": " + nested(100000) + "}",
    };
    for (const QByteArray& text : refused) {
        try {
            decodeConfigurationFile(text);
            // The text is cut to 40 bytes because one of them holds 200,000 brackets.
            ADD_FAILURE() << text.left(40).toStdString();
        } catch (const DataFormatException& failure) {
            EXPECT_EQ(failure.message(), QStringLiteral("PRACTICE_CONFIGURATION_INVALID_JSON"));
        }
    }
    // 64 levels in all (the object and 63 arrays) pass; brackets inside texts do not count.
    EXPECT_NO_THROW(decodeConfigurationFile("{\"deep\": " + nested(63) + "}"));
    EXPECT_NO_THROW(decodeConfigurationFile("{\"name\": \"" + QByteArray(100, '[') + "\\\"\"}"));
    // Non-ASCII text, an escape before it and brackets inside it are text too.
    EXPECT_EQ(decodeConfigurationFile("{\"name\": \"晨[\\\"练{\", \"items\": [\"\\\\\", \"习]\"]}"),
              (Json{{"name", "晨[\"练{"}, {"items", Json::array({"\\", "习]"})}}));
    // The object and two arrays make 3; the number inside adds no level.
    EXPECT_EQ(jsonNestingDepth(Json::parse("{\"a\":[[1]]}")), 3);
}

}  // namespace
}  // namespace practice_configuration_file_test
}  // namespace verdane
