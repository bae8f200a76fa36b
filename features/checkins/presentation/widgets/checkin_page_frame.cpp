/*
 * Provides the common frame of the check-in pages, an app bar above a scrolling column of limited
 * width, and a few label and button helpers. The page supplies a function for the bar's
 * parameters, and the frame calls it whenever the bar has to be made again: on request, on a
 * language change or when the title's centring flips. The page owns the column's content and
 * refills it after `resetColumn()`, for instance in answer to `localeChanged`.
 */
#include "features/checkins/presentation/widgets/checkin_page_frame.h"

#include "core/layout/adaptive_layout.h"
#include "core/widgets/refresh/app_pull_to_refresh.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace verdane {

// The bar function is already called here, so it must not rely on the caller's pointer to this
// frame. An empty `pullRefresh` leaves the pull gesture out.
CheckinPageFrame::CheckinPageFrame(std::function<AppRefreshAppBar::Params()> bar, int maxWidth,
                                   std::function<QCoro::Task<>()> pullRefresh, QWidget* parent)
    : QWidget(parent), barParams_(std::move(bar)), maxWidth_(maxWidth) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    bar_ = new AppRefreshAppBar(barParams());
    layout->addWidget(bar_);
    area_ = new QScrollArea;
    area_->setWidgetResizable(true);
    area_->setFrameShape(QFrame::NoFrame);
    layout->addWidget(area_, 1);
    auto* outer = new QWidget;
    auto* centring = new QHBoxLayout(outer);
    centring->setContentsMargins(16, 12, 16, 24);
    content_ = new QWidget;
    content_->setMaximumWidth(maxWidth_);
    // Only the vertical alignment is set, so the content fills the width up to its maximum and is
    // centred beyond that. With 1400 px and a maximum of 1180, the margins leave 1368 and about 94
    // px remain on each side.
    centring->addWidget(content_, 1, Qt::AlignTop);
    auto* holder = new QVBoxLayout(content_);
    holder->setContentsMargins(0, 0, 0, 0);
    column_ = new QVBoxLayout;
    column_->setSpacing(12);
    holder->addLayout(column_);
    // The stretch packs the items at the top. It sits in `holder`, not in `column_`, so emptying
    // the column does not remove it and pages can just append.
    holder->addStretch(1);
    area_->setWidget(outer);
    if (pullRefresh) {
        new AppPullToRefresh(area_, std::move(pullRefresh));
    }
}

void CheckinPageFrame::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LocaleChange) {
        return;
    }
    // The bar is replaced before the signal, so the page refills under a bar in the new language.
    rebuildBar();
    Q_EMIT localeChanged();
}

AppRefreshAppBar::Params CheckinPageFrame::barParams() {
    AppRefreshAppBar::Params params = barParams_();
    // Remembers which layout this bar was made for; `resizeEvent()` compares against it. The
    // page's own `centreTitle` is overwritten.
    barCentred_ = centresWhenExpanded_ && AppAdaptiveLayout::isExpandedLandscape(this);
    params.centreTitle = barCentred_;
    return params;
}

void CheckinPageFrame::centreTitleWhenExpanded() {
    centresWhenExpanded_ = true;
    rebuildBar();
}

void CheckinPageFrame::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Rebuilds only when the answer flips, not at every step of a resize.
    if (centresWhenExpanded_ && AppAdaptiveLayout::isExpandedLandscape(this) != barCentred_) {
        rebuildBar();
    }
}

void CheckinPageFrame::rebuildBar() {
    auto* layout = static_cast<QVBoxLayout*>(this->layout());
    QWidget* fresh = new AppRefreshAppBar(barParams());
    layout->replaceWidget(bar_, fresh);
    // Deletion waits for the event loop, so the old bar is hidden now to keep it from showing
    // meanwhile.
    bar_->hide();
    bar_->deleteLater();
    bar_ = fresh;
}

QVBoxLayout* CheckinPageFrame::resetColumn() {
    // Taking an item out of a layout does not delete its widget, so widgets and items are disposed
    // of separately. Widgets go through `deleteLater()` because the call may come from one of
    // them, such as a retry button.
    while (QLayoutItem* item = column_->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        } else if (QLayout* inner = item->layout()) {
            // The walk goes one level down, so a layout added to the column should hold its
            // widgets directly.
            while (QLayoutItem* child = inner->takeAt(0)) {
                if (child->widget()) {
                    child->widget()->deleteLater();
                }
                delete child;
            }
        }
        // For a nested layout the item is the layout itself, so this deletes it too.
        delete item;
    }
    return column_;
}

QWidget* checkinSectionLabel(const QString& text, bool bold, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    if (bold) {
        QFont font = label->font();
        font.setBold(true);
        label->setFont(font);
    }
    return label;
}

QPushButton* checkinFilledButton(const QString& text, const char* objectName, QWidget* lead, QWidget* parent) {
    constexpr int kLeadInset = 16;
    constexpr int kLeadGap = 8;
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setProperty("buttonRole", QStringLiteral("filled"));
    if (lead) {
        // Lets clicks on the icon reach the button beneath it.
        lead->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The button draws its own text and ignores the layout placed on it, so padding has to
        // make room: a lead 20 px wide gives 16 + 20 + 8 = 44 px.
        const int room = kLeadInset + lead->sizeHint().width() + kLeadGap;
        button->setStyleSheet(QStringLiteral("QPushButton { padding-left: %1px; }").arg(room));
        auto* face = new QHBoxLayout(button);
        face->setContentsMargins(kLeadInset, 0, 0, 0);
        face->addWidget(lead, 0, Qt::AlignVCenter);
        face->addStretch(1);
    }
    return button;
}

QPushButton* checkinTextButton(const QString& text, const char* objectName, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setFlat(true);
    return button;
}

}  // namespace verdane
