#include "core/theme/app_theme_follower.h"

#include "core/theme/app_theme.h"

#include <QEvent>
#include <QWidget>

namespace verdane {

AppThemeFollower::AppThemeFollower(QWidget* widget, std::function<void()> apply)
    : QObject(widget), apply_(std::move(apply)) {
    widget->installEventFilter(this);
    apply_();
}

bool AppThemeFollower::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parent() && (event->type() == QEvent::ParentChange || AppTheme::isThemeChange(event))) {
        apply_();
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace verdane
