#pragma once
// A themed, shown window, runners for awaitable dialogs and menus, and waits
// for views to settle.
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/theme/app_theme.h"
#include "tests/support/async.h"

#include <QApplication>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

namespace verdane::test {

inline constexpr AppThemePreset allPresets[] = {AppThemePreset::classicLight, AppThemePreset::classicDark,
                                                AppThemePreset::liquidGlassLight, AppThemePreset::liquidGlassDark};

inline bool isGlass(AppThemePreset preset) {
    return preset == AppThemePreset::liquidGlassLight || preset == AppThemePreset::liquidGlassDark;
}

struct ThemedWindow {
    QWidget widget;
    explicit ThemedWindow(AppThemePreset preset, QSize size = {900, 600}) {
        AppTheme::apply(&widget, AppThemeFactory::build(preset));
        widget.resize(size);
        widget.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&widget));
    }
};

inline AppDialogRoute* shownRoute() {
    AppDialogRoute* found = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* r = qobject_cast<AppDialogRoute*>(w); r && r->isVisible() && !r->closing())
            found = r;
    }
    return found;
}

// The views are still: every shown dialog route has finished opening or
// closing, background work (image decoding) has ended and what it queued
// has run. Gallery pictures and checks that something did not change wait
// for this instead of for a time.
inline bool viewsSettled(int timeoutMs = 5000) {
    const bool settled = spinUntil(
        [] {
            if (QThreadPool::globalInstance()->activeThreadCount() > 0) {
                return false;
            }
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* route = qobject_cast<AppDialogRoute*>(w);
                if (route && route->isVisible() && (route->closing() || route->transitionValue() < 1.0)) {
                    return false;
                }
            }
            return true;
        },
        timeoutMs);
    runPendingEvents();
    return settled;
}

// Runs a dialog task to completion, acting on its route once it is shown.
template <typename T>
std::optional<T> runDialog(QCoro::Task<std::optional<T>> task, const std::function<void(AppDialogRoute*)>& act) {
    bool done = false;
    std::optional<T> result;
    task.then([&](std::optional<T> v) {
        result = std::move(v);
        done = true;
    });
    QTimer::singleShot(0, [&] {
        AppDialogRoute* route = shownRoute();
        ASSERT_NE(route, nullptr);
        act(route);
    });
    EXPECT_TRUE(QTest::qWaitFor([&] { return done; }, 3000));
    return result;
}

// Runs a menu to completion, acting once it is shown; the outer optional is
// empty when the menu never completed.
inline std::optional<std::optional<QVariant>> runMenu(QCoro::Task<std::optional<QVariant>> task,
                                                      const std::function<void()>& act) {
    std::optional<std::optional<QVariant>> result;
    task.then([&](std::optional<QVariant> v) { result = std::move(v); });
    QTimer::singleShot(0, act);
    EXPECT_TRUE(QTest::qWaitFor([&] { return result.has_value(); }, 3000));
    return result;
}

}  // namespace verdane::test
