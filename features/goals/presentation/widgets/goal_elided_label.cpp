/*
 * Cuts a label's text to a number of lines at its current width. full_ keeps the whole text, and
 * refit works out the shown part from it whenever text, width or font changes, so a widened label
 * gets its words back.
 */
#include "features/goals/presentation/widgets/goal_elided_label.h"

#include "core/widgets/controls/app_adaptive_input_decoration.h"

#include <QEvent>

namespace verdane {

GoalElidedLabel::GoalElidedLabel(QString text, int maxLines, QWidget* parent)
    : QLabel(parent), full_(std::move(text)), maxLines_(maxLines) {
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setAccessibleName(full_);
    QLabel::setText(full_);
}

void GoalElidedLabel::setFullText(QString text) {
    full_ = std::move(text);
    setAccessibleName(full_);
    refit();
}

// Measures the same cut that refit shows, so the height fits the text; the floor of 1 keeps a zero
// width out of the measuring.
int GoalElidedLabel::heightForWidth(int width) const {
    const QString shown = appTextWithinLines(full_, font(), std::max(1, width), maxLines_);
    return QFontMetrics(font()).boundingRect(QRect(0, 0, std::max(1, width), 100000), Qt::TextWordWrap, shown).height();
}

QSize GoalElidedLabel::minimumSizeHint() const { return {0, QFontMetrics(font()).height()}; }

void GoalElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    refit();
}

bool GoalElidedLabel::event(QEvent* event) {
    const bool result = QLabel::event(event);
    if (event->type() == QEvent::FontChange) {
        refit();
    }
    return result;
}

void GoalElidedLabel::refit() {
    const QString shown = appTextWithinLines(full_, font(), std::max(1, width()), maxLines_);
    // An unchanged cut is not set again, since every resize comes through here.
    if (shown != text()) {
        QLabel::setText(shown);
    }
    updateGeometry();
}

}  // namespace verdane
