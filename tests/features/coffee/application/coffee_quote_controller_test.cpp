// The quote controller against the test service: a newer selection drops
// the answer of an older one, the Daily refusal "NO_ACTIONS_TODAY" is told
// apart from other failures, and selections of 0 or 501 ids ask for nothing.
#include "features/coffee/application/coffee_providers.h"
#include "features/coffee/application/coffee_quote_controller.h"
#include "features/coffee/infrastructure/coffee_repository.h"
#include "tests/features/agent_center/agent_center_fixture.h"
#include "tests/support/manual_timers.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace verdane::test {
namespace {

// The tests drive the controller through select() and timers moved by hand: a selection waits on a
// timer, advance() lets it run, and spinUntil waits for the service's answer to settle. The
// repository call is wrapped so that the fixture sees answers the controller throws away. A
// special reply has to be scripted before the advance() that asks for it, and each script entry
// serves one request, in the order scripted.
const QString kQuotePath = QStringLiteral("/api/llm/agent/multiple-action-analysis/quote");

class CoffeeQuoteControllerTest : public AgentCenterTest {
protected:
    void SetUp() override {
        AgentCenterTest::SetUp();
        // The container is read when a quote is asked for, not here. The controller gets the same
        // timers object the fixture holds, so advance() moves its clock.
        controller = std::make_unique<CoffeeQuoteController>(
            [this](std::optional<QStringList> ids) { return quoteCounted(this, std::move(ids)); }, quoteTimers);
    }
    // The repository's quote; counts the answers that came back, kept or not.
    static QCoro::Task<Json> quoteCounted(CoffeeQuoteControllerTest* test, std::optional<QStringList> ids) {
        // The fixture comes in as a parameter and so lives in the coroutine frame across the
        // co_await. The captures of a coroutine lambda would stay in its closure and be lost with
        // it.
        auto quoting = test->container().read(coffeeRepositoryProvider)->quote(std::move(ids));
        Json quote = co_await std::move(quoting);
        // Not reached when the call throws, so refusals leave the count as it was.
        ++test->answered;
        co_return quote;
    }
    // Code and message are set apart because the refusal can be recognised by either one; a null
    // code leaves only the message to go by.
    void refuseDaily(Json errorCode, const char* message) {
        service().script({.method = "POST", .path = kQuotePath, .times = 1, .status = 400,
                          .envelope = Envelope{.code = 400, .message = message, .errorCode = std::move(errorCode)}});
    }

