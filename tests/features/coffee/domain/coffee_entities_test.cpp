// The coffee values over the stored and answered documents: what a quote and
// a request read from a full, a bare and a mistyped document, that each writes
// back exactly what it was given, and that anything but an object is refused.
#include "features/coffee/domain/coffee_entities.h"
#include "tests/support/l10n_test_support.h"

#include "core/error/data_format_exception.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <functional>

namespace verdane::test {
namespace {

// Tables of JSON records go through CoffeeQuote and CoffeeRequest, and each row lists what the
// readers must return. The written-back document is compared as dumped text, which also pins
// member order and number form, so unknown and mistyped members have to survive untouched.
// Expected times are formatted here in the machine's own zone, so the rows hold wherever the tests
// run.
QString localMinute(qint64 ms) {
    return QDateTime::fromMSecsSinceEpoch(ms).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// A quote is payable only with a usable charge and a sufficientBalance that is the boolean true.
// The strings "2" and "true" are not converted, and a charge of -1 makes the quote unpayable even
// though the balance is said to suffice.
TEST(CoffeeEntitiesTest, AQuoteReadsItsChargeAndWhetherItCanBePaid) {
    struct Case {
        const char* name;
        Json record;
        // Empty when the record holds no usable number, which is different from a charge of 0.
        std::optional<double> charge;
        bool payable;
    };
    const std::vector<Case> cases{
        {"full", Json{{"maximumCharge", 2.5}, {"minimumCharge", 1}, {"sufficientBalance", true}, {"extra", "kept"}},
         2.5, true},
        {"minimal", Json::object(), std::nullopt, false},
        {"short of balance", Json{{"maximumCharge", 2}, {"sufficientBalance", false}}, 2.0, false},
        {"mistyped", Json{{"maximumCharge", "2"}, {"sufficientBalance", "true"}}, std::nullopt, false},
        {"negative charge", Json{{"maximumCharge", -1}, {"sufficientBalance", true}}, std::nullopt, false},
    };
    for (const Case& c : cases) {
        const CoffeeQuote quote = CoffeeQuote::fromJson(c.record);
        EXPECT_EQ(quote.charge(), c.charge) << c.name;
        EXPECT_EQ(quote.payable(), c.payable) << c.name;
        EXPECT_EQ(json::dump(quote.toJson()), json::dump(c.record)) << c.name << ": written back unchanged";
    }
}

// The rows fix the fallbacks. Output is result.output when that is a string, else partialText:
// "done" wins over "part", while the number 3 gives way to "so far". The date is the analysis
// cutoff when it can be read, else the creation time, else empty.
TEST(CoffeeEntitiesTest, ARequestReadsWhatItsPagesShow) {
    constexpr qint64 created = 1709222400000;
    // One hour after created, so the full row shows which of the two times each text was taken
    // from.
    constexpr qint64 cutoff = 1709226000000;
    struct Case {
        const char* name;
        Json record;
        QString requestId;
        bool daily;
        // No list at all means Daily. An empty list is still a selection, so the mistyped row is
        // not Daily although it names no action.
        std::optional<QStringList> actionIds;
        QString status;
        QString output;
        // Takes the boolean true only; the string "yes" reads as false.
        bool legacy;
        QString createdAtText;
        QString dateText;
        // The number 2.0 reads as 2, while the string "2" gives no count.
        std::optional<qint64> actionCount;
        // An empty status, as in the minimal row, counts as still in progress.
        QString suffix;
    };
    const std::vector<Case> cases{
        {"full",
         Json{{"requestId", "r1"}, {"createdAt", created}, {"businessDay", 0}, {"status", "SUCCEEDED"},
              {"body", {{"requestId", "r1"}, {"actionIds", Json::array({"a1", "a2"})}}}, {"partialText", "part"},
              {"result", {{"output", "done"}, {"analysisInputCutoffAt", cutoff}, {"analysisActionCount", 2.0}}},
              {"unknown", {1, 2}}},
         QStringLiteral("r1"), false, QStringList{"a1", "a2"}, QStringLiteral("SUCCEEDED"), QStringLiteral("done"),
         false, localMinute(created), localMinute(cutoff), 2, QString()},
        {"minimal", Json::object(), QString(), true, std::nullopt, QString(), QString(), false, QString(), QString(),
         std::nullopt, QStringLiteral(" · 生成中")},
        {"older summary",
         Json{{"requestId", "user_u1::daily_20240301"}, {"createdAt", created}, {"status", "SUCCEEDED"},
              {"legacyLocal", true}, {"body", Json::object()}, {"result", {{"output", "march"}}}},
         QStringLiteral("user_u1::daily_20240301"), true, std::nullopt, QStringLiteral("SUCCEEDED"),
         QStringLiteral("march"), true, localMinute(created), localMinute(created), std::nullopt, QString()},
        {"mistyped",
         Json{{"requestId", 7}, {"createdAt", "soon"}, {"status", "FAILED"}, {"legacyLocal", "yes"},
              {"body", {{"actionIds", Json::array()}}}, {"partialText", "so far"},
              {"result", {{"output", 3}, {"analysisInputCutoffAt", "x"}, {"analysisActionCount", "2"}}}},
         QString(), false, QStringList{}, QStringLiteral("FAILED"), QStringLiteral("so far"), false, QString(), QString(),
         std::nullopt, QStringLiteral(" · 未完成")},
    };
    for (const Case& c : cases) {
        const CoffeeRequest request = CoffeeRequest::fromJson(c.record);
        EXPECT_EQ(request.requestId(), c.requestId) << c.name;
        EXPECT_EQ(request.isDaily(), c.daily) << c.name;
        EXPECT_EQ(request.actionIds(), c.actionIds) << c.name;
        EXPECT_EQ(request.status(), c.status) << c.name;
        EXPECT_EQ(request.output(), c.output) << c.name;
        EXPECT_EQ(request.legacy(), c.legacy) << c.name;
        EXPECT_EQ(request.createdAtText(), c.createdAtText) << c.name;
        EXPECT_EQ(request.dateText(), c.dateText) << c.name;
        EXPECT_EQ(request.analysisActionCount(), c.actionCount) << c.name;
        // The creation time also serves as the current time, so no row's suffix depends on the day
        // the test is run.
        EXPECT_EQ(request.historyStatusSuffix(simplified(), created), c.suffix) << c.name;
        EXPECT_EQ(json::dump(request.toJson()), json::dump(c.record)) << c.name << ": written back unchanged";
    }
}

// An empty object is a valid, bare document in the tests above; null is not, and neither is an
// array, even one whose single element is an object.
TEST(CoffeeEntitiesTest, AnythingButAnObjectIsRefused) {
    // Wrapping both readers as functions that return nothing lets one loop cover two unrelated
    // types; only the exception matters here.
    const std::vector<std::pair<const char*, std::function<void(const Json&)>>> readers{
        {"quote", [](const Json& value) { CoffeeQuote::fromJson(value); }},
        {"request", [](const Json& value) { CoffeeRequest::fromJson(value); }},
    };
    for (const auto& [name, read] : readers) {
        for (const Json& malformed : {Json(), Json::array({Json::object()}), Json("text"), Json(3)}) {
            EXPECT_THROW(read(malformed), DataFormatException) << name << " of " << malformed.dump();
        }
    }
}

}  // namespace
}  // namespace verdane::test
