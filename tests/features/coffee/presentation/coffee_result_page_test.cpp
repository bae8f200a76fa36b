// The result page against the test service: a new request streams and ends
// with the finish block and one fresh quote; a request reopened while running
// is recovered every 5 s until it is final; a request the service never took
// offers to continue it and is not polled; a failed one keeps its partial
// text; an account switch leaves only the request to reopen.
#include "features/coffee/application/coffee_quote_controller.h"
#include "features/coffee/application/coffee_result_controller.h"
#include "features/coffee/presentation/pages/coffee_result_page.h"
#include "features/coffee/presentation/widgets/coffee_generate_button.h"
#include "tests/features/coffee/presentation/coffee_views_fixture.h"

#include "tests/support/shown_texts.h"

#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Follows one request through the result page, comparing what the page shows with what reached the
// service. Three paths matter: the analysis post that starts a review, the lookup by request id
// that recovers one, and the quote for the next. Tests prepare a request in the repository,
// usually store it again with another status, and open the page with or without starting it. Since
// time moves only through coffeeTimers, the number of lookups after each step shows exactly when
// the page polls.
const QString kResultQuote = QStringLiteral("/api/llm/agent/multiple-action-analysis/quote");
const QString kAnalysis = QStringLiteral("/api/llm/agent/multiple-action-analysis");
const QString kInvocation = QStringLiteral("/api/llm/invocations/by-request-id");

class CoffeeResultPageTest : public CoffeeViewsTest {
protected:
    // A row without a status reads as an empty string instead of throwing, so a spin can go on
    // until the status appears.
    QString status(CoffeeResultPage* page) {
        return QString::fromStdString(page->controller()->row().toJson().value("status", std::string()));
    }
    // Waits for the controller to be idle as well, because a stored row may have the expected
    // status before its first lookup has ended.
    bool settledAs(CoffeeResultPage* page, const char* expected) {
        return spinUntil([&] { return status(page) == QLatin1String(expected) && !page->controller()->busy(); });
    }
    int invocationReads() { return service().requests(QStringLiteral("GET"), kInvocation).size(); }
    // The answer holds for the given number of lookups; after that the service reports what it
    // really knows about the request.
    void answerInvocation(const char* invocationStatus, int times) {
        service().script({.method = "GET", .path = kInvocation, .times = times,
                          .envelope = Envelope{.data = {{"invocationId", "i1"}, {"status", invocationStatus}}}});
    }
};

TEST_F(CoffeeResultPageTest, ANewRequestStreamsThenShowsTheFinishBlockAndPricesOnce) {
    seedActionsRecordedNow(3);
    plan(Json{{"reply", "A calm and **kind** day"}});
    // Preparing sends nothing. The single analysis post counted below therefore comes from the
    // page, which is opened with its start flag set.
    const Json prepared = await(repository()->prepare(std::nullopt, 1.5));
    auto* page = show(new CoffeeResultPage(container(), CoffeeRequest::fromJson(prepared), true));
    EXPECT_EQ(page->title(), "zavoDaily");
    ASSERT_TRUE(settledAs(page, "SUCCEEDED"));
    EXPECT_EQ(posts(kAnalysis), 1);
    EXPECT_EQ(page->headline(), "把日常，酿成成长");
    EXPECT_EQ(page->statusMessage(), "");
    // The stars around "kind" are gone, so the reply was rendered as Markdown and not shown raw.
    EXPECT_TRUE(page->shownOutput().contains("A calm and kind day")) << page->shownOutput().toStdString();
    EXPECT_TRUE(page->shareButton()->isEnabled());
    // isVisibleTo() tells whether the button would show if the page did, so the check does not
    // depend on the window's own state.
    EXPECT_TRUE(page->generateButton()->isVisibleTo(page));
    EXPECT_FALSE(page->progressButton()->isVisibleTo(page));
    EXPECT_TRUE(page->dateText().startsWith("20")) << page->dateText().toStdString();
    // The quote for a next review starts only after the finish, and the exact count below catches
    // a second one.
    coffeeTimers->advance(std::chrono::milliseconds(0));
    ASSERT_TRUE(spinUntil([&] { return !page->controller()->quote()->loading(); }));
    EXPECT_EQ(posts(kResultQuote), 1);
    EXPECT_EQ(service().requests("POST", kResultQuote).back().json(), Json::object()) << "a Daily quote sends no ids";
    EXPECT_TRUE(page->generateButton()->button()->isEnabled());
    // The timer leaves a finished request alone.
    const int reads = invocationReads();
    // Ten seconds hold two polling periods of five. The pending events are then run so that an
    // unwanted lookup would be counted.
    coffeeTimers->advance(std::chrono::seconds(10));
    runPendingEvents();
    EXPECT_EQ(invocationReads(), reads);
}

