// Reading course AI consents and their quotes: what is refused, with which
// message, and what the derived getters say.
#include "features/course_services/domain/course_ai_consent.h"

#include "core/error/data_format_exception.h"
#include "core/error/platform_errors.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace verdane::test {
namespace {

// Builds a valid consent and a valid quote, damages one part per case and compares the resulting
// message with the expected one. Both tables go through readFailure, which turns an exception into
// text, so an empty expectation means the value must be accepted. Later checks read the getters of
// values that parsed. Unknown fields such as extra must not disturb the read.
Json consentJson() {
    return Json{{"consentId", "c-1"}, {"taskType", "ASSIGNMENT"}, {"targetId", "s-1"}, {"status", "AWAITING_CONFIRMATION"},
                {"title", "Essay review"}, {"version", 3}, {"requiredVipLevel", 0}, {"extra", true}};
}

// The parts agree with each other: the quote and its consent both have version 3, and the minimum
// charge 2 lies below the maximum 12.5. Changing one of these numbers alone can turn the case that
// should pass into an inconsistent quote.
Json quoteJson() {
    return Json{{"quoteId", "q-1"},
                {"expiresAt", 1000},
                {"version", 3},
                {"price", {{"minimumCharge", 2}, {"maximumCharge", 12.5}, {"availableBalance", 20}, {"sufficientBalance", true}}},
                {"consent", consentJson()}};
}

// Returns an empty string when nothing is thrown. The "object: " prefix marks a
// DataFormatException, so a case can tell a value that is not an object from one with a bad field.
// Other exception types are not caught and fail the test.
template <typename Read>
QString readFailure(Read read) {
    try {
        read();
    } catch (const DataFormatException& error) {
        return QStringLiteral("object: ") + error.message();
    } catch (const FormatException& error) {
        return error.message();
    }
    return {};
}

TEST(CourseAiConsentTest, ConsentChecks) {
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        QString failure;
    };
    // Text fields must be present, non-empty strings, and the two numbers must be integers, so 3.5
    // and "1" are both refused. Texts are checked before numbers: a numeric status together with a
    // null version gives the message for texts.
    const Case cases[] = {
        {"whole", [](Json&) {}, {}},
        {"no id", [](Json& j) { j.erase("consentId"); }, QStringLiteral("课程服务信息格式无效")},
        {"empty task", [](Json& j) { j["taskType"] = ""; }, QStringLiteral("课程服务信息格式无效")},
        {"numeric target", [](Json& j) { j["targetId"] = 5; }, QStringLiteral("课程服务信息格式无效")},
        {"no title", [](Json& j) { j.erase("title"); }, QStringLiteral("课程服务信息格式无效")},
        {"real version", [](Json& j) { j["version"] = 3.5; }, QStringLiteral("课程服务版本无效")},
        {"text level", [](Json& j) { j["requiredVipLevel"] = "1"; }, QStringLiteral("课程服务版本无效")},
        {"bad text wins over bad version", [](Json& j) { j["status"] = 1; j["version"] = nullptr; },
         QStringLiteral("课程服务信息格式无效")},
    };
    for (const Case& c : cases) {
        // Each case changes a fresh copy, so damage from one case cannot leak into the next.
        Json value = consentJson();
        c.change(value);
        EXPECT_EQ(readFailure([&] { CourseAiConsent::fromJson(value); }), c.failure) << c.name;
    }
    EXPECT_EQ(readFailure([] { CourseAiConsent::fromJson(Json::array()); }), QStringLiteral("object: 缺少对象数据"));
}

TEST(CourseAiConsentTest, StatusesAndTasks) {
    struct Case {
        const char* taskType;
        const char* status;
        const char* label;
        bool running;
        bool awaiting;
    };
    // Awaiting depends on the task type as well as the status: REVIEW_V2 has the same status as
    // the first two rows but does not count as awaiting. A status outside the known set, like
    // PAUSED, is labelled UNKNOWN and is neither running nor awaiting.
    const Case cases[] = {
        {"ASSIGNMENT", "AWAITING_CONFIRMATION", "AWAITING_CONFIRMATION", false, true},
        {"PERIOD_SUMMARY", "AWAITING_CONFIRMATION", "AWAITING_CONFIRMATION", false, true},
        {"REVIEW_V2", "AWAITING_CONFIRMATION", "AWAITING_CONFIRMATION", false, false},
        {"ASSIGNMENT", "PENDING", "PENDING", true, false},
        {"ASSIGNMENT", "RUNNING", "RUNNING", true, false},
        {"ASSIGNMENT", "CANCELED", "CANCELED", false, false},
        {"ASSIGNMENT", "PAUSED", "UNKNOWN", false, false},
    };
    for (const Case& c : cases) {
        Json value = consentJson();
        value["taskType"] = c.taskType;
        value["status"] = c.status;
        const CourseAiConsent consent = CourseAiConsent::fromJson(value);
        EXPECT_EQ(consent.statusLabel(), QLatin1String(c.label)) << c.status;
        EXPECT_EQ(consent.running(), c.running) << c.status;
        EXPECT_EQ(consent.awaiting(), c.awaiting) << c.taskType << " " << c.status;
    }
    Json named = consentJson();
    // The agent name is optional: a consent without it still parses and gives nullopt.
    EXPECT_EQ(CourseAiConsent::fromJson(named).agentName(), std::nullopt);
    named["agentName"] = "Mentor";
    EXPECT_EQ(CourseAiConsent::fromJson(named).agentName(), QStringLiteral("Mentor"));
}

