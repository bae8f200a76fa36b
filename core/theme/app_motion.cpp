#include "core/theme/app_motion.h"

#include "core/di/guard.h"
#include "core/theme/app_media_data.h"
#include "core/theme/app_scope.h"

#include <QPropertyAnimation>
#include <QScrollBar>

#include <qcorosignal.h>

namespace verdane {
namespace {
constexpr const char* motionKey = "verdaneElegantMotion";
}

void AppElegantMotionScope::publish(QWidget* root, bool enabled) {
    if (root->property(motionKey).isValid() && root->property(motionKey).toBool() == enabled) {
        return;
    }
    setScopeValue(root, motionKey, enabled);
}

bool AppElegantMotionScope::enabledOf(const QWidget* widget) {
    return nearestScopeValue<bool>(widget, motionKey).value_or(true);
}

bool AppMotion::reduce(const QWidget* widget) {
    if (!AppElegantMotionScope::enabledOf(widget)) {
        return true;
    }
    const auto media = AppMediaData::maybeOf(widget);
    return media && (media->disableAnimations || media->accessibleNavigation);
}

std::chrono::milliseconds AppMotion::duration(const QWidget* widget, std::chrono::milliseconds requested) {
    return reduce(widget) ? std::chrono::milliseconds{0} : requested;
}

QCoro::Task<> AppMotion::scrollTo(QScrollBar* scrollBar, std::chrono::milliseconds duration, int offset) {
    if (!scrollBar) {
        co_return;
    }
    if (duration.count() <= 0) {
        scrollBar->setValue(offset);
        co_return;
    }
    // Not a child of the scroll bar: when the scroll bar dies the animation
    // stops (and finishes) instead of vanishing under the wait.
    const auto animation = guardOf(new QPropertyAnimation(scrollBar, "value"));
    animation->setDuration(int(duration.count()));
    animation->setEndValue(offset);
    animation->setEasingCurve(QEasingCurve::OutCubic);
    animation->start();
    // The bounded wait also ends when the scroll bar (and its animation) dies.
    auto signalled = qCoro(animation.get(), &QAbstractAnimation::finished, duration + std::chrono::milliseconds{250});
    co_await std::move(signalled);
    delete animation.get();
}

}  // namespace verdane
