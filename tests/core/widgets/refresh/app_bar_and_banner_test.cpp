// The refresh app bar's leading area and height, and the form error banner.
#include "core/error/app_exceptions.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/diagnostics/app_form_error_banner.h"
#include "core/widgets/refresh/app_refresh_app_bar.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icons/verdane_glyph_icon.h"
#include "core/widgets/refresh/desktop_back_refresh_leading.h"
#include "tests/support/async.h"

#include <QApplication>
#include <QLabel>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Tallies how often the refresh and close callbacks run. The callbacks hold a reference to it, so
// each test declares it before the bars that use it and it is destroyed after them.
struct Counters {
    int refreshes = 0;
    int closes = 0;
};

// Takes the route by value, so installing the counting callback changes a private copy and leaves
// the caller's table entry untouched. With no route given, nothing increments closes.
AppRefreshAppBar::Params barParams(Counters& counters, std::optional<AppBarRoute> route) {
    AppRefreshAppBar::Params params;
    params.title = QStringLiteral("打卡记录");
    params.refresh = [&counters] {
        ++counters.refreshes;
        // The count goes up before the task is made, so it can be read right after the click. The
        // inner lambda captures nothing, which matters because the lambda object is gone once the
        // call returns, while a coroutine would still refer to its captures.
        return []() -> QCoro::Task<> { co_return; }();
    };
    params.refreshTooltip = QStringLiteral("刷新");
    if (route) {
        route->maybeClose = [&counters] { ++counters.closes; };
    }
    params.route = std::move(route);
    return params;
}

// Having no route and having a route that offers no dismissal must look the same: no back button
// and a 56 wide leading area. Only offersDismissal = true adds the button and widens the area by
// 48, to 104.
TEST(AppRefreshAppBarTest, LeadingAreaByWhetherThePageCanGoBack) {
    const struct {
        const char* name;
        std::optional<AppBarRoute> route;
        bool back;
        int leadingWidth;
    } cases[] = {
        {"no route", std::nullopt, false, 56},
        {"first page of a section", AppBarRoute{.offersDismissal = false}, false, 56},
        {"pushed page", AppBarRoute{.offersDismissal = true}, true, 104},
    };
    for (const auto& c : cases) {
        // Fresh counters for each case keep the expected counts at exactly 1.
        Counters counters;
        AppRefreshAppBar bar(barParams(counters, c.route));
        bar.resize(600, bar.sizeHint().height());
        bar.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&bar));
        EXPECT_EQ(bar.canGoBack(), c.back) << c.name;
        EXPECT_EQ(bar.leading()->width(), c.leadingWidth) << c.name;
        // The lookup gives null when no child has this name, so the pointer itself shows whether
        // the button was built.
        auto* back = bar.findChild<QToolButton*>(QStringLiteral("desktop-back-button"));
        EXPECT_EQ(back != nullptr, c.back) << c.name;
        if (back) {
            // The arrow of the application's own symbol font, not the desktop style's icon.
            EXPECT_EQ(back->icon().pixmap(24).toImage(),
                      verdaneGlyphIcon(arrowBackCodePoint, AppTheme::of(back)->scheme.onSurfaceVariant, 24)
                          .pixmap(24)
                          .toImage())
                << c.name;
        }
        auto* refresh = bar.findChild<DesktopRefreshButton*>();
        ASSERT_NE(refresh, nullptr) << c.name;
        EXPECT_EQ(refresh->toolTip(), QStringLiteral("刷新"));
        EXPECT_TRUE(bar.leading()->geometry().contains(refresh->geometry().center())) << c.name;
        QTest::mouseClick(refresh, Qt::LeftButton);
        EXPECT_EQ(counters.refreshes, 1) << c.name;
        if (back) {
            // Back and refresh sit side by side, back first.
            EXPECT_LT(back->geometry().right(), refresh->geometry().left()) << c.name;
            QTest::mouseClick(back, Qt::LeftButton);
            EXPECT_EQ(counters.closes, 1) << c.name;
        }
        EXPECT_EQ(bar.findChild<QLabel*>(QStringLiteral("app-refresh-app-bar-title"))->text(),
                  QStringLiteral("打卡记录"));
    }
}

