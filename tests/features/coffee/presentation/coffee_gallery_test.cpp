// Pictures of the coffee review for a reviewer, in the light and dark looks:
// the open menu, the Pro page, the history, the result page running,
// succeeded, failed and not found, and the share page's long image and
// posters, into <build>/gallery/coffee-*.png.
#include "core/widgets/menus/app_toolbar_menu.h"
#include "core/widgets/share/share_canvas.h"
#include "features/coffee/application/coffee_quote_controller.h"
#include "features/coffee/application/coffee_result_controller.h"
#include "features/coffee/presentation/pages/coffee_history_page.h"
#include "features/coffee/presentation/pages/coffee_pro_page.h"
#include "features/coffee/presentation/pages/coffee_result_page.h"
#include "features/coffee/presentation/pages/coffee_share_page.h"
#include "features/coffee/presentation/widgets/coffee_menu_button.h"
#include "tests/features/coffee/presentation/coffee_views_fixture.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Walks the coffee pages through their states and saves a picture of each in both looks. A test
// first prepares what the service and the stored requests hold, then opens a page through the
// fixture's show(), moves coffeeTimers by hand and spins until the page is idle before picture()
// is called. The order matters, because a picture taken while a read or a quote is still under way
// would show a passing state. Rows made by row() feed the history and result pages, while
// invocation() decides what the service says about a reopened request.
const QString kReview = QStringLiteral(
    "## 今天的你\n\n你在早上主动帮邻居搬了东西，这份**主动**值得被看见。\n\n"
    "- 午休时读了二十页书\n- 给父母打了电话\n\n> 留一点时间，听听自己。\n\n"
    "明天可以试着在开会时先听完别人的话，再说出自己的想法。[了解更多](https://example.com)\n");

// The second member ends up in the file name, so the two must differ or the dark picture would
// overwrite the light one.
const std::pair<AppThemePreset, const char*> kLooks[] = {{AppThemePreset::classicLight, "light"},
                                                         {AppThemePreset::classicDark, "dark"}};

class CoffeeGalleryTest : public CoffeeViewsTest {
protected:
    // Starts from a request the repository prepared, so the id and body are real, and overrides
    // only the status and, if given, the partial text. A Daily request passes no ids and a Pro one
    // passes two; that is what tells the kinds apart.
    Json row(const char* status, bool daily, std::optional<QString> partial = {}) {
        const Json prepared = await(repository()->prepare(
            daily ? std::nullopt : std::optional<QStringList>(QStringList{"s1", "s2"}), 1.5));
        Json shown = prepared;
        shown["status"] = status;
        if (partial) {
            shown["partialText"] = partial->toStdString();
        }
        return stored(shown);
    }
    // Answers by path alone, whatever request id is asked for, so a call affects each request
    // looked up afterwards.
    void invocation(const char* status) {
        service().script({.method = "GET", .path = "/api/llm/invocations/by-request-id",
                          .envelope = Envelope{.data = {{"invocationId", "i1"}, {"status", status}}}});
    }
    // Both looks open from the same row. With startAtOnce the dark page therefore starts from the
    // prepared row again, although the light page has already sent that id, and has to reach the
    // same status.
    void result(const Json& shown, bool startAtOnce, const char* settledStatus, const QString& name) {
        for (const auto& [preset, look] : kLooks) {
            auto* page = show(new CoffeeResultPage(container(), CoffeeRequest::fromJson(shown), startAtOnce), preset);
            // The status alone is not enough: a RUNNING or FAILED row already carries the expected
            // status when the page opens, so the wait also needs the controller to be idle.
            EXPECT_TRUE(spinUntil([&] {
                return page->controller()->row().toJson().value("status", std::string()) == settledStatus &&
                       !page->controller()->busy();
            }));
            // Fires the timers that are due at once; the quote is then awaited so that the picture
            // shows no loading price.
            coffeeTimers->advance(std::chrono::milliseconds(0));
            EXPECT_TRUE(spinUntil([&] { return !page->controller()->quote()->loading(); }));
            picture(QStringLiteral("result-") + name + u'-' + QLatin1String(look));
        }
    }
};

