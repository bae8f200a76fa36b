// The start flow and the Pro page against the test service: queued offline
// actions of today hold the Daily review back behind the sync dialog (one of
// yesterday does not count) and nothing is prepared; a payable quote prepares
// the request; more than 500 selected actions ask for no price.
#include "features/coffee/application/coffee_quote_controller.h"
#include "features/coffee/presentation/coffee_start.h"
#include "core/navigation/app_router.h"
#include "core/navigation/desktop_back_shortcut.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "features/coffee/application/coffee_result_controller.h"
#include "features/coffee/presentation/pages/coffee_pro_page.h"
#include "features/coffee/presentation/pages/coffee_result_page.h"
#include "features/coffee/presentation/widgets/coffee_generate_button.h"
#include "features/offline_records/infrastructure/offline_record_drafts.h"
#include "features/verdane/presentation/widgets/search_action_dialog.h"
#include "tests/features/coffee/presentation/coffee_views_fixture.h"

#include "core/widgets/paged_list/paged_list_model.h"
#include "core/widgets/paged_list/paged_list_view.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Drives startCoffee from its arguments to what it leaves behind: the sync dialog, a request read
// back from the repository's history, or nothing. The Pro page tests follow a selection to its
// price, from the rows through the debounced quote to the generate button's notice. The coffee
// timers are manual, so a quote goes out when a test advances them, and its absence is shown by
// advancing well past the pause. The last test puts a router and the back shortcut around the page
// to see which layer Escape closes.
const QString kStartQuote = QStringLiteral("/api/llm/agent/multiple-action-analysis/quote");
// The 1.5 here has to come back as the prepared request's maximumAcceptedCharge.
const Json kPayable{{"maximumCharge", 1.5}, {"minimumCharge", 1.5}, {"sufficientBalance", true}};

class CoffeeStartTest : public CoffeeViewsTest {
protected:
    // Takes an explicit creation time so that a test can place the action on either side of the
    // business day's start. The returned entity carries the id that a Pro selection needs.
    domain::ActionEntity queued(const char* title, qint64 at) {
        domain::CreateActionRequest request;
        request.title = QString::fromUtf8(title);
        request.createdAt = QDateTime::fromMSecsSinceEpoch(at);
        request.seedIds = {1};
        return await(container().read(offlineDraftsProvider)->createAction(request));
    }
    // Reads the stored requests back as JSON, so tests judge what was kept and not what the view
    // shows. An empty vector means that no start got as far as preparing one.
    std::vector<Json> requests() {
        std::vector<Json> documents;
        // Held here: a range over `*await(...)` would outlive the history it points into.
        const auto history = await(repository()->history());
        for (const CoffeeRequest& request : *history) {
            documents.push_back(request.toJson());
        }
        return documents;
    }
    // Searches below every top-level widget, so it does not matter which window the result page
    // opens in. It gives null until the page exists, which lets spinUntil poll it.
    static CoffeeResultPage* findResultPage() {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* found = top->findChild<CoffeeResultPage*>()) {
                return found;
            }
        }
        return nullptr;
    }
};

// Three actions are queued around the day's start: one minute after it, one minute before the
// fixed clock and one minute before the day. The first two count, so the dialog must say 2.
TEST_F(CoffeeStartTest, QueuedActionsOfTodayHoldTheDailyReviewBehindTheSyncDialog) {
    const qint64 today = coffeeBusinessDay(coffeeTestNow);
    queued("Morning walk", today + 60'000);
    queued("Evening call", coffeeTestNow - 60'000);
    queued("Yesterday's", today - 60'000);
    auto* page = show(new QWidget);
    // Started and not awaited: the flow stays open until the dialog is answered, and the click
    // that answers it comes further down.
    auto starting = startTask(startCoffee(page, container(), std::nullopt, CoffeeQuote::fromJson(kPayable)));
    AppDialogRoute* route = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (route = shownRoute()) != nullptr; }));
    const auto* text = route->findChild<QLabel*>(QStringLiteral("coffee-sync-first-text"));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->text(), "有 2 条行为尚未同步，完成同步后即可开始。");
    QTest::mouseClick(route->findChild<QPushButton*>(QStringLiteral("coffee-sync-first-back")), Qt::LeftButton);
    finish(starting);
    EXPECT_TRUE(requests().empty()) << "nothing is prepared";
    // A Pro selection counts its own ids only.
    const domain::ActionEntity mine = queued("Chosen", today + 120'000);
    // Three queued actions belong to today by now, but the text must say 1: of the two selected
    // ids only mine.id is in the queue, and "s-server" was never queued.
    auto proStarting = startTask(startCoffee(page, container(), QStringList{mine.id, "s-server"}, CoffeeQuote::fromJson(kPayable)));
    ASSERT_TRUE(spinUntil([&] { return (route = shownRoute()) != nullptr; }));
    EXPECT_EQ(route->findChild<QLabel*>(QStringLiteral("coffee-sync-first-text"))->text(),
              "有 1 条行为尚未同步，完成同步后即可开始。");
    QTest::mouseClick(route->findChild<QPushButton*>(QStringLiteral("coffee-sync-first-back")), Qt::LeftButton);
    finish(proStarting);
    EXPECT_TRUE(requests().empty());
}