// Without a route given, the bar asks the route around it once shown.
TEST(AppRefreshAppBarTest, EnclosingRouteDecidesAndClosesThePage) {
    Counters counters;
    // Builds a new page on each call and gives its bar no route, so whatever canGoBack reports
    // must come from the surroundings.
    auto barPage = [&counters](const RouteState&) -> QWidget* {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(new AppRefreshAppBar(barParams(counters, std::nullopt)));
        layout->addStretch();
        return page;
    };
    RouterConfig config;
    config.initialLocation = QStringLiteral("/records");
    config.routes.push_back(GoRoute{QStringLiteral("/records"), {}, barPage, {}});
    config.routes.push_back(GoRoute{QStringLiteral("/records/:id"), {}, barPage, {}});
    AppRouter router(std::move(config));
    RouterView view(router);
    view.resize(600, 400);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    // Both helpers search the current page again on each call, because navigation changes which
    // page is current and a stored pointer would keep referring to the earlier one.
    auto barOf = [&] { return view.currentPage()->findChild<AppRefreshAppBar*>(); };
    auto backOf = [&] { return barOf()->findChild<QToolButton*>(QStringLiteral("desktop-back-button")); };
    EXPECT_FALSE(barOf()->canGoBack());
    EXPECT_EQ(backOf(), nullptr);

    router.push(QStringLiteral("/records/7"));
    ASSERT_TRUE(test::spinUntil([&] { return barOf()->isVisible(); }));
    EXPECT_TRUE(barOf()->canGoBack());
    EXPECT_EQ(barOf()->leading()->width(), 104);
    ASSERT_NE(backOf(), nullptr);
    QTest::mouseClick(backOf(), Qt::LeftButton);
    // Read straight after the click without spinning the event loop, so the back button has to
    // update the location synchronously.
    EXPECT_EQ(router.location(), QStringLiteral("/records"));

    // A page shown in a dialog route closes through the route.
    bool closed = false;
    auto dialog = showAppAnchoredDialog(&view, [&counters] {
        auto* page = new QWidget;
        auto* layout = new QVBoxLayout(page);
        layout->addWidget(new AppRefreshAppBar(barParams(counters, std::nullopt)));
        return page;
    });
    // Sets closed only when the dialog ends without a value. A dialog that returned a result would
    // leave it false, and the wait below would fail.
    dialog.then([&](std::optional<QVariant> value) { closed = !value.has_value(); });
    AppRefreshAppBar* dialogBar = nullptr;
    ASSERT_TRUE(test::spinUntil([&] {
        // The dialog route is looked for among the application's top-level windows, and the search
        // repeats until its bar is visible.
        for (auto* bar : QApplication::topLevelWidgets()) {
            if (auto* route = qobject_cast<AppDialogRoute*>(bar); route && route->isVisible()) {
                dialogBar = route->findChild<AppRefreshAppBar*>();
            }
        }
        return dialogBar && dialogBar->isVisible();
    }));
    EXPECT_TRUE(dialogBar->canGoBack());
    QTest::mouseClick(dialogBar->findChild<QToolButton*>(QStringLiteral("desktop-back-button")), Qt::LeftButton);
    EXPECT_TRUE(test::spinUntil([&] { return closed; }));
    // The counting callback is installed only on a route passed to barParams, and no bar here got
    // one, so both closes went through the enclosing route.
    EXPECT_EQ(counters.closes, 0);
}

TEST(AppRefreshAppBarTest, PreferredHeightCountsTheTabBar) {
    Counters counters;
    AppRefreshAppBar plain(barParams(counters, std::nullopt));
    EXPECT_EQ(plain.preferredHeight(), 56);
    EXPECT_EQ(plain.sizeHint().height(), 56);

    auto params = barParams(counters, std::nullopt);
    // The raw pointer is kept because params is moved into the bar, and the test measures this
    // same widget afterwards.
    auto* tabs = new QTabBar;
    tabs->addTab(QStringLiteral("全部"));
    tabs->addTab(QStringLiteral("本周"));
    params.tabBar = tabs;
    params.actions = {new QToolButton};
    AppRefreshAppBar tabbed(std::move(params));
    const int tabHeight = tabs->sizeHint().height();
    // A zero height would let the next check pass even if the bar ignored its tabs.
    ASSERT_GT(tabHeight, 0);
    EXPECT_EQ(tabbed.preferredHeight(), 56 + tabHeight);
    tabbed.resize(600, tabbed.preferredHeight());
    tabbed.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&tabbed));
    // The tabs start directly below the 56 high toolbar row.
    EXPECT_EQ(tabs->geometry().top(), 56);
}

TEST(AppFormErrorBannerTest, HeightLimitFollowsTheWindow) {
    // The limits fit 22% of the window height, rounded down and held between 64 and 144. For
    // example, 654 gives 143.88, so 143, while 655 gives 144.1, so 144; 200 would give 44 and is
    // raised to 64.
    const std::pair<int, int> cases[] = {{200, 64}, {291, 64}, {400, 88}, {654, 143}, {655, 144}, {2000, 144}};
    for (const auto& [window, limit] : cases) {
        EXPECT_EQ(AppFormErrorBanner::maximumHeightFor(window), limit) << window;
    }

    QWidget window;
    window.resize(360, 400);
    auto* layout = new QVBoxLayout(&window);
    QString longText;
    // Forty repeats make the text long enough to press against the height limit in a 360 wide
    // window.
    for (int i = 0; i < 40; ++i) {
        longText += QStringLiteral("保存失败，请检查网络后重试。");
    }
    auto* banner = new AppFormErrorBanner(std::make_exception_ptr(NetworkException(QStringLiteral("x"))), longText);
    layout->addWidget(banner);
    layout->addStretch();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // The given message replaces the exception's own text, and text() returns it whole even though
    // the height is capped.
    EXPECT_EQ(banner->text(), longText);
    // The window is 400 high, so the limit is 88.
    EXPECT_LE(banner->height(), 88);
    EXPECT_GE(banner->height(), 64);
}

TEST(AppFormErrorBannerTest, WithoutAMessageShowsTheErrorsOwnText) {
    QWidget window;
    // Set before the banner is created, since a child widget takes its locale from its parent.
    window.setLocale(QLocale(QLocale::Chinese, QLocale::China));
    auto* banner = new AppFormErrorBanner(std::make_exception_ptr(BusinessException(QStringLiteral("名称已存在"))),
                                          std::nullopt, &window);
    // Checks for containment only, so the banner may put other wording around the error's text.
    EXPECT_TRUE(banner->text().contains(QStringLiteral("名称已存在"))) << banner->text().toStdString();
    // A null exception pointer is accepted when a message is supplied.
    AppFormErrorBanner given(nullptr, QStringLiteral("暂时无法保存，已保留填写内容，请重试。"));
    EXPECT_EQ(given.text(), QStringLiteral("暂时无法保存，已保留填写内容，请重试。"));
}

}  // namespace
}  // namespace verdane