TEST(CourseAiConsentTest, QuoteChecks) {
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
        QString failure;
    };
    // JSON text cannot express infinity, so the value is put straight into the tree to reach the
    // check for finite numbers.
    const double infinity = std::numeric_limits<double>::infinity();
    // The messages separate three kinds of failure: unusable quote fields, unusable amounts, and
    // parts that contradict each other. Equal charges of 12.5 pass, but a minimum of 13 above the
    // maximum of 12.5 does not. Consent version 4 against quote version 3 is a contradiction too,
    // while an unreadable consent reports the consent's own message.
    const Case cases[] = {
        {"whole, real charges accepted", [](Json&) {}, {}},
        {"equal charges", [](Json& j) { j["price"]["minimumCharge"] = 12.5; }, {}},
        {"empty quote id", [](Json& j) { j["quoteId"] = ""; }, QStringLiteral("费用报价无效，不能确认")},
        {"real expiry", [](Json& j) { j["expiresAt"] = 1000.5; }, QStringLiteral("费用报价无效，不能确认")},
        {"no version", [](Json& j) { j.erase("version"); }, QStringLiteral("费用报价无效，不能确认")},
        {"price not an object", [](Json& j) { j["price"] = 3; }, QStringLiteral("object: 缺少对象数据")},
        {"negative charge", [](Json& j) { j["price"]["minimumCharge"] = -1; }, QStringLiteral("费用数值无效，不能确认")},
        {"infinite balance", [infinity](Json& j) { j["price"]["availableBalance"] = infinity; },
         QStringLiteral("费用数值无效，不能确认")},
        {"charge as text", [](Json& j) { j["price"]["maximumCharge"] = "12"; }, QStringLiteral("费用数值无效，不能确认")},
        {"minimum above maximum", [](Json& j) { j["price"]["minimumCharge"] = 13; },
         QStringLiteral("费用报价不一致，不能确认")},
        {"verdict missing", [](Json& j) { j["price"].erase("sufficientBalance"); },
         QStringLiteral("费用报价不一致，不能确认")},
        {"consent of another version", [](Json& j) { j["consent"]["version"] = 4; },
         QStringLiteral("费用报价不一致，不能确认")},
        {"consent unreadable", [](Json& j) { j["consent"].erase("title"); }, QStringLiteral("课程服务信息格式无效")},
    };
    for (const Case& c : cases) {
        Json value = quoteJson();
        c.change(value);
        EXPECT_EQ(readFailure([&] { CourseAiQuote::fromJson(value); }), c.failure) << c.name;
    }
    const CourseAiQuote quote = CourseAiQuote::fromJson(quoteJson());
    EXPECT_EQ(quote.maximumCharge(), 12.5);
    EXPECT_TRUE(quote.sufficient());
    // The quote expires at 1000, so it holds at 999 and is over at exactly 1000.
    EXPECT_FALSE(quote.expired(999));
    EXPECT_TRUE(quote.expired(1000)) << "the expiry millisecond itself is past";
}

TEST(CourseAiConsentTest, TerminalCodes) {
    EXPECT_TRUE(courseAiTerminalCode(QStringLiteral("COURSE_AI_PRICE_CHANGED")));
    EXPECT_TRUE(courseAiTerminalCode(QStringLiteral("AI_VIP_LEVEL_REQUIRED")));
    EXPECT_TRUE(courseAiTerminalCode(QStringLiteral("COURSE_MODEL_UNAVAILABLE")));
    // Codes are matched whole and by case: neither a shortened code nor a lower-case one counts as
    // terminal.
    EXPECT_FALSE(courseAiTerminalCode(QStringLiteral("COURSE_AI_PRICE")));
    EXPECT_FALSE(courseAiTerminalCode(QStringLiteral("course_ai_price_changed")));
}

}  // namespace
}  // namespace verdane::test
