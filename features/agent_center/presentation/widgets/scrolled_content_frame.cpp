/*
 * Limits one child to a maximum width in the expanded landscape layout and lifts the limit
 * otherwise. The limit is worked out again on construction, resize, show and a change of parent.
 */
#include "features/agent_center/presentation/widgets/scrolled_content_frame.h"

#include "core/layout/adaptive_layout.h"

#include <QEvent>
#include <QHBoxLayout>

namespace verdane {

ScrolledContentFrame::ScrolledContentFrame(QWidget* child, int maxWidth, QWidget* parent)
    : QWidget(parent), child_(child), maxWidth_(maxWidth) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addStretch(0);
    // The child's stretch takes the row's width first; what exceeds its maximum falls to the two
    // zero stretches, which centres it.
    row->addWidget(child_, 1);
    row->addStretch(0);
    place();
}

void ScrolledContentFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

bool ScrolledContentFrame::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) {
        place();
    }
    return QWidget::event(event);
}

void ScrolledContentFrame::place() {
    const int limit = AppAdaptiveLayout::isExpandedLandscape(this) ? maxWidth_ : QWIDGETSIZE_MAX;
    if (child_->maximumWidth() != limit) {
        child_->setMaximumWidth(limit);
    }
}

}  // namespace verdane
