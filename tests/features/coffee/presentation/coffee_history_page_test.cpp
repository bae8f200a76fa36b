// The history page over the account's documents: the kind chips, the status
// suffixes (a Daily request of an earlier day that was never taken reads as
// incomplete), the empty text, and the new account's history after a switch.
#include "core/widgets/paged_list/paged_list_model.h"
#include "core/widgets/paged_list/paged_list_view.h"
#include "features/coffee/presentation/pages/coffee_history_page.h"
#include "tests/features/coffee/presentation/coffee_views_fixture.h"

#include <QAbstractItemModelTester>
#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Checks what the history page lists by writing request rows straight into storage with chosen
// ids, times and statuses, then reading the page's rows back as "title|date" plus a suffix. The
// first test covers the suffixes, the kind filter and an account switch; the second stores one
// request again and checks which row views survive the reread. In both, a model tester in fatal
// mode watches the list model, so an inconsistent change signal ends the run at once.
class CoffeeHistoryPageTest : public CoffeeViewsTest {
protected:
    // Skips prepare() so that the test controls id and time. Only a Pro body gets actionIds, and
    // their absence is what makes a row read as zavoDaily. Storing an id a second time replaces
    // the earlier row.
    Json request(const char* id, qint64 createdAt, const char* status, bool daily) {
        Json body{{"requestId", id}, {"maximumAcceptedCharge", 1.0}};
        if (!daily) {
            body["actionIds"] = {"a1"};
        }
        return stored(Json{{"requestId", id},
                           {"createdAt", createdAt},
                           {"businessDay", coffeeBusinessDay(createdAt)},
                           {"status", status},
                           {"body", body}});
    }
    // Uses the app's own formatter, so the expected rows hold in any time zone.
    static QString at(qint64 epochMillis) { return coffeeDate(Json(epochMillis)); }
};

TEST_F(CoffeeHistoryPageTest, KindsStatusesAndTheEmptyText) {
    const qint64 yesterday = coffeeTestNow - 86'400'000;
    request("r1", coffeeTestNow - 60'000, "SUCCEEDED", true);
    request("r2", coffeeTestNow - 120'000, "RUNNING", false);
    request("r3", yesterday, "PREPARED", true);
    request("r4", yesterday - 60'000, "NOT_FOUND", false);
    request("r5", yesterday - 120'000, "FAILED", false);
    auto* page = show(new CoffeeHistoryPage(container()));
    QAbstractItemModelTester tester(page->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(spinUntil([&] { return page->rowTexts().size() == 5; }));
    // Newest first. SUCCEEDED has no suffix, RUNNING and the Pro request in NOT_FOUND read as in
    // progress, and FAILED reads as incomplete. The Daily request still PREPARED from yesterday is
    // incomplete too, while yesterday's NOT_FOUND Pro request is not: age alone does not end a Pro
    // request.
    EXPECT_EQ(page->rowTexts(), (QStringList{
                                    "zavoDaily|" + at(coffeeTestNow - 60'000),
                                    "zavoPro|" + at(coffeeTestNow - 120'000) + " · 生成中",
                                    "zavoDaily|" + at(yesterday) + " · 未完成",
                                    "zavoPro|" + at(yesterday - 60'000) + " · 生成中",
                                    "zavoPro|" + at(yesterday - 120'000) + " · 未完成",
                                }));
    // The filter works on the rows already read, so no wait is needed: r1 and r3 are Daily, and
    // r2, r4 and r5 are Pro.
    page->setKind(QStringLiteral("Daily"));
    EXPECT_EQ(page->rowTexts().size(), 2);
    EXPECT_TRUE(page->chip("Daily")->isChecked());
    EXPECT_FALSE(page->chip("all")->isChecked());
    page->setKind(QStringLiteral("Pro"));
    EXPECT_EQ(page->rowTexts().size(), 3);

    signIn(QStringLiteral("u2"));
    // An empty list could also mean that the new account's read has not ended, so the empty text
    // is awaited as well.
    ASSERT_TRUE(spinUntil([&] { return page->rowTexts().isEmpty() && !page->emptyText().isEmpty(); }));
    EXPECT_EQ(page->emptyText(), "把每一次回顾，留在这里。");
    EXPECT_TRUE(page->chip("Pro")->isChecked()) << "the filter stays";
}

TEST_F(CoffeeHistoryPageTest, ARereadRebuildsOnlyTheRowWhoseRequestChanged) {
    request("r1", coffeeTestNow - 60'000, "RUNNING", false);
    request("r2", coffeeTestNow - 120'000, "SUCCEEDED", true);
    auto* page = show(new CoffeeHistoryPage(container()));
    QAbstractItemModelTester tester(page->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    ASSERT_TRUE(spinUntil([&] { return page->rowTexts().size() == 2; }));
    // Takes a request's position, which itemRow() turns into the model's row. The result is null
    // until the list has built that row's widget, hence the waits around its use.
    const auto rowView = [page](int position) {
        return page->list()->indexWidget(page->model()->index(page->model()->itemRow(position)));
    };
    ASSERT_TRUE(spinUntil([&] { return rowView(0) && rowView(1); }));
    // A QPointer turns null when its widget is deleted, so a new view that happens to get the old
    // address cannot be mistaken for the old one.
    QPointer<QWidget> running = rowView(0);
    QPointer<QWidget> done = rowView(1);
    // The key holds the id and not the status, so a request keeps its key when it finishes.
    EXPECT_EQ(page->model()->keys(), (QStringList{"request:r1", "request:r2"}));

    request("r1", coffeeTestNow - 60'000, "SUCCEEDED", false);
    // Must be attached before reload(), or a read that ends quickly would go unnoticed.
    QSignalSpy ended(page, &CoffeeHistoryPage::readEnded);
    page->reload().then([] {});
    ASSERT_TRUE(spinUntil([&] { return !ended.isEmpty(); }));
    // A replaced row has no widget for a moment. Without this wait the comparison below could pass
    // on a null view.
    ASSERT_TRUE(spinUntil([&] { return rowView(0) != nullptr; }));
    EXPECT_EQ(page->rowTexts().front(), "zavoPro|" + at(coffeeTestNow - 60'000));
    EXPECT_NE(rowView(0), running.data()) << "the request that finished shows its new status";
    EXPECT_EQ(rowView(1), done.data()) << "the unchanged request keeps its view";
}

}  // namespace
}  // namespace verdane::test