// A quote has to pass two tests, enough balance and a usable charge, and each of the first two
// calls fails exactly one of them. Both can be awaited directly because they end without opening a
// page.
TEST_F(CoffeeStartTest, APayableQuotePreparesTheRequestAndAnUnpayableOneDoesNothing) {
    auto* page = show(new QWidget);
    await(startCoffee(page, container(), QStringList{"a1"},
                      CoffeeQuote::fromJson(Json{{"maximumCharge", 1.5}, {"sufficientBalance", false}})));
    await(startCoffee(page, container(), QStringList{"a1"},
                      CoffeeQuote::fromJson(Json{{"maximumCharge", -1}, {"sufficientBalance", true}})));
    EXPECT_TRUE(requests().empty());
    // Has to be set before the start, since the result page sends its request without a further
    // click.
    plan(Json{{"reply", "Two actions reviewed"}});
    // The ids are deliberately out of order: the stored body must keep "a2" before "a1".
    auto starting = startTask(startCoffee(page, container(), QStringList{"a2", "a1"}, CoffeeQuote::fromJson(kPayable)));
    CoffeeResultPage* result = nullptr;
    ASSERT_TRUE(spinUntil([&] { return (result = findResultPage()) != nullptr; }));
    EXPECT_TRUE(result->controller()->startAtOnce());
    ASSERT_TRUE(spinUntil([&] { return coffeeStatus(result->controller()->row().toJson()) == u"SUCCEEDED"; }));
    // The start flow lasts as long as the result page's route, so the route is closed before the
    // task is finished.
    AppPageRoute::of(result)->close();
    finish(starting);
    const std::vector<Json> prepared = requests();
    ASSERT_EQ(prepared.size(), 1u);
    EXPECT_EQ(prepared.front()["body"]["actionIds"], Json({"a2", "a1"}));
    EXPECT_EQ(prepared.front()["body"]["maximumAcceptedCharge"], 1.5);
}

