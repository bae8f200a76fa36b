#pragma once
// The yes-or-no question of the inspiration pages over the window: a title,
// a text, optionally more below it, "Cancel" and the caller's yes button.
#include <QCoroTask>
#include <QString>

#include <functional>

class QWidget;

namespace verdane {

struct InspirationConfirmation {
    QString title;
    QString text;
    QString yes;
    // Shown under the text, inside the scrolling body; none: nothing more.
    std::function<QWidget*()> more;
    int width = 0;  // 0: as wide as the content asks
};

// True only when the user answers yes.
QCoro::Task<bool> confirmInspiration(QWidget* context, InspirationConfirmation question);

}  // namespace verdane
