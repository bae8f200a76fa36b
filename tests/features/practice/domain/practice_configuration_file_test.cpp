#include "core/error/data_format_exception.h"
#include "features/practice/domain/practice_configuration_file.h"
#include "tests/support/qt_printers.h"

#include <gtest/gtest.h>

namespace verdane {
namespace practice_configuration_file_test {
namespace {

QString nested(int depth) { return QString(depth, QLatin1Char('[')) + QString(depth, QLatin1Char(']')); }

TEST(PracticeConfigurationFileTest, OnlyAnObjectWithinTheNestingLimitIsSent) {
    const Json decoded = decodeConfigurationFile(
        QStringLiteral(R"({"name":"N","items":[{"name":"a"}],"defaultPlan":{"name":"x"}})"));
    EXPECT_EQ(decoded, (Json{{"name", "N"}, {"items", {{{"name", "a"}}}}}));

    const QString refused[] = {
        QStringLiteral("[1, 2]"),
        QStringLiteral("\"text\""),
        QStringLiteral("{\"name\": "),
        QStringLiteral("{\"deep\": ") + nested(64) + QStringLiteral("}"),
        QStringLiteral("{\"deep\": ") + nested(100000) + QStringLiteral("}"),
    };
    for (const QString& text : refused) {
        try {
            decodeConfigurationFile(text);
            ADD_FAILURE() << text.left(40).toStdString();
        } catch (const DataFormatException& failure) {
            EXPECT_EQ(failure.message(), QStringLiteral("PRACTICE_CONFIGURATION_INVALID_JSON"));
        }
    }
    // 64 levels in all (the object and 63 arrays) pass; brackets inside texts do not count.
    EXPECT_NO_THROW(decodeConfigurationFile(QStringLiteral("{\"deep\": ") + nested(63) + QStringLiteral("}")));
    EXPECT_NO_THROW(decodeConfigurationFile(QStringLiteral("{\"name\": \"") + QString(100, QLatin1Char('[')) +
                                            QStringLiteral("\\\"\"}")));
    EXPECT_EQ(jsonNestingDepth(Json::parse("{\"a\":[[1]]}")), 3);
}

}  // namespace
}  // namespace practice_configuration_file_test
}  // namespace verdane
