/*
 * Checks the readers that take JSON values loosely: an integer may arrive as a number or as
 * numeric text, a string as text or as a number. Input they cannot read raises one of two errors,
 * FormatException for text that is no integer and ArgumentError for a value of the wrong kind. A
 * table drives the integer reader, and the list readers are shown to apply the same conversions
 * element by element.
 */
#include "core/error/platform_errors.h"
#include "core/json/lenient_json.h"

#include <gtest/gtest.h>

#include <variant>

namespace verdane::json {
namespace {

struct IntCase {
    const char* name;
    Json input;
    std::variant<qint64, const char*> expected;  // value, or the error's text form
};

class SafeIntFromJsonTest : public ::testing::TestWithParam<IntCase> {};

TEST_P(SafeIntFromJsonTest, ReadsOrRefuses) {
    const IntCase& c = GetParam();
    // The alternative held by the variant chooses the branch: a number means the call must return
    // it, a text means the call must throw.
    if (std::holds_alternative<qint64>(c.expected)) {
        EXPECT_EQ(safeIntFromJson(c.input), std::get<qint64>(c.expected));
        return;
    }
    try {
        safeIntFromJson(c.input);
        // Reached only when nothing was thrown; without it a reader that wrongly accepts the input
        // would pass unnoticed.
        ADD_FAILURE() << "no error for " << c.input.dump();
    } catch (const TextFormError& error) {
        // Both error sorts arrive through this one handler, so the text form, which starts with
        // the sort, is what tells them apart.
        EXPECT_EQ(error.toString().toStdString(), std::get<const char*>(c.expected));
    }
}

// Reals are cut toward zero, so -4.9 gives -4 and not -5, but the text "4.5" is refused. Hex text
// counts: 0x1F is 16 + 15 = 31. The large id is 2^53 + 1, which a detour through double would
// round to 9007199254740992. 1e300 lies far outside qint64 and is refused as a wrong type.
INSTANTIATE_TEST_SUITE_P(
    Kinds, SafeIntFromJsonTest,
    ::testing::Values(IntCase{"integer", Json(42), qint64(42)}, IntCase{"negativeReal", Json(-4.9), qint64(-4)},
                      IntCase{"real", Json(4.9), qint64(4)}, IntCase{"text", Json("3"), qint64(3)},
                      IntCase{"paddedSigned", Json(" -12 "), qint64(-12)}, IntCase{"hex", Json("0x1F"), qint64(31)},
                      IntCase{"largeId", Json(9007199254740993LL), qint64(9007199254740993LL)},
                      IntCase{"wordText", Json("abc"), "FormatException: abc"},
                      IntCase{"realText", Json("4.5"), "FormatException: 4.5"},
                      IntCase{"doubleSign", Json("--3"), "FormatException: --3"},
                      IntCase{"null", Json(nullptr), "Invalid argument(s): Invalid int type: Null, value: null"},
                      IntCase{"bool", Json(true), "Invalid argument(s): Invalid int type: bool, value: true"},
                      IntCase{"infinityLike", Json(1e300),
                              "Invalid argument(s): Invalid int type: double, value: 1e+300"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SafeStringFromJsonTest, TextsAndNumbersReadOtherKindsFail) {
    EXPECT_EQ(safeStringFromJson(Json("a1")), QStringLiteral("a1"));
    EXPECT_EQ(safeStringFromJson(Json(42)), QStringLiteral("42"));
    EXPECT_EQ(safeStringFromJson(Json(4.0)), QStringLiteral("4.0"));
    EXPECT_EQ(safeStringFromJson(Json(4.5)), QStringLiteral("4.5"));
    EXPECT_THROW(safeStringFromJson(Json(nullptr)), ArgumentError);
    EXPECT_THROW(safeStringFromJson(Json::object()), ArgumentError);
}

// One bad element fails the whole list; no partial list is returned.
TEST(SafeListFromJsonTest, ConvertsEachElementAndFailsOnTheFirstBadOne) {
    EXPECT_EQ(safeIntListFromJson(Json::parse(R"(["3",4.9,5])")), (QList<qint64>{3, 4, 5}));
    EXPECT_EQ(safeStringListFromJson(Json::parse(R"(["a",7])")), (QStringList{"a", "7"}));
    EXPECT_THROW(safeIntListFromJson(Json::parse(R"([1,"x"])")), FormatException);
    try {
        safeIntListFromJson(Json("1,2"));
        ADD_FAILURE();
    } catch (const ArgumentError& error) {
        // The offending value is quoted as JSON, hence the inner quotation marks: a text that
        // looks like a list is not split at its comma.
        EXPECT_EQ(error.message(), QStringLiteral("Invalid List<int> type: String, value: \"1,2\""));
    }
    EXPECT_THROW(safeStringListFromJson(Json(nullptr)), ArgumentError);
}

}  // namespace
}  // namespace verdane::json
