// The coffee menu of the home app bar: the app's container puts it first in
// the home section's bar, opening it asks for today's price at once, and the
// Daily entry reads and enables by the quote's state.
#include "core/widgets/dialogs/app_page_route.h"
#include "features/coffee/application/coffee_quote_controller.h"
#include "features/coffee/application/coffee_result_controller.h"
#include "features/coffee/domain/coffee_rules.h"
#include "features/coffee/presentation/pages/coffee_result_page.h"
#include "features/coffee/presentation/widgets/coffee_menu_button.h"
#include "features/main_scaffold/presentation/main_scaffold_hooks.h"
#include "tests/features/coffee/presentation/coffee_views_fixture.h"

#include <QApplication>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Checks the coffee menu from the anchor to the paid request. The button is built through the
// provider the home bar reads, and each test seeds actions or scripts the quote path before
// opening the menu. Opening starts a quote that stays loading until priced() moves the test
// timers, after which the Daily line and its enabled state are compared. The last test goes on
// from the priced entry to the result page and looks at the request that was posted.
const QString kMenuQuote = QStringLiteral("/api/llm/agent/multiple-action-analysis/quote");

class CoffeeMenuButtonTest : public CoffeeViewsTest {
protected:
    // Uses EXPECT because ASSERT cannot return from a function with a result. The button is
    // therefore null if the provider built another widget, and a caller has to check before using
    // it.
    CoffeeMenuButton* open() {
        auto* host = show(new QWidget);
        auto* layout = new QHBoxLayout(host);
        QWidget* built = (*container().read(mainHomeLeadingActionProvider))(container(), host);
        auto* button = qobject_cast<CoffeeMenuButton*>(built);
        EXPECT_NE(button, nullptr) << "the home bar's first button is the coffee menu";
        layout->addWidget(built);
        layout->addStretch();
        return button;
    }
    // Needs an open menu or a retry first. The quote waits on the test timers, so without the zero
    // advance it would stay loading. A failed ASSERT leaves only this helper, not the calling
    // test.
    void priced(CoffeeMenuButton* button) {
        coffeeTimers->advance(std::chrono::milliseconds(0));
        ASSERT_TRUE(spinUntil([&] { return !button->quote()->loading(); }));
    }
};

TEST_F(CoffeeMenuButtonTest, OpeningAsksForTodaysPriceAndTheDailyEntryFollowsIt) {
    // The test service prices by the action: three actions give the 1.5 expected below, and the
    // single action of the last test gives 0.5.
    seedActionsRecordedNow(3);
    CoffeeMenuButton* button = open();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->anchor()->toolTip(), "zavo与搜索");
    EXPECT_EQ(service().requests("POST", kMenuQuote).size(), 0) << "no quote before the menu opens";
    QTest::mouseClick(button->anchor(), Qt::LeftButton);
    EXPECT_TRUE(button->menuController()->isOpen());
    // Read before priced() on purpose, as this is the one moment at which the loading text shows.
    EXPECT_EQ(button->dailyLine(), "今日记录 · 获取价格中…");
    EXPECT_FALSE(button->dailyEntry()->isEnabled());
    priced(button);
    EXPECT_EQ(button->dailyLine(), "今日记录 · 消耗 1.5 点");
    EXPECT_TRUE(button->dailyEntry()->isEnabled());
    // An empty body stands for today's actions; the ids are left out rather than sent as an empty
    // list.
    EXPECT_EQ(service().requests("POST", kMenuQuote).front().json(), Json::object());

    // Closed and opened again: a second quote, refused for want of actions.
    button->pressAnchor();
    EXPECT_FALSE(button->menuController()->isOpen());
    // Scripted after the menu closed, so the reopening gets it. With times = 1 it is used up by
    // that quote and later ones get the service's normal answer. The error code is what separates
    // this refusal, which disables the entry, from the failure further down.
    service().script({.method = "POST", .path = kMenuQuote, .times = 1, .status = 400,
                      .envelope = Envelope{.code = 400, .message = "今天没有行为", .errorCode = "NO_ACTIONS_TODAY"}});
    button->pressAnchor();
    priced(button);
    EXPECT_EQ(service().requests("POST", kMenuQuote).size(), 2);
    EXPECT_EQ(button->dailyLine(), "今天还没有行为记录");
    EXPECT_FALSE(button->dailyEntry()->isEnabled());

    // Any other failure leaves the entry enabled for a retry, which asks again at once.
    service().script({.method = "POST", .path = kMenuQuote, .times = 1, .status = 500,
                      .envelope = Envelope{.code = 500, .message = "busy"}});
    // Asks again with the menu still open; nullopt selects today's actions as opening does.
    button->quote()->select(std::nullopt, true);
    priced(button);
    EXPECT_EQ(button->dailyLine(), "暂时无法获取价格，点击重试");
    EXPECT_TRUE(button->dailyEntry()->isEnabled());
    // With no price to accept, choosing the entry asks for a quote instead of starting a review.
    // The failure was scripted once, so this quote succeeds.
    button->activateDaily();
    EXPECT_TRUE(button->quote()->loading());
    priced(button);
    EXPECT_EQ(button->dailyLine(), "今日记录 · 消耗 1.5 点");
}

