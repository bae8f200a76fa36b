// The history page over the account's documents: the kind chips, the status
// suffixes (a Daily request of an earlier day that was never taken reads as
// incomplete), the empty text, and the new account's history after a switch.
#include "features/coffee/presentation/pages/coffee_history_page.h"
#include "tests/features/coffee/presentation/coffee_views_fixture.h"

#include <QPushButton>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

class CoffeeHistoryPageTest : public CoffeeViewsTest {
protected:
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
    ASSERT_TRUE(spinUntil([&] { return page->rowTexts().size() == 5; }));
    EXPECT_EQ(page->rowTexts(), (QStringList{
                                    "zavoDaily|" + at(coffeeTestNow - 60'000),
                                    "zavoPro|" + at(coffeeTestNow - 120'000) + " · 生成中",
                                    "zavoDaily|" + at(yesterday) + " · 未完成",
                                    "zavoPro|" + at(yesterday - 60'000) + " · 生成中",
                                    "zavoPro|" + at(yesterday - 120'000) + " · 未完成",
                                }));
    page->setKind(QStringLiteral("Daily"));
    EXPECT_EQ(page->rowTexts().size(), 2);
    EXPECT_TRUE(page->chip("Daily")->isChecked());
    EXPECT_FALSE(page->chip("all")->isChecked());
    page->setKind(QStringLiteral("Pro"));
    EXPECT_EQ(page->rowTexts().size(), 3);

    signIn(QStringLiteral("u2"));
    ASSERT_TRUE(spinUntil([&] { return page->rowTexts().isEmpty() && !page->emptyText().isEmpty(); }));
    EXPECT_EQ(page->emptyText(), "把每一次回顾，留在这里。");
    EXPECT_TRUE(page->chip("Pro")->isChecked()) << "the filter stays";
}

}  // namespace
}  // namespace verdane::test
