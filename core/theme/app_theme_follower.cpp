#include "core/theme/app_theme_follower.h"

#include "core/theme/app_theme.h"

#include <QEvent>
#include <QWidget>

namespace verdane {

AppThemeFollower::AppThemeFollower(QWidget* widget, std::function<void()> apply)
    : QObject(widget), widget_(widget), apply_(std::move(apply)) {
    widget->installEventFilter(this);
    follow();
}

bool AppThemeFollower::eventFilter(QObject* watched, QEvent* event) {
    // A page kept out of the window while the theme changed learns of it only
    // when it is shown again.
    if (watched == widget_ && (event->type() == QEvent::ParentChange || event->type() == QEvent::Show ||
                               AppTheme::isThemeChange(event))) {
        follow();
    }
    return QObject::eventFilter(watched, event);
}

void AppThemeFollower::follow() {
    const std::shared_ptr<const AppTheme> theme = AppTheme::of(widget_);
    if (theme != applied_.lock()) {
        applied_ = theme;
        apply_();
    }
}

}  // namespace verdane