// Begins one above the limit with 501 selected, then drops to 500, to none and to a single row,
// checking at each step whether a quote is sent.
TEST_F(CoffeeStartTest, TheProPageSelectsEverythingAndPricesOnlyUpTo500) {
    seedServiceActions(501);
    auto* page = show(new CoffeeProPage(container(), nullptr, false));
    // Attached before the load so that the row insertions are checked too; a breach of the item
    // model's rules ends the run at once.
    QAbstractItemModelTester tester(page->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    await(page->load(true));
    ASSERT_EQ(page->loadedCount(), 501);
    ASSERT_EQ(page->model()->itemCount(), 501);
    // Looks the boxes up anew on each call, because the list creates them for the rows near the
    // viewport only.
    const auto rowBoxes = [page] {
        return page->list()->findChildren<QCheckBox*>(QStringLiteral("coffee-pro-row-check"));
    };
    ASSERT_TRUE(spinUntil([&] { return !rowBoxes().isEmpty(); }));
    EXPECT_LT(rowBoxes().size(), 40) << "only the rows near the viewport hold a card";
    EXPECT_EQ(page->ids().size(), 501);
    EXPECT_EQ(page->countText(), "共 501 条 · 已选 501 条");
    EXPECT_TRUE(page->showsLimitLine());
    EXPECT_TRUE(page->selectAllBox()->isChecked());
    // One second is well past the 300 ms pause, so a scheduled quote would have gone out by now.
    coffeeTimers->advance(std::chrono::seconds(1));
    runPendingEvents();
    EXPECT_EQ(service().requests("POST", kStartQuote).size(), 0);
    EXPECT_FALSE(page->generateButton()->button()->isEnabled());
    EXPECT_EQ(page->generateButton()->notice(), "");
    // One fewer is priced, once, after the pause.
    QPointer<QCheckBox> first;
    // s0 has the latest timestamp of the seeds, one minute before the coffee clock, and is looked
    // up by its id property because a box's position says nothing about its action.
    for (QCheckBox* box : rowBoxes()) {
        if (box->property("actionId").toString() == u"s0") {
            first = box;
        }
    }
    ASSERT_TRUE(first && first->isChecked());
    page->select(QStringLiteral("s0"), false);
    EXPECT_FALSE(page->showsLimitLine());
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isChecked()) << "the shown row follows the selection and keeps its view";
    // Exactly the length of the pause. The wait after it is for the service's answer, which
    // arrives in real time and not on the manual timers.
    coffeeTimers->advance(std::chrono::milliseconds(300));
    ASSERT_TRUE(spinUntil([&] { return !page->quote()->loading(); }));
    ASSERT_EQ(service().requests("POST", kStartQuote).size(), 1);
    // 501 loaded less the deselected s0 gives 500, the largest selection that is still priced.
    EXPECT_EQ(service().requests("POST", kStartQuote).front().json()["actionIds"].size(), 500u);
    // 500 actions cost more than the account's 20 points.
    EXPECT_EQ(page->generateButton()->notice(), "点数不足，请先补充点数");
    EXPECT_FALSE(page->generateButton()->button()->isEnabled());
    // Clearing every row asks for nothing.
    page->selectAll(false);
    coffeeTimers->advance(std::chrono::seconds(1));
    runPendingEvents();
    EXPECT_EQ(service().requests("POST", kStartQuote).size(), 1);
    EXPECT_FALSE(page->generateButton()->button()->isEnabled());
    // Reloading with the selection kept adds no new row to it.
    page->select(QStringLiteral("s3"), true);
    // The second argument keeps the selection. The first load selected all 501 rows, so without it
    // the single chosen id could not be told from a fresh start.
    await(page->load(false, true));
    EXPECT_EQ(page->ids(), QStringList{"s3"});
}

// The page stays open while the container changes from u1 to u2. The later load must neither clear
// the three rows nor replace them with those of u2.
TEST_F(CoffeeStartTest, TheProPageIsInertAfterAnAccountSwitch) {
    seedServiceActions(3);
    auto* page = show(new CoffeeProPage(container(), nullptr, false));
    await(page->load(true));
    EXPECT_EQ(page->loadedCount(), 3);
    signIn(QStringLiteral("u2"));
    ASSERT_TRUE(spinUntil([&] { return page->showsAccountChanged(); }));
    await(page->load(true));
    EXPECT_EQ(page->loadedCount(), 3) << "a load that ends for another account changes nothing";
}


// Runs `shown` when a dialog route is first shown.
class ShowWatch : public QObject {
public:
    // A filter on the application sees the events of every widget, so it catches a route that does
    // not exist yet. QObject's destructor removes the filter again.
    explicit ShowWatch(std::function<void()> shown) : shown_(std::move(shown)) { qApp->installEventFilter(this); }
    // Filters run before the widget handles the event, so the callback sees the page as it is at
    // that moment. It is called at each Show of a dialog route; a caller that wants the first one
    // has to keep track itself. Returning false lets the event continue.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && qobject_cast<AppDialogRoute*>(watched)) {
            shown_();
        }
        return false;
    }

private:
    std::function<void()> shown_;
};

