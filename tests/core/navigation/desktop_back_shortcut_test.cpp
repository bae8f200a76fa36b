/*
 * Sends real key events and checks what a single Escape undoes. One test counts the steps of a
 * bare DesktopBackShortcut, and another calls handleDesktopBackNavigation with a hand-made
 * DesktopBackRouter. The others use RoutedWindow, which joins an AppRouter, its RouterView, a
 * toolbar menu and the shortcut. There escape() picks the widget that gets the key and waits until
 * the shortcut is no longer busy, so the router's path can be read straight after it.
 */
#include "core/navigation/app_router.h"
#include "core/navigation/desktop_back_shortcut.h"
#include "core/navigation/router_view.h"
#include "core/widgets/dialogs/app_page_route.h"
#include "core/widgets/menus/app_toolbar_menu.h"

#include "tests/support/async.h"

#include <QApplication>
#include <QCoroTimer>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane {
namespace {

using namespace std::chrono_literals;

TEST(DesktopBackShortcutTest, EscapeRunsOneBackStepAtATimeAndNoControlSeesIt) {
    int steps = 0;
    DesktopBackShortcut shortcut([&] {
        // The counter is passed as a parameter instead of being captured: the inner lambda is a
        // temporary, so a capture would be gone once the coroutine suspends, while parameters live
        // in its frame.
        return [](int& steps) -> QCoro::Task<> {
            ++steps;
            // Keeps the step unfinished for 50 ms, so the second press below arrives while the
            // first step is still running.
            auto pause = QCoro::sleepFor(50ms);
            co_await std::move(pause);
        }(steps);
    });
    QLineEdit field;
    field.show();
    field.setFocus();
    QTest::keyClick(&field, Qt::Key_Escape);
    QTest::keyClick(&field, Qt::Key_Escape);
    EXPECT_EQ(steps, 1);
    EXPECT_TRUE(shortcut.busy());
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shortcut.busy(); }, 1000));
    // With the first step over, a press counts again, which shows that the block lasts as long as
    // the step and no longer.
    QTest::keyClick(&field, Qt::Key_Escape);
    EXPECT_EQ(steps, 2);
    QTest::keyClick(&field, Qt::Key_A);
    EXPECT_EQ(field.text(), QStringLiteral("a"));
}

TEST(DesktopBackNavigationTest, ProfileGoesHomeOtherSectionsStay) {
    struct Case {
        bool popped;
        QString path;
        std::optional<QString> wentTo;
    };
    // Only the first row navigates: on /profile with nothing popped it goes to /verdane. A
    // successful pop on the same path, or a failed one on /practice, must leave went empty.
    for (const Case& c : {Case{false, QStringLiteral("/profile"), QStringLiteral("/verdane")},
                          Case{true, QStringLiteral("/profile"), std::nullopt},
                          Case{false, QStringLiteral("/practice"), std::nullopt}}) {
        std::optional<QString> went;
        DesktopBackRouter router{[&] { return [](bool popped) -> QCoro::Task<bool> { co_return popped; }(c.popped); },
                                 [&] { return c.path; }, [&](QString to) { went = to; }};
        test::await(handleDesktopBackNavigation(router));
        EXPECT_EQ(went, c.wentTo);
    }
}

// A routed window with a pushed page, a toolbar menu on it and Escape wired
// to the back step, as the app root wires it.
struct RoutedWindow {
    // The router is declared before the window and the shortcut because both use it; members are
    // destroyed in reverse order, so it also outlives them.
    AppRouter router{[] {
        RouterConfig config;
        config.initialLocation = QStringLiteral("/profile");
        for (const char* path : {"/profile", "/verdane", "/detail"}) {
            config.routes.push_back(
                GoRoute{QString::fromLatin1(path), {}, [](const RouteState& state) { return new QLabel(state.path); }});
        }
        return config;
    }()};
    QWidget window;
    // Created without a parent; the layout in the constructor hands it and the menu to the window,
    // which then deletes them.
    RouterView* view = new RouterView(router);
    AppToolbarMenu* menu = nullptr;
    DesktopBackShortcut shortcut{[this] { return handleDesktopBackNavigation(desktopBackRouterOf(router)); }};

    RoutedWindow() {
        auto* layout = new QVBoxLayout(&window);
        menu = new AppToolbarMenu({new QLabel(QStringLiteral("Edit"))},
                                  [](AppToolbarMenu*, AppMenuController*) { return new QToolButton; }, {.width = 200});
        layout->addWidget(menu);
        layout->addWidget(view);
        window.resize(600, 400);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // QTest delivers a key to the widget it is given, so the target is chosen here: an open popup
    // first, then a modal dialog, then the window itself.
    void escape() {
        QWidget* target = QApplication::activePopupWidget();
        if (!target)
            target = QApplication::activeModalWidget();
        if (!target)
            target = &window;
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !shortcut.busy(); }, 1000));
    }
};

TEST(DesktopBackNavigationTest, EscapeClosesTheTopMostThingFirst) {
    RoutedWindow routed;
    routed.router.push(QStringLiteral("/detail"));
    routed.menu->controller()->open();
    ASSERT_NE(routed.menu->panel(), nullptr);

    routed.escape();  // the open menu, not the page
    EXPECT_FALSE(routed.menu->controller()->isOpen());
    EXPECT_EQ(routed.menu->panel(), nullptr);
    EXPECT_EQ(routed.router.path(), QStringLiteral("/detail"));

    auto* dialog = new QDialog(&routed.window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The dialog may be deleted as soon as it closes, so later checks ask this guard, and either
    // null or hidden counts as closed.
    QPointer<QDialog> dialogGuard(dialog);
    dialog->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == dialog; }, 1000));
    routed.escape();  // the dialog, not the page beneath
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogGuard || !dialogGuard->isVisible(); }, 1000));
    EXPECT_EQ(routed.router.path(), QStringLiteral("/detail"));

    routed.escape();  // the pushed page
    EXPECT_EQ(routed.router.path(), QStringLiteral("/profile"));

    routed.escape();  // nothing left to pop on the profile section: home
    EXPECT_EQ(routed.router.path(), QStringLiteral("/verdane"));
    // On /verdane a further press has nothing to pop and no other section to go to, so the path
    // stays.
    routed.escape();
    EXPECT_EQ(routed.router.path(), QStringLiteral("/verdane"));
}

TEST(DesktopBackNavigationTest, ADialogOpenedOverAPushedPageClosesBeforeThePage) {
    RoutedWindow routed;
    routed.router.push(QStringLiteral("/detail"));
    // Pushed on the view and not through router.push(), so the router's path remains /detail
    // whether this page is open or closed.
    QPointer<AppPageRoute> pushed = AppPageRoute::push(routed.view, new QLabel(QStringLiteral("Pushed")));
    ASSERT_TRUE(pushed && pushed->isVisible());

    auto* dialog = new QDialog(&routed.window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<QDialog> dialogGuard(dialog);
    dialog->open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeModalWidget() == dialog; }, 1000));
    routed.escape();  // the dialog, though the pushed page's entry is older
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialogGuard || !dialogGuard->isVisible(); }, 1000));
    ASSERT_TRUE(pushed);
    EXPECT_TRUE(pushed->isVisible());

    routed.escape();  // then the pushed page, and the routed page stays
    EXPECT_TRUE(!pushed || !pushed->isVisible());
    EXPECT_EQ(routed.router.path(), QStringLiteral("/detail"));
}

}  // namespace
}  // namespace verdane
