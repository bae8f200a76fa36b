/*
 * Opens the app with "u1" signed in before each test and gives the tests one themed window to put
 * a view in, while goals() and seeds() read the same container the views are built on. Dialogs are
 * top-level windows of their own, so they are looked up through the application's top-level
 * widgets, not among the window's children. Waiting is done by polling: a helper returns once its
 * condition holds, or gives null or false when the time is up. Seed the service before something
 * reads a controller.
 */
#pragma once
// The goal views of one signed-in user ("u1") in the app's container over the
// local test service, shown in a themed window; helpers that find the dialog
// on top and wait for the controllers.
#include "core/theme/app_theme.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/goals/application/custom_seed_controller.h"
#include "features/goals/application/goal_controller.h"
#include "features/goals/application/goal_providers.h"
#include "tests/features/goals/goal_service_fixture.h"
#include "tests/support/signed_in_app.h"
#include "tests/support/widget_fixture.h"

#include <QApplication>
#include <QTest>

namespace verdane::test {

class GoalViewsTest : public GoalSeedsOn<SignedInAppTest> {
protected:
    void SetUp() override {
        SignedInAppTest::SetUp();
        openApp({.signIn = QStringLiteral("u1")});
    }
    // Views go first and the base fixture last, because pages and dialogs were built on its
    // container. The widget list is a copy, so closing routes while walking it does no harm.
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (qobject_cast<AppDialogRoute*>(top)) {
                top->close();
            }
        }
        window_.reset();
        SignedInAppTest::TearDown();
    }

    // A second call replaces the window, and pointers to the old one or to widgets inside it
    // dangle from then on.
    QWidget* window(AppThemePreset preset = AppThemePreset::classicLight, QSize size = {900, 700}) {
        window_ = std::make_unique<ThemedWindow>(preset, size);
        publishApp(&window_->widget);
        return &window_->widget;
    }
    std::shared_ptr<GoalController> goals() { return container().read(goalControllerProvider); }
    std::shared_ptr<CustomSeedController> seeds() { return container().read(customSeedControllerProvider); }
    bool goalsLoaded() {
        return spinUntil([this] { return !goals()->state().isLoading && !goals()->state().isRefreshing; });
    }

    // The page of the dialog on top, once one is shown.
    template <typename Dialog>
    Dialog* topDialog(int timeoutMs = 3000) {
        // Set afresh on each poll, so a route that shows another type of page leaves null here and
        // the wait goes on.
        Dialog* found = nullptr;
        spinUntil(
            [&] {
                AppDialogRoute* route = shownRoute();
                found = route ? qobject_cast<Dialog*>(route->page()) : nullptr;
                return found != nullptr;
            },
            timeoutMs);
        return found;
    }
    QWidget* topDialogNamed(const QString& name) {
        QWidget* found = nullptr;
        spinUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* route = qobject_cast<AppDialogRoute*>(top);
                if (route && route->isVisible() && !route->closing() && route->page()->objectName() == name) {
                    found = route->page();
                }
            }
            return found != nullptr;
        });
        return found;
    }
    // A route that has begun to close counts as gone even while still visible. The page is only
    // compared by address, never dereferenced, so it may already be deleted.
    bool dialogGone(QWidget* page) {
        return spinUntil([&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                auto* route = qobject_cast<AppDialogRoute*>(top);
                if (route && route->isVisible() && !route->closing() && route->page() == page) {
                    return false;
                }
            }
            return true;
        });
    }
    // Empty when no bar is visible; with several visible, the last one found wins.
    static QString snackText(QWidget* window) {
        QString text;
        for (auto* bar : window->findChildren<RefreshSnackBar*>()) {
            if (bar->isVisible()) {
                text = bar->text();
            }
        }
        return text;
    }
    template <typename T = QWidget>
    static T* find(QWidget* root, const QString& name) {
        return root->findChild<T*>(name);
    }

    std::unique_ptr<ThemedWindow> window_;
};

}  // namespace verdane::test