// Escape over the Pro page's search dialog closes the dialog, not the page
// behind it, and the page's bar keeps its back, refresh and filter buttons,
// under the first dialog too.
TEST_F(CoffeeStartTest, EscapeClosesTheProSearchDialogFirstAndTheBarKeepsItsButtons) {
    seedServiceActions(3);
    AppRouter router{[] {
        RouterConfig config;
        config.initialLocation = QStringLiteral("/verdane");
        config.routes.push_back(GoRoute{QStringLiteral("/verdane"), {}, [](const RouteState&) { return new QWidget; }});
        return config;
    }()};
    DesktopBackShortcut shortcut{[&router] { return handleDesktopBackNavigation(desktopBackRouterOf(router)); }};
    auto* host = show(new QWidget);
    // Whether the page's bar had its back and refresh buttons placed before
    // its title when the first dialog route showed (the route shows the page
    // behind it as it looked then).
    std::optional<bool> barWholeUnderDialog;
    // The empty optional serves as the "not measured yet" mark, so the second dialog cannot
    // overwrite the first reading. The title's corner is mapped into the parent of the leading
    // widget, because geometry() is given in that parent's coordinates.
    ShowWatch watch([&] {
        auto* bar = host->window()->findChild<AppRefreshAppBar*>();
        auto* title = bar ? bar->findChild<QLabel*>(QStringLiteral("app-refresh-app-bar-title")) : nullptr;
        if (!barWholeUnderDialog && title) {
            QWidget* leading = bar->leading();
            barWholeUnderDialog = leading->isVisible() && leading->width() > 0 &&
                                  leading->geometry().right() < title->mapTo(leading->parentWidget(), QPoint()).x();
        }
    });
    // Sends the key to the modal widget if there is one, as a real key press would go, and
    // otherwise to the host's window. The back navigation runs asynchronously, so it waits until
    // the shortcut is idle before the caller looks at the result.
    const auto escape = [&shortcut, host] {
        QWidget* target = QApplication::activeModalWidget();
        QTest::keyClick(target ? target : host->window(), Qt::Key_Escape);
        EXPECT_TRUE(spinUntil([&] { return !shortcut.busy(); }));
        runPendingEvents();
    };
    auto opening = startTask(openCoffeeProPage(host, container()));
    ASSERT_TRUE(spinUntil([] { return shownRoute() && shownRoute()->findChild<SearchActionDialog*>(); }));
    // A QPointer, because the page may be deleted with its route; the checks after each Escape
    // then see null and not a dangling pointer.
    QPointer<CoffeeProPage> page = host->window()->findChild<CoffeeProPage*>();
    ASSERT_TRUE(page);
    // Lists buttons by object name, or by tooltip where there is no name. isVisibleTo asks whether
    // a button is hidden below the window, so the answer does not depend on the window itself
    // being shown.
    const auto barButtons = [&page] {
        QStringList shown;
        for (QAbstractButton* button : page->findChild<AppRefreshAppBar*>()->findChildren<QAbstractButton*>()) {
            if (button->isVisibleTo(page->window())) {
                shown.append(button->objectName().isEmpty() ? button->toolTip() : button->objectName());
            }
        }
        return shown;
    };
    // Fails on false and also on an empty optional, which would mean that no dialog was seen with
    // the bar in place.
    EXPECT_EQ(barWholeUnderDialog, true);
    ASSERT_TRUE(viewsSettled());
    const QStringList before = barButtons();
    ASSERT_TRUE(before.contains(QStringLiteral("coffee-pro-filter")));
    ASSERT_GE(before.size(), 3) << "back, refresh and filter";

    escape();
    ASSERT_TRUE(spinUntil([] { return shownRoute() == nullptr; }));
    ASSERT_TRUE(page) << "the page behind the dialog stays";
    EXPECT_TRUE(AppPageRoute::of(page)->isVisible());
    // Compared after loading has ended, so that a passing state of the bar is not mistaken for a
    // lost button.
    ASSERT_TRUE(spinUntil([&] { return !page->loading(); }));
    EXPECT_EQ(barButtons(), before);

    // Once more through its filter button: the dialog closes, the bar stays whole.
    QTest::mouseClick(page->findChild<QToolButton*>(QStringLiteral("coffee-pro-filter")), Qt::LeftButton);
    ASSERT_TRUE(spinUntil([] { return shownRoute() && shownRoute()->findChild<SearchActionDialog*>(); }));
    escape();
    ASSERT_TRUE(spinUntil([] { return shownRoute() == nullptr; }));
    ASSERT_TRUE(page);
    ASSERT_TRUE(spinUntil([&] { return !page->loading(); }));
    EXPECT_EQ(barButtons(), before);

    escape();  // now the page itself
    finish(opening);
    // Passes whether the closed page is already deleted or merely hidden.
    EXPECT_FALSE(page && page->isVisible());
}

}  // namespace
}  // namespace verdane::test