    std::shared_ptr<ManualTimers> quoteTimers = std::make_shared<ManualTimers>();
    std::unique_ptr<CoffeeQuoteController> controller;
    int answered = 0;
};

// The first reply, charge 9, is held back 400 ms and the second, charge 2, is not, so they arrive
// in reverse order. A controller that kept whatever came last would show 9.
TEST_F(CoffeeQuoteControllerTest, ANewerDailyQuoteDropsTheAnswerOfTheOlderOne) {
    service().script({.method = "POST", .path = kQuotePath, .times = 1,
                      .envelope = Envelope{.data = {{"maximumCharge", 9}, {"sufficientBalance", true}}},
                      .delayMs = 400});
    service().script({.method = "POST", .path = kQuotePath, .times = 1,
                      .envelope = Envelope{.data = {{"maximumCharge", 2}, {"sufficientBalance", true}}}});
    controller->select(std::nullopt, true);
    // A selection made with true is due without the usual 300 ms, but its timer still has to be
    // run, hence the advance by zero.
    quoteTimers->advance(std::chrono::milliseconds(0));
    // The first request must have reached the service before the next select(); otherwise the
    // newer selection would just replace the waiting one and only one request would go out.
    ASSERT_TRUE(spinUntil([&] { return service().requests("POST", kQuotePath).size() == 1; }));
    controller->select(std::nullopt, true);
    // The new selection counts as loading at once, before its own timer has run.
    EXPECT_TRUE(controller->loading());
    EXPECT_FALSE(controller->quote());
    quoteTimers->advance(std::chrono::milliseconds(0));
    // Waiting for loading to end would stop at the fast second answer. Only a count of 2 proves
    // that the late one has come in as well.
    ASSERT_TRUE(spinUntil([&] { return answered == 2; }));
    // The count rises before the wrapper's caller is resumed, so the controller gets a chance to
    // handle the late answer here.
    runPendingEvents();
    ASSERT_TRUE(controller->quote());
    EXPECT_EQ(controller->quote()->toJson()["maximumCharge"], 2) << "the older answer came last and was dropped";
    EXPECT_TRUE(controller->ready());
    EXPECT_EQ(service().requests("POST", kQuotePath).size(), 2);
}

// A code, when given, decides alone: the balance code wins over a message that reads
// NO_ACTIONS_TODAY. With a null code the message is looked at, where the token followed by a colon
// counts and the same token with one more letter does not.
TEST_F(CoffeeQuoteControllerTest, NoActionsTodayOnlyForTheDailyCodeOrItsMessage) {
    const struct {
        Json errorCode;
        const char* message;
        bool noActions;
    } cases[] = {
        {"NO_ACTIONS_TODAY", "今天没有行为", true},
        {nullptr, "NO_ACTIONS_TODAY：今天没有行为", true},
        {nullptr, "NO_ACTIONS_TODAYS", false},
        {"AI_INSUFFICIENT_BALANCE", "NO_ACTIONS_TODAY", false},
    };
    for (const auto& c : cases) {
        refuseDaily(c.errorCode, c.message);
        controller->select(std::nullopt, true);
        quoteTimers->advance(std::chrono::milliseconds(0));
        // The controller is reused from row to row. This wait holds only because select() turns
        // loading on at once; otherwise it would end on the state left by the previous row.
        ASSERT_TRUE(spinUntil([&] { return !controller->loading(); }));
        EXPECT_TRUE(controller->error()) << c.message;
        EXPECT_EQ(controller->noActionsToday(), c.noActions) << c.message;
        EXPECT_FALSE(controller->ready());
    }
    // A Pro selection refused the same way is a plain failure.
    refuseDaily("NO_ACTIONS_TODAY", "x");
    controller->select(QStringList{"a1"}, true);
    quoteTimers->advance(std::chrono::milliseconds(0));
    ASSERT_TRUE(spinUntil([&] { return !controller->loading(); }));
    EXPECT_TRUE(controller->error());
    EXPECT_FALSE(controller->noActionsToday());
}

TEST_F(CoffeeQuoteControllerTest, SelectionsOutOfRangeAskNothingAndChangesAreDebounced) {
    QStringList many;
    for (int i = 0; i < 501; ++i) {
        many.append(QStringLiteral("a%1").arg(i));
    }
    // Both sizes leave the controller idle: neither loading nor an error, just not ready. 501 is
    // one above the limit.
    for (const QStringList& ids : {QStringList{}, many}) {
        controller->select(ids);
        EXPECT_FALSE(controller->loading());
        EXPECT_FALSE(controller->error());
        EXPECT_FALSE(controller->ready());
    }
    // The second selection replaces the first and nothing is sent at 299 ms. One more millisecond
    // makes 300, and the single request carries a1 and a2.
    controller->select(QStringList{"a1"});
    controller->select(QStringList{"a1", "a2"});
    quoteTimers->advance(std::chrono::milliseconds(299));
    runPendingEvents();
    EXPECT_EQ(service().requests("POST", kQuotePath).size(), 0);
    quoteTimers->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(spinUntil([&] { return !controller->loading(); }));
    const auto sent = service().requests("POST", kQuotePath);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(sent.front().json()["actionIds"], Json({"a1", "a2"}));
    // No reply was scripted for this request, so the charge of 1.0 is the test service's own
    // default.
    EXPECT_EQ(controller->quote()->toJson()["maximumCharge"], 1.0);
    // A quote without a usable charge is an error like any failure.
    service().script({.method = "POST", .path = kQuotePath, .times = 1,
                      .envelope = Envelope{.data = {{"maximumCharge", -1}, {"sufficientBalance", true}}}});
    controller->select(QStringList{"a1"}, true);
    quoteTimers->advance(std::chrono::milliseconds(0));
    ASSERT_TRUE(spinUntil([&] { return !controller->loading(); }));
    EXPECT_TRUE(controller->error());
    EXPECT_FALSE(controller->quote());
    // After disposal nothing fires.
    controller->select(QStringList{"a1"});
    // The selection is still waiting for its 300 ms when the controller is disposed. A full second
    // later the count is still 2: the debounced request and the one answered with -1.
    controller->dispose();
    quoteTimers->advance(std::chrono::seconds(1));
    runPendingEvents();
    EXPECT_EQ(service().requests("POST", kQuotePath).size(), 2);
}

}  // namespace
}  // namespace verdane::test