TEST_F(CoffeeGalleryTest, MenuProAndHistory) {
    // The paths below are the folder plus a slash and a name, so an empty folder would send the
    // files to the root.
    ASSERT_FALSE(galleryFolder().isEmpty());
    seedServiceActions(6, 45, QDateTime::currentMSecsSinceEpoch());
    for (const auto& [preset, look] : kLooks) {
        auto* host = show(new QWidget, preset, {720, 420});
        auto* bar = new QHBoxLayout(host);
        bar->addStretch();
        auto* button = new CoffeeMenuButton(container(), host);
        bar->addWidget(button, 0, Qt::AlignTop);
        ASSERT_TRUE(viewsSettled());
        button->pressAnchor();
        coffeeTimers->advance(std::chrono::milliseconds(0));
        // Both are needed: the price for the Daily line and the panel for the grab below.
        ASSERT_TRUE(spinUntil([&] { return !button->quote()->loading() && button->menu()->panel(); }));
        ASSERT_TRUE(viewsSettled());
        // QWidget::grab() renders a widget and its children only, so the menu panel is grabbed by
        // itself and painted over the window's picture.
        QImage composed = window->grab().toImage();
        QPainter painter(&composed);
        QWidget* panel = button->menu()->panel();
        // The panel's origin goes through screen coordinates into the window's, which puts it
        // where the user sees it.
        painter.drawImage(window->mapFromGlobal(panel->mapToGlobal(QPoint(0, 0))), panel->grab().toImage());
        // Ends painting explicitly, since the painter would otherwise stay active on the image
        // while it is saved.
        painter.end();
        EXPECT_TRUE(composed.save(galleryFolder() + QStringLiteral("/coffee-menu-") + QLatin1String(look) + ".png"));
        button->menuController()->close();

        auto* pro = show(new CoffeeProPage(container(), nullptr, false), preset);
        // The list has to be loaded before "s2" can be picked from it.
        await(pro->load(true));
        pro->select(QStringLiteral("s2"), false);
        coffeeTimers->advance(std::chrono::milliseconds(300));
        ASSERT_TRUE(spinUntil([&] { return !pro->quote()->loading(); }));
        picture(QStringLiteral("pro-") + QLatin1String(look));
    }
    row("SUCCEEDED", true);
    row("RUNNING", false);
    // row() has stored this request already; storing it again with the same id replaces it. Five
    // writes thus leave the four rows awaited below.
    Json stale = row("PREPARED", true);
    // 86'400'000 ms is 24 hours. The time and the business day move back together, so the row
    // stays consistent and counts as a Daily request of an earlier day.
    stale["createdAt"] = coffeeTestNow - 86'400'000;
    stale["businessDay"] = coffeeBusinessDay(coffeeTestNow - 86'400'000);
    stored(stale);
    row("FAILED", false);
    for (const auto& [preset, look] : kLooks) {
        auto* history = show(new CoffeeHistoryPage(container()), preset);
        ASSERT_TRUE(spinUntil([&] { return history->rowTexts().size() == 4; }));
        picture(QStringLiteral("history-") + QLatin1String(look));
    }
}

TEST_F(CoffeeGalleryTest, ResultStates) {
    ASSERT_FALSE(galleryFolder().isEmpty());
    seedActionsRecordedNow(3);
    plan(Json{{"reply", kReview.toStdString()}});
    const Json daily = await(repository()->prepare(std::nullopt, 1.5));
    result(daily, true, "SUCCEEDED", QStringLiteral("succeeded"));
    // Has to run before any invocation() call: the request was never sent, so the service does not
    // know its id and the page settles as NOT_FOUND. A scripted answer would hide that.
    const Json unknown = row("UNKNOWN", false);
    result(unknown, false, "NOT_FOUND", QStringLiteral("not-found"));
    invocation("RUNNING");
    result(row("RUNNING", false, QStringLiteral("你在早上主动帮邻居搬了东西，")), false, "RUNNING",
           QStringLiteral("running"));
    // Clears the scripted RUNNING answer, which is for the same path as the FAILED one that
    // follows.
    service().reset();
    invocation("FAILED");
    result(row("FAILED", true, QStringLiteral("你在早上主动帮邻居搬了东西，这份主动")), false, "FAILED",
           QStringLiteral("failed"));
}

TEST_F(CoffeeGalleryTest, SharePage) {
    ASSERT_FALSE(galleryFolder().isEmpty());
    QString longText = kReview;
    for (int i = 0; i < 4; ++i) {
        longText += QStringLiteral("\n\n把日常的小事慢慢看清，留意自己在每一次选择里真正想要的东西，也给别人和自己多一点耐心。");
    }
    for (const auto& [preset, look] : kLooks) {
        auto* page = show(new CoffeeSharePage(container(), QStringLiteral("zavoDaily"), longText,
                                              QStringLiteral("2025-12-06 21:46")),
                          preset, {960, 900});
        // The save button becomes enabled once the page has its images, so it serves as the ready
        // signal.
        ASSERT_TRUE(spinUntil([&] { return page->saveButton()->isEnabled(); }));
        picture(QStringLiteral("share-long-") + QLatin1String(look));
        page->setPoster(true);
        picture(QStringLiteral("share-poster-") + QLatin1String(look));
    }
    // Each page was left in the poster layout by the loop, so the front sheet saved here is the
    // first poster, drawn at twice its size.
    auto* page = window->findChild<CoffeeSharePage*>();
    ASSERT_NE(page, nullptr);
    const QImage saved = page->sheets().front()->toImage(2.0);
    EXPECT_TRUE(saved.save(galleryFolder() + QStringLiteral("/coffee-share-saved.png")));
}

}  // namespace
}  // namespace verdane::test
