// The coffee review's pure rules as tables: the price text, the entry texts
// by quote state, the history suffix (a Daily request of an earlier day that
// was never accepted is incomplete, not in progress), what the result page
// shows per status, the date text and the share page mark.
#include "features/coffee/domain/coffee_rules.h"
#include "tests/support/l10n_test_support.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QTimeZone>

namespace verdane::test {
namespace {

// Each test feeds JSON or a small view struct to free functions and compares exact texts or flags,
// with no service or database behind them. Language and current time are passed in as arguments,
// which keeps the results fixed. The rules build on one another: the price text checked first
// reappears inside the entry line and the button text. Expected texts are UTF-8 literals and are
// decoded before they are compared.
TEST(CoffeeRules, PriceText) {
    // The "≤" appears only when a minimum is given and lies below the maximum: 12 with 8 gives
    // "≤12", while a missing or equal minimum gives the bare number. Amounts are compared as
    // numbers, so 5 and 5.0 are equal, and trailing zeros are dropped: 3.10 reads "3.1".
    const struct {
        std::optional<Json> quote;
        const char* expected;
    } cases[] = {
        {std::nullopt, "…"},
        {Json{{"maximumCharge", 12}, {"minimumCharge", 8}}, "≤12"},
        {Json{{"maximumCharge", 12.5}}, "12.5"},
        {Json{{"maximumCharge", 12.50}, {"minimumCharge", 12.5}}, "12.5"},
        {Json{{"maximumCharge", 0.25}, {"minimumCharge", 0.25}}, "0.25"},
        {Json{{"maximumCharge", 3.10}}, "3.1"},
        {Json{{"maximumCharge", 5}, {"minimumCharge", 5.0}}, "5"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(coffeePrice(c.quote), QString::fromUtf8(c.expected)) << (c.quote ? c.quote->dump() : "none");
    }
}

// Zero is a valid charge. An unusable one gives an empty result instead of 0, so a free quote
// cannot be mistaken for a missing one. The string "3" is not converted.
TEST(CoffeeRules, QuoteChargeMustBeAFiniteNumberNotBelowZero) {
    EXPECT_EQ(coffeeQuoteCharge(Json{{"maximumCharge", 0}}), 0.0);
    EXPECT_EQ(coffeeQuoteCharge(Json{{"maximumCharge", 2.5}}), 2.5);
    EXPECT_FALSE(coffeeQuoteCharge(Json{{"maximumCharge", -1}}));
    EXPECT_FALSE(coffeeQuoteCharge(Json{{"maximumCharge", "3"}}));
    EXPECT_FALSE(coffeeQuoteCharge(Json::object()));
}

TEST(CoffeeRules, EntryTextsFollowTheQuoteState) {
    const Json quote{{"maximumCharge", 12}, {"minimumCharge", 8}, {"sufficientBalance", true}};
    const struct {
        // Members left out of a row keep their defaults, so the empty row also fixes that a fresh
        // view is neither loading nor failed.
        CoffeeQuoteView view;
        const char* daily;
        const char* button;
    } cases[] = {
        {{}, "今日记录", "确认"},
        {{.loading = true}, "今日记录 · 获取价格中…", "确认，获取价格中…"},
        {{.failed = true, .noActionsToday = true}, "今天还没有行为记录", "确认"},
        {{.failed = true}, "暂时无法获取价格，点击重试", "确认"},
        {{.quote = quote, .ready = true}, "今日记录 · 消耗 ≤12 点", "确认，消耗 ≤12 点"},
        {{.quote = quote, .ready = false}, "今日记录 · 消耗 ≤12 点 · 余额不足", "确认，消耗 ≤12 点"},
    };
    // The daily line tells every state apart, with "no actions today" taking precedence over the
    // general failure. The button keeps its plain label on failure and does not mention a short
    // balance; its text is the same whether ready is true or false.
    for (const auto& c : cases) {
        EXPECT_EQ(coffeeDailyEntryLine(simplified(), c.view), QString::fromUtf8(c.daily));
        EXPECT_EQ(coffeeGenerateButtonText(simplified(), QStringLiteral("确认"), c.view), QString::fromUtf8(c.button));
    }
    EXPECT_EQ(coffeeDailyEntryLine(english(), {.quote = quote, .ready = false}),
              "Today's records · ≤12 points · Insufficient points");
    EXPECT_EQ(coffeeDailyEntryLine(english(), {.failed = true, .noActionsToday = true}), "No actions recorded today");
    // The English button joins label and price with " · ", where the Chinese one uses a comma.
    EXPECT_EQ(coffeeGenerateButtonText(english(), QStringLiteral("Generate again"), {.quote = quote}),
              "Generate again · ≤12 points");
}

TEST(CoffeeRules, HistorySuffix) {
    // The start of a business day, so now lies one hour into it, and subtracting 86400000 ms gives
    // the start of the day before.
    const qint64 today = coffeeBusinessDay(1'765'000'000'000);
    const qint64 now = today + 3600000;
    const Json pro{{"actionIds", {"a1"}}};
    // Only PREPARED and NOT_FOUND depend on the day and on the kind of request. SENDING and
    // UNKNOWN from yesterday stay in progress, since the service may have taken them. An actionIds
    // of null counts as Daily, just like a missing one.
    const struct {
        const char* status;
        Json body;
        qint64 businessDay;
        const char* expected;
    } cases[] = {
        {"SUCCEEDED", Json::object(), today - 86400000, ""},
        {"FAILED", Json::object(), today, " · 未完成"},
        {"PREPARED", Json::object(), today, " · 生成中"},
        {"SENDING", Json::object(), today - 86400000, " · 生成中"},
        {"RUNNING", pro, today, " · 生成中"},
        {"UNKNOWN", Json::object(), today - 86400000, " · 生成中"},
        {"NOT_FOUND", Json::object(), today, " · 生成中"},
        // A Daily request of an earlier day that the service never took can no longer be sent.
        {"PREPARED", Json::object(), today - 86400000, " · 未完成"},
        {"NOT_FOUND", Json{{"actionIds", nullptr}}, today - 86400000, " · 未完成"},
        // A Pro request may still be sent on a later day.
        {"PREPARED", pro, today - 86400000, " · 生成中"},
        {"NOT_FOUND", pro, today - 86400000, " · 生成中"},
    };
    for (const auto& c : cases) {
        const Json entry{{"status", c.status}, {"body", c.body}, {"businessDay", c.businessDay}};
        EXPECT_EQ(coffeeHistoryStatusSuffix(simplified(), entry, now), QString::fromUtf8(c.expected)) << entry.dump();
    }
    // Neither this entry nor the next has a businessDay, and the last has no body either; both
    // must still be readable.
    const Json legacy{{"status", "SUCCEEDED"}, {"legacyLocal", true}, {"body", Json::object()}};
    EXPECT_EQ(coffeeHistoryStatusSuffix(simplified(), legacy, now), "");
    EXPECT_EQ(coffeeHistoryStatusSuffix(english(), Json{{"status", "RUNNING"}}, now), " · In progress");
}

// A status the code does not know is shown like a running one. UNKNOWN brings its own message
// unless an error text is given, which then replaces it. NOT_FOUND still shows progress but offers
// to resume instead of letting the timer recover it.
TEST(CoffeeRules, ResultPresentationByStatus) {
    const struct {
        const char* status;
        const char* error;
        const char* headline;
        const char* message;
        // The rows fill these four by position, so their order here must match the order of the
        // values below.
        bool progress, resume, finish, timer;
    } cases[] = {
        {"PREPARED", "", "留一点时间，听听自己", "", true, false, false, true},
        {"RUNNING", "boom", "留一点时间，听听自己", "boom", true, false, false, true},
        {"SOMETHING_NEW", "", "留一点时间，听听自己", "", true, false, false, true},
        {"UNKNOWN", "", "留一点时间，听听自己", "连接中断，正在找回这次结果。", true, false, false, true},
        {"UNKNOWN", "原请求内容不一致，请从分析记录恢复", "留一点时间，听听自己", "原请求内容不一致，请从分析记录恢复",
         true, false, false, true},
        {"NOT_FOUND", "", "留一点时间，听听自己", "", true, true, false, false},
        {"SUCCEEDED", "", "把日常，酿成成长", "", false, false, true, false},
        {"FAILED", "", "这次冥想未能完成", "生成未完成，可以重新生成或向我们报告错误。", false, false, true, false},
    };
    for (const auto& c : cases) {
        const CoffeeResultPresentation shown = coffeeResultPresentation(
            simplified(), QString::fromUtf8(c.status), QString::fromUtf8(c.error), QStringLiteral("text"));
        SCOPED_TRACE(c.status);
        EXPECT_EQ(shown.headline, QString::fromUtf8(c.headline));
        EXPECT_EQ(shown.statusMessage, QString::fromUtf8(c.message));
        EXPECT_EQ(shown.progress, c.progress);
        EXPECT_EQ(shown.resume, c.resume);
        EXPECT_EQ(shown.finish, c.finish);
        EXPECT_EQ(shown.timerRecovers, c.timer);
        // Every row passes the output "text", so here sharing depends on the status alone. The two
        // checks after the loop add that a success without output, or a failure with some, cannot
        // be shared.
        EXPECT_EQ(shown.shareable, QString::fromUtf8(c.status) == u"SUCCEEDED");
    }
    EXPECT_FALSE(coffeeResultPresentation(simplified(), "SUCCEEDED", "", "").shareable);
    EXPECT_FALSE(coffeeResultPresentation(simplified(), "FAILED", "", "partial").shareable);
}

TEST(CoffeeRules, DocumentReadingAndDates) {
    const Json pro{{"body", {{"actionIds", {"b", "a"}}}}, {"partialText", "so far"}};
    EXPECT_FALSE(coffeeIsDaily(pro));
    // The ids come back as stored, "b" before "a", not sorted.
    EXPECT_EQ(coffeeActionIds(pro), QStringList({"b", "a"}));
    EXPECT_EQ(coffeeOutput(pro), "so far");
    // The copy keeps its partialText, so reading "final" shows that the result takes precedence
    // over it.
    Json done = pro;
    done["result"] = {{"output", "final"}};
    EXPECT_EQ(coffeeOutput(done), "final");
    EXPECT_TRUE(coffeeIsDaily(Json{{"body", Json::object()}}));
    // A Daily document has no list at all, rather than an empty one.
    EXPECT_FALSE(coffeeActionIds(Json{{"body", Json::object()}}));
    EXPECT_EQ(coffeeOutput(Json::object()), "");

    // Built in the system zone, so 09:05 is the expected local time on any machine. The same
    // instant is accepted as a double, but a string of digits gives an empty text.
    const qint64 at = QDateTime(QDate(2024, 3, 1), QTime(9, 5), QTimeZone::systemTimeZone()).toMSecsSinceEpoch();
    EXPECT_EQ(coffeeDate(Json(at)), "2024-03-01 09:05");
    EXPECT_EQ(coffeeDate(Json(double(at))), "2024-03-01 09:05");
    EXPECT_EQ(coffeeDate(Json("1709222400000")), "");
    EXPECT_EQ(coffeeDate(Json()), "");
}

// The index counts from 0 and the mark from 1, so index 2 of 5 reads "3 / 5". A single page, or
// none, gets no mark, and the four leading spaces belong to the text.
TEST(CoffeeRules, SharePageMark) {
    const struct {
        int index, count;
        const char* expected;
    } cases[] = {{0, 1, ""}, {0, 0, ""}, {2, 5, "    3 / 5"}, {0, 2, "    1 / 2"}};
    for (const auto& c : cases) {
        EXPECT_EQ(coffeeSharePageMark(c.index, c.count), QString::fromUtf8(c.expected));
    }
}

}  // namespace
}  // namespace verdane::test
