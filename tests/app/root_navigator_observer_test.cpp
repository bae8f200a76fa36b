/*
 * Counts how often RootNavigatorObserver calls its callback while a router without a window
 * navigates and a dialog opens over a plain widget. Moves between shell pages add nothing, a
 * dialog adds calls when it opens and closes, and moves to pages outside the shell add one each.
 */
#include "app/app_routes.h"
#include "app/root_navigator_observer.h"
#include "core/navigation/app_router.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "tests/support/async.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace verdane {
namespace {

TEST(RootNavigatorObserverTest, ReportsRootLevelMovesAndDialogsButNotPagesInsideTheShell) {
    bool signedIn = true;
    AppRouteInputs inputs;
    // Reads the variable on each call, so setting signedIn to false later changes what the router
    // sees without a new router.
    inputs.signedIn = [&] { return signedIn; };
    inputs.shell = [](QWidget* content) { return content; };
    AppRouter router(appRouterConfig(std::move(inputs)));
    int stops = 0;
    RootNavigatorObserver observer(router, [&] { ++stops; });
    auto settle = [] { test::runPendingEvents(); };

    router.go(QStringLiteral("/goals"));
    router.push(QStringLiteral("/settings"));
    settle();
    EXPECT_EQ(stops, 0);  // pages of the shell

    QWidget window;
    window.resize(600, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    bool closed = false;
    auto dialog = [](QWidget* over, bool& closed) -> QCoro::Task<> {
        AppDialogBuilder builder = [] { return new QLabel(QStringLiteral("over everything")); };
        auto dialog = showAppAnchoredDialog(over, std::move(builder));
        co_await std::move(dialog);
        closed = true;
    }(&window, closed);
    ASSERT_TRUE(QTest::qWaitFor([&] { return stops == 1; }, 1000));
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* route = qobject_cast<AppDialogRoute*>(top); route && route->isVisible()) {
            route->reject();
        }
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 2000));
    // Closing may report more than once, so this is a lower bound, and the later checks count from
    // the value noted in before.
    EXPECT_TRUE(QTest::qWaitFor([&] { return stops >= 2; }, 1000));

    const int before = stops;
    // Changed before going to /login, since that move is meant to happen signed out.
    signedIn = false;
    router.go(QStringLiteral("/login"));  // from the shell to a public page
    settle();
    EXPECT_EQ(stops, before + 1);
    router.push(QStringLiteral("/register"));
    settle();
    EXPECT_EQ(stops, before + 2);
}

}  // namespace
}  // namespace verdane