TEST_F(CoffeeResultPageTest, ARunningRequestIsRecoveredEveryFiveSecondsUntilItIsFinal) {
    plan(Json{{"reply", "Settled later"}});
    const Json prepared = await(repository()->prepare(QStringList{"a1", "a2"}, 1.0));
    auto stream = repository()->send(prepared);
    // Reads the stream to its end without a page, so the service holds a finished review while the
    // row stored next still says RUNNING. This is the state of an app that was closed midway.
    while (await(stream->next())) {
    }
    // Works on a copy, so prepared keeps its own status and body.
    Json running = stored([&] {
        Json row = prepared;
        row["status"] = "RUNNING";
        return row;
    }());
    // Two RUNNING answers cover the lookup on opening and the one at 5 s. The lookup at 10 s finds
    // the script used up and gets the finished review.
    answerInvocation("RUNNING", 2);
    // Sending may have made lookups of its own, so later counts are relative to this one.
    const int before = invocationReads();
    auto* page = show(new CoffeeResultPage(container(), CoffeeRequest::fromJson(running), false));
    EXPECT_EQ(page->title(), "zavoPro");
    ASSERT_TRUE(spinUntil([&] { return invocationReads() == before + 1 && !page->controller()->busy(); }));
    EXPECT_EQ(page->headline(), "留一点时间，听听自己");
    EXPECT_TRUE(page->progressButton()->isVisibleTo(page));
    EXPECT_FALSE(page->resumeButton()->isVisibleTo(page));
    // One millisecond short of the period: 4999 ms must not poll, and the next 1 ms must.
    coffeeTimers->advance(std::chrono::milliseconds(4999));
    runPendingEvents();
    EXPECT_EQ(invocationReads(), before + 1);
    coffeeTimers->advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(spinUntil([&] { return invocationReads() == before + 2 && !page->controller()->busy(); }));
    EXPECT_EQ(status(page), "RUNNING");
    coffeeTimers->advance(std::chrono::seconds(5));
    ASSERT_TRUE(settledAs(page, "SUCCEEDED"));
    EXPECT_TRUE(page->shownOutput().contains("Settled later"));
    coffeeTimers->advance(std::chrono::seconds(15));
    runPendingEvents();
    // One lookup on opening, one at 5 s and one at 10 s make three; the 15 s after the finish add
    // none.
    EXPECT_EQ(invocationReads(), before + 3);
    // The one post is the test's own send above.
    EXPECT_EQ(posts(kAnalysis), 1) << "reopening never sends again";
    coffeeTimers->advance(std::chrono::milliseconds(0));
    ASSERT_TRUE(spinUntil([&] { return !page->controller()->quote()->loading(); }));
    // Unlike a Daily quote, a Pro quote names the actions of the reopened request, so the price is
    // for the same choice.
    EXPECT_EQ(service().requests("POST", kResultQuote).back().json()["actionIds"], Json({"a1", "a2"}));
}

TEST_F(CoffeeResultPageTest, ARequestTheServiceNeverTookOffersToContinueAndIsNotPolled) {
    // Prepared but never sent, so the service has no record of this id and the lookup turns
    // UNKNOWN into NOT_FOUND.
    const Json prepared = await(repository()->prepare(QStringList{"a1"}, 1.0));
    Json unknown = stored([&] {
        Json row = prepared;
        row["status"] = "UNKNOWN";
        return row;
    }());
    auto* page = show(new CoffeeResultPage(container(), CoffeeRequest::fromJson(unknown), false));
    ASSERT_TRUE(settledAs(page, "NOT_FOUND"));
    EXPECT_TRUE(page->resumeButton()->isVisibleTo(page));
    EXPECT_FALSE(page->shareButton()->isEnabled());
    const int reads = invocationReads();
    // Three polling periods without a lookup: NOT_FOUND waits for the user and not for the timer.
    coffeeTimers->advance(std::chrono::seconds(15));
    runPendingEvents();
    EXPECT_EQ(invocationReads(), reads);
    plan(Json{{"reply", "Sent with the same id"}});
    QTest::mouseClick(page->resumeButton(), Qt::LeftButton);
    ASSERT_TRUE(settledAs(page, "SUCCEEDED"));
    // Continuing posts the stored id again instead of making a new request, which keeps it one
    // request in the history and for the service.
    EXPECT_EQ(service().requests("POST", kAnalysis).back().json()["requestId"], prepared["requestId"]);
}