TEST_F(CoffeeMenuButtonTest, ADayWithoutActionsHasNoDailyReview) {
    // Nothing is scripted here: the test service itself finds no action of today and refuses the
    // quote.
    seedServiceActions(2);  // of an earlier day
    CoffeeMenuButton* button = open();
    button->pressAnchor();
    priced(button);
    EXPECT_TRUE(button->quote()->noActionsToday());
    EXPECT_EQ(button->dailyLine(), "今天还没有行为记录");
    EXPECT_FALSE(button->dailyEntry()->isEnabled());
}

TEST_F(CoffeeMenuButtonTest, AnUnpayablePriceDisablesTheDailyEntry) {
    // The price is a range from 8 to 12, so the line names the upper bound as ≤12. The false
    // balance flag adds the last part of the text and disables the entry.
    service().script({.method = "POST", .path = kMenuQuote, .times = 1,
                      .envelope = Envelope{.data = {{"maximumCharge", 12}, {"minimumCharge", 8},
                                                    {"sufficientBalance", false}}}});
    CoffeeMenuButton* button = open();
    button->pressAnchor();
    priced(button);
    EXPECT_EQ(button->dailyLine(), "今日记录 · 消耗 ≤12 点 · 余额不足");
    EXPECT_FALSE(button->dailyEntry()->isEnabled());
    // The balance was judged for the Daily price only, so the Pro entry stays open.
    EXPECT_TRUE(button->proEntry()->isEnabled());
    EXPECT_EQ(button->searchEntry()->objectName(), "verdane-record-search");
}

// Opening the menu only asks for the price; the review is paid for when the
// Daily entry that names its price is chosen, at the price it named, and the
// review is dated by the end of the period it read (the service's clock).
TEST_F(CoffeeMenuButtonTest, TheDailyReviewIsPaidOnlyWhenItsPricedEntryIsChosen) {
    // The quote path begins with this one, yet quotes are not counted by posts(analysis), which
    // stays 0 below although several were made.
    const QString analysis = QStringLiteral("/api/llm/agent/multiple-action-analysis");
    seedActionsRecordedNow(1);
    plan(Json{{"reply", "One calm action"}});
    CoffeeMenuButton* button = open();
    button->pressAnchor();
    priced(button);
    EXPECT_EQ(button->dailyLine(), "今日记录 · 消耗 0.5 点");
    button->pressAnchor();
    button->pressAnchor();
    priced(button);
    EXPECT_EQ(posts(analysis), 0) << "opening and closing the menu pays for nothing";

    // The page's date has minute precision and comes from the real clock, so the minute may change
    // during the run. Taking the time on both sides allows either: a start at 10:59:59 may show
    // 10:59 or 11:00.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    button->activateDaily();
    CoffeeResultPage* page = nullptr;
    ASSERT_TRUE(spinUntil([&] {
        // The menu opens the page itself, outside the fixture's show(), so it is searched for
        // under each top-level widget. The assignment in the condition leaves page set when the
        // search succeeds.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if ((page = top->findChild<CoffeeResultPage*>())) {
                return true;
            }
        }
        return false;
    }));
    ASSERT_TRUE(spinUntil([&] { return coffeeStatus(page->controller()->row().toJson()) == u"SUCCEEDED"; }));
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    // Asserted, because front() on the next line needs an entry.
    ASSERT_EQ(posts(analysis), 1);
    const Json body = service().requests(QStringLiteral("POST"), analysis).front().json();
    EXPECT_EQ(body["maximumAcceptedCharge"], 0.5) << "the price the entry named";
    EXPECT_FALSE(body.contains("actionIds")) << "a Daily review names no actions";
    const Json& row = page->controller()->row().toJson();
    // The stored row uses the fixed test time while the shown date follows the service, so the two
    // differ on purpose.
    EXPECT_EQ(row["createdAt"].get<qint64>(), coffeeTestNow) << "prepared by the app's clock";
    EXPECT_EQ(row["businessDay"].get<qint64>(), coffeeBusinessDay(coffeeTestNow));
    const QString format = QStringLiteral("yyyy-MM-dd HH:mm");
    EXPECT_TRUE(page->dateText() == QDateTime::fromMSecsSinceEpoch(before).toString(format) ||
                page->dateText() == QDateTime::fromMSecsSinceEpoch(after).toString(format))
        << page->dateText().toStdString();
    // Closed through its route, as the test did not place this page itself.
    AppPageRoute::of(page)->close();
}

}  // namespace
}  // namespace verdane::test
