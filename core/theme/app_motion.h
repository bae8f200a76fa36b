#pragma once
// How long the app animates: every animation length passes through
// AppMotion::duration, which is zero while motion is reduced.
#include <QCoroTask>

#include <chrono>

class QWidget;
class QScrollBar;

namespace verdane {

// The elegant-motion flag published above a page.
struct AppElegantMotionScope {
    static void publish(QWidget* root, bool enabled);
    // The nearest published flag; true outside any scope.
    static bool enabledOf(const QWidget* widget);
};

struct AppMotion {
    static constexpr std::chrono::milliseconds defaultDuration{200};

    static bool reduce(const QWidget* widget);
    static std::chrono::milliseconds duration(const QWidget* widget,
                                              std::chrono::milliseconds requested = defaultDuration);
    // Animates `scrollBar` to `offset` (ease-out cubic); a zero duration jumps;
    // no scroll bar completes at once.
    static QCoro::Task<> scrollTo(QScrollBar* scrollBar, std::chrono::milliseconds duration, int offset);
};

}  // namespace verdane
