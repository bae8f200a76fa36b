/*
 * Holds the widgets that stay while a page rebuilds its content: the bar's holder, the scroll area
 * and the body's column. On the first show and on theme or language changes event() calls the
 * page's render step, which can refill the bar and body through setAppBar() and clearBody().
 * clearBody() also notes the scroll offset and restores it after the new content is laid out.
 */
#include "features/practice/presentation/widgets/calendar_page_frame.h"

#include "core/theme/app_scope.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace verdane {

QWidget* calendarCentred(QWidget* content, int maxWidth) {
    auto* centred = new QWidget;
    auto* row = new QHBoxLayout(centred);
    row->setContentsMargins(0, 0, 0, 0);
    content->setMaximumWidth(maxWidth);
    // Only the top is named as alignment, so the content fills the row up to its maximum and the
    // rest is split: a row of 1000 with a maximum of 760 leaves 120 on each side. A horizontal
    // alignment would shrink it to its size hint.
    row->addWidget(content, 1, Qt::AlignTop);
    return centred;
}

CalendarPageFrame::CalendarPageFrame(int maxWidth, std::function<void()> render, QWidget* parent)
    : QWidget(parent), render_(std::move(render)), maxWidth_(maxWidth) {
    appBarHolder_ = new QWidget;
    auto* barLayout = new QVBoxLayout(appBarHolder_);
    barLayout->setContentsMargins(0, 0, 0, 0);
    bodyWidget_ = new QWidget;
    body_ = new QVBoxLayout(bodyWidget_);
    body_->setContentsMargins(16, 16, 16, 24);
    body_->setSpacing(12);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setWidget(calendarCentred(bodyWidget_, maxWidth));
    scroll_->widget()->setAutoFillBackground(false);
    scroll_->viewport()->setAutoFillBackground(false);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    layout_->addWidget(appBarHolder_);
    layout_->addWidget(scroll_, 1);
}

void CalendarPageFrame::setAppBar(AppRefreshAppBar::Params params) {
    while (QLayoutItem* item = appBarHolder_->layout()->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden at once so the old bar does not show beside the new one, and deleted later
            // because one of its buttons may be running this call.
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
    appBarHolder_->layout()->addWidget(new AppRefreshAppBar(std::move(params), appBarHolder_));
}

void CalendarPageFrame::clearBody() {
    // The views made anew stand where the old ones stood: the scroll offset comes back once they are laid
    // out, so a button that rebuilt the page (a check, a choice) keeps its place under the pointer.
    if (!keptOffset_) {
        keptOffset_ = scroll_->verticalScrollBar()->value();
        restoreOffset(true);
    }
    while (QLayoutItem* item = body_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        delete item;
    }
}

void CalendarPageFrame::restoreOffset(bool again) {
    QTimer::singleShot(0, this, [guard = QPointer<CalendarPageFrame>(this), again] {
        if (!guard || !guard->keptOffset_) {
            return;
        }
        // Carries out pending layout work now, so that the bar's maximum below belongs to the new
        // content.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QScrollBar* bar = guard->scroll_->verticalScrollBar();
        // The new views show themselves on a turn queued after this one: one more turn, and their height holds.
        if (bar->maximum() < *guard->keptOffset_ && again) {
            guard->restoreOffset(false);
            return;
        }
        // If the new body is shorter the bar limits the value: an offset of 900 with a maximum of
        // 600 ends at 600.
        bar->setValue(*guard->keptOffset_);
        guard->keptOffset_.reset();
    });
}

// Adds below what is there and replaces nothing, so it is meant to be called once.
void CalendarPageFrame::setFooter(QWidget* footer) { layout_->addWidget(calendarCentred(footer, maxWidth_)); }

bool CalendarPageFrame::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    const bool firstShow = event->type() == QEvent::Show && !shown_;
    if (firstShow || event->type() == AppScopeChangedEvent::eventType() || event->type() == QEvent::LocaleChange) {
        // Set before rendering, so a show event arriving meanwhile is not taken for the first. A
        // theme or language change before the first show renders too but leaves the flag unset.
        shown_ = shown_ || firstShow;
        if (render_) {
            render_();
        }
    }
    return handled;
}

}  // namespace verdane
