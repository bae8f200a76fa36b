/*
 * Filters the events of a dialog's route and swallows those that would close it while mayClose_
 * says no. Filters sit on both objects: events on the dialog lead to attach(), which finds the
 * route, and close requests are judged on the route.
 */
#include "features/verdane/presentation/widgets/action_dialog_close_guard.h"

#include "core/widgets/dialogs/app_adaptive_dialog.h"

#include <QKeyEvent>
#include <QMouseEvent>

namespace verdane {

ActionDialogCloseGuard::ActionDialogCloseGuard(AppAdaptiveAlertDialog* dialog, std::function<bool()> mayClose)
    : QObject(dialog), dialog_(dialog), mayClose_(std::move(mayClose)) {
    dialog->installEventFilter(this);
    attach();
}

void ActionDialogCloseGuard::attach() {
    // The route can be missing when the constructor runs, so ParentChange and Show bring control
    // back here.
    AppDialogRoute* route = AppDialogRoute::of(dialog_);
    if (route == route_) {
        return;
    }
    if (route_) {
        route_->removeEventFilter(this);
    }
    route_ = route;
    if (route_) {
        route_->installEventFilter(this);
    }
}

bool ActionDialogCloseGuard::onBarrier(const QPoint& position) const {
    const QWidget* panel = dialog_->panel() ? dialog_->panel() : dialog_;
    // For a panel at (100, 80) sized 400 by 300, a press at (90, 100) is on the barrier.
    return !QRect(panel->mapTo(route_, QPoint(0, 0)), panel->size()).contains(position);
}

bool ActionDialogCloseGuard::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dialog_) {
        if (event->type() == QEvent::ParentChange || event->type() == QEvent::Show) {
            attach();
        }
        return false;
    }
    if (watched != route_) {
        return false;
    }
    bool closeRequest = false;
    switch (event->type()) {
        case QEvent::KeyPress: {
            const int key = static_cast<QKeyEvent*>(event)->key();
            closeRequest = key == Qt::Key_Escape || key == Qt::Key_Back;
            break;
        }
        case QEvent::MouseButtonPress:
            closeRequest =
                route_->barrierDismissible() && onBarrier(static_cast<QMouseEvent*>(event)->position().toPoint());
            break;
        case QEvent::Close:
            closeRequest = true;
            break;
        default:
            break;
    }
    if (!closeRequest || mayClose_()) {
        return false;
    }
    ++refused_;
    event->accept();
    // A key or mouse event stays accepted so that it does not travel on to a parent; a close event
    // must be ignored, since an accepted one closes the window.
    if (event->type() == QEvent::Close) {
        event->ignore();
    }
    return true;
}

}  // namespace verdane