// The page is built before it is placed and learns the window's language
// then: an English window shows no Chinese while the app's default is Chinese,
// in the progress block as in the finish block.
TEST_F(CoffeeResultPageTest, TheBlocksSpeakTheWindowsLanguage) {
    // Matches any Chinese character, so one hit in a text is enough to report it.
    const QRegularExpression han(QStringLiteral("\\p{Han}"));
    const Json prepared = await(repository()->prepare(QStringList{"a1"}, 1.0));
    Json unknown = stored([&] {
        Json row = prepared;
        row["status"] = "UNKNOWN";
        return row;
    }());
    auto* page = show(new CoffeeResultPage(container(), CoffeeRequest::fromJson(unknown), false), AppThemePreset::classicLight, {720, 900},
                      QLocale(QLocale::English, QLocale::UnitedStates));
    ASSERT_TRUE(settledAs(page, "NOT_FOUND"));
    // Lets the events posted by the language change arrive before the texts are read.
    runPendingEvents();
    EXPECT_EQ(page->title(), "Zozuvu Dizedidide Pro");
    EXPECT_EQ(page->resumeButton()->text(), "Resume this meditation");
    // filter() keeps only the texts with a match, so the joined string is empty on success and
    // lists the offending texts on failure.
    EXPECT_EQ(shownTexts(window.get()).filter(han).join(" | ").toStdString(), "");
    EXPECT_FALSE(page->shareButton()->toolTip().contains(han));
    // The reply is English too, so the review cannot cause a match in the second check, which
    // covers the finish block.
    plan(Json{{"reply", "Sent with the same id"}});
    QTest::mouseClick(page->resumeButton(), Qt::LeftButton);
    ASSERT_TRUE(settledAs(page, "SUCCEEDED"));
    runPendingEvents();
    EXPECT_EQ(shownTexts(window.get()).filter(han).join(" | ").toStdString(), "");
}

TEST_F(CoffeeResultPageTest, AFailedRequestKeepsItsPartialTextWithoutSharing) {
    const Json prepared = await(repository()->prepare(QStringList{"a1"}, 1.0));
    Json failed = stored([&] {
        Json row = prepared;
        row["status"] = "FAILED";
        row["partialText"] = "Half of a review";
        return row;
    }());
    // The request was never sent, so without this answer the lookup would end in NOT_FOUND instead
    // of FAILED.
    answerInvocation("FAILED", 1);
    auto* page = show(new CoffeeResultPage(container(), CoffeeRequest::fromJson(failed), false));
    ASSERT_TRUE(settledAs(page, "FAILED"));
    EXPECT_EQ(page->headline(), "这次冥想未能完成");
    EXPECT_EQ(page->statusMessage(), "生成未完成，可以重新生成或向我们报告错误。");
    // The partial text comes from the stored row, as the scripted answer carries only an id and a
    // status.
    EXPECT_TRUE(page->shownOutput().contains("Half of a review"));
    EXPECT_FALSE(page->shareButton()->isEnabled());
    EXPECT_TRUE(page->reportButton()->isVisibleTo(page));
}

TEST_F(CoffeeResultPageTest, AnAccountSwitchLeavesOnlyTheRequestToReopen) {
    const Json prepared = await(repository()->prepare(QStringList{"a1"}, 1.0));
    auto* page = show(new CoffeeResultPage(container(), CoffeeRequest::fromJson(prepared), false));
    // A prepared request opened without the start flag is looked up once and not sent; the count
    // of 1 fixes the state before the switch.
    ASSERT_TRUE(spinUntil([&] { return !page->controller()->busy() && invocationReads() == 1; }));
    EXPECT_FALSE(page->showsAccountChanged());
    signIn(QStringLiteral("u2"));
    ASSERT_TRUE(spinUntil([&] { return page->showsAccountChanged(); }));
    const int reads = invocationReads();
    // Tries each way to reach the service after the switch: the timer, a direct recover() and a
    // direct send(). The last two are awaited, so a late request could not slip past the counts.
    coffeeTimers->advance(std::chrono::seconds(10));
    await(page->controller()->recover());
    await(page->controller()->send());
    runPendingEvents();
    EXPECT_EQ(invocationReads(), reads) << "nothing is recovered for another account";
    EXPECT_EQ(posts(kAnalysis), 0);
}

}  // namespace
}  // namespace verdane::test
