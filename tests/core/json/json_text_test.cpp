// The text form of JSON values that views, issue texts and validation read.
#include "core/json/json_text.h"

#include <gtest/gtest.h>

#include <limits>

namespace verdane::json {
namespace {

// The kind of number survives: integer 3 has no fraction while real 3.0 keeps one, and
// 18446744073709551615, the largest unsigned 64-bit value, must not turn negative. A text stands
// without quotes by itself, yet an object is shown as compact JSON.
TEST(JsonText, EachKindAsViewsShowIt) {
    EXPECT_EQ(textForm(Json(3)), QStringLiteral("3"));
    EXPECT_EQ(textForm(Json(3.0)), QStringLiteral("3.0"));
    EXPECT_EQ(textForm(Json(0.1 + 0.2)), QStringLiteral("0.30000000000000004")) << "shortest round-trip digits";
    EXPECT_EQ(textForm(Json(-0.5)), QStringLiteral("-0.5"));
    EXPECT_EQ(textForm(Json(18446744073709551615ull)), QStringLiteral("18446744073709551615"));
    EXPECT_EQ(textForm(Json("text")), QStringLiteral("text"));
    EXPECT_EQ(textForm(Json(true)), QStringLiteral("true"));
    EXPECT_EQ(textForm(Json()), QStringLiteral("null"));
    EXPECT_EQ(textForm(Json{{"a", 1}}), QStringLiteral(R"({"a":1})"));
    // JSON has no notation for infinity or NaN, so these go straight to realText rather than
    // through a Json value.
    EXPECT_EQ(realText(std::numeric_limits<double>::infinity()), QStringLiteral("Infinity"));
    EXPECT_EQ(realText(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("NaN"));
}

}  // namespace
}  // namespace verdane::json
