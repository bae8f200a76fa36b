/*
 * Sizes the dialog's scroll area to its content, up to the room its window leaves; the event
 * filter runs fit() again on show, on a new parent and on each layout request.
 */
#include "features/verdane/presentation/widgets/action_dialog_fit.h"

#include "core/widgets/dialogs/app_adaptive_dialog.h"

#include <QEvent>
#include <QScrollArea>

namespace verdane {

ActionDialogFit::ActionDialogFit(AppAdaptiveAlertDialog* dialog, int preferredWidth)
    : QObject(dialog), dialog_(dialog), preferredWidth_(preferredWidth) {
    dialog->installEventFilter(this);
}

bool ActionDialogFit::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dialog_ && (event->type() == QEvent::Show || event->type() == QEvent::ParentChange ||
                               event->type() == QEvent::LayoutRequest)) {
        fit();
    }
    return false;
}

void ActionDialogFit::fit() {
    auto* area = dialog_->findChild<QScrollArea*>(QStringLiteral("app-adaptive-dialog-content"));
    const QWidget* window = dialog_->window();
    if (!area || !area->widget() || !window) {
        return;
    }
    // The window less the dialog's insets, title and buttons.
    const int freeWidth = window->width() - 160;
    const int freeHeight = window->height() - 260;
    // In a 1000 by 700 window, 840 by 440 is free: a preferred width of 760 stays, and content 600
    // high gets 440.
    const int width = std::max(0, std::min(preferredWidth_, freeWidth));
    const int height =
        std::max(0, std::min(area->widget()->heightForWidth(width) > 0 ? area->widget()->heightForWidth(width)
                                                                       : area->widget()->sizeHint().height(),
                             freeHeight));
    // Setting the minimum size can cause another layout request, which comes back here; the
    // comparison ends that loop.
    if (area->minimumWidth() != width || area->minimumHeight() != height) {
        area->setMinimumSize(width, height);
    }
}

}  // namespace verdane
