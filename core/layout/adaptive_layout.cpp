/*
 * Decides when a window is wide enough for the expanded layout, and places children by that test
 * or in equal columns. The content frame sets its child's geometry by hand, so resizing, showing
 * and scope changes all lead to place(), which shares its width rule with the height calculation.
 * The row is a real QLayout that owns its items and derives both its height and the children's
 * rectangles from one column width.
 */
#include "core/layout/adaptive_layout.h"

#include "core/layout/app_display_mode_scope.h"
#include "core/theme/app_scope.h"

#include <QVBoxLayout>

#include <algorithm>

namespace verdane {
// Both conditions count: 840 by 839 passes, a square 840 by 840 does not.
bool AppAdaptiveLayout::isExpandedLandscape(QSize window, bool allowsExpandedLayout) {
    return allowsExpandedLayout && window.width() >= 840 && window.width() > window.height();
}

// Measures the top-level window, not the widget, so a narrow pane inside a wide window still
// counts as expanded.
bool AppAdaptiveLayout::isExpandedLandscape(const QWidget* widget) {
    return isExpandedLandscape(widget->window()->size(), AppDisplayModeData::allowsExpandedLayoutOf(widget));
}

AdaptiveContentFrame::AdaptiveContentFrame(QWidget* child, int maxWidth, QWidget* parent)
    : AdaptiveContentFrame(child, maxWidth, Height::FillsParent, parent) {}

// The child must not be null. The frame becomes its parent and so deletes it with itself.
AdaptiveContentFrame::AdaptiveContentFrame(QWidget* child, int maxWidth, Height height, QWidget* parent)
    : QWidget(parent), child_(child), maxWidth_(maxWidth), height_(height) {
    child_->setParent(this);
    if (height_ == Height::FollowsContent) {
        // A resizable scroll area reads this from the size policy.
        QSizePolicy policy = sizePolicy();
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }
}

// With a maximum of 600, a frame 1000 wide gives its child 600 in the expanded layout and the full
// 1000 otherwise.
int AdaptiveContentFrame::childWidth(int width) const {
    return AppAdaptiveLayout::isExpandedLandscape(this) ? std::min(maxWidth_, width) : width;
}

QSize AdaptiveContentFrame::sizeHint() const {
    if (height_ == Height::FillsParent) {
        return QWidget::sizeHint();
    }
    const QSize hint = child_->sizeHint();
    // The height is asked at the hinted width, so the two halves of the hint belong together even
    // when the child is capped narrower.
    return {hint.width(), heightForWidth(hint.width())};
}

int AdaptiveContentFrame::heightForWidth(int width) const {
    if (height_ == Height::FillsParent) {
        return QWidget::heightForWidth(width);
    }
    const int inner = childWidth(width);
    const int wanted = child_->hasHeightForWidth() ? child_->heightForWidth(inner) : child_->sizeHint().height();
    // The child's minimum hint is a floor. A child without one reports -1, which leaves the wanted
    // height as it is.
    return std::max(wanted, child_->minimumSizeHint().height());
}

void AdaptiveContentFrame::resizeEvent(QResizeEvent*) { place(); }

bool AdaptiveContentFrame::event(QEvent* event) {
    // A scope change can flip the wide-layout test while the frame keeps its size, so no resize
    // event would follow to place the child again.
    if (event->type() == AppScopeChangedEvent::eventType() || event->type() == QEvent::Show) {
        place();
    }
    if (event->type() == QEvent::LayoutRequest && height_ == Height::FollowsContent) {
        // The child's content changed: the scroll area around re-reads our height.
        updateGeometry();
        place();
    }
    return QWidget::event(event);
}

void AdaptiveContentFrame::place() {
    // Leftover width is split evenly: 1000 with a child of 600 starts it at 200. The child always
    // takes the frame's whole height, whichever mode is set.
    const int width = childWidth(this->width());
    child_->setGeometry((this->width() - width) / 2, 0, width, height());
}

AdaptiveDialogFrame::AdaptiveDialogFrame(QWidget* child, int maxWidth, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The cap sits on the child and holds for any window shape; the wide-layout test is not
    // consulted here.
    child->setMaximumWidth(maxWidth);
    layout->addWidget(child);
}

AppEqualHeightRow::AppEqualHeightRow(double spacing, QWidget* parent) : QLayout(parent), spacing_(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

// takeAt unlinks each item before it is deleted and gives null once the list is empty, which ends
// the loop. Only the layout items are deleted here; a widget belongs to its parent.
AppEqualHeightRow::~AppEqualHeightRow() {
    while (QLayoutItem* item = takeAt(0))
        delete item;
}

void AppEqualHeightRow::setRowSpacing(double spacing) {
    if (spacing != spacing_) {
        spacing_ = spacing;
        invalidate();
    }
}

void AppEqualHeightRow::addItem(QLayoutItem* item) { items_.append(item); }
int AppEqualHeightRow::count() const { return int(items_.size()); }
// An index out of range gives null, which Qt relies on when it walks a layout's items.
QLayoutItem* AppEqualHeightRow::itemAt(int index) const { return items_.value(index); }
QLayoutItem* AppEqualHeightRow::takeAt(int index) {
    return index >= 0 && index < items_.size() ? items_.takeAt(index) : nullptr;
}

// Gaps lie only between columns: 100 wide with 3 columns and a spacing of 8 gives (100 - 16) / 3 =
// 28. Gaps wider than the row give 0, not a negative width.
double AppEqualHeightRow::columnWidth(double width, int count, double spacing) {
    if (count <= 0)
        return 0;
    return std::max(0.0, (width - spacing * (count - 1)) / count);
}

int AppEqualHeightRow::childHeight(QLayoutItem* item, int width) const {
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

int AppEqualHeightRow::heightForWidth(int width) const {
    // Rounded down just as setGeometry does when it measures a child, so both ask for the height
    // at the same width.
    const int a = int(columnWidth(width, count(), spacing_));
    int tallest = 0;
    for (QLayoutItem* item : items_)
        tallest = std::max(tallest, childHeight(item, a));
    return tallest;
}

// Every column is as wide as the widest hint: three children with a widest hint of 50 and a
// spacing of 8 ask for 166.
QSize AppEqualHeightRow::sizeHint() const {
    int width = 0;
    for (QLayoutItem* item : items_)
        width = std::max(width, item->sizeHint().width());
    const int w = width * count() + int(spacing_ * std::max(0, count() - 1));
    return {w, heightForWidth(w)};
}

// The row itself never keeps its parent from shrinking, whatever its children would like.
QSize AppEqualHeightRow::minimumSize() const { return {0, 0}; }

void AppEqualHeightRow::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    const int n = count();
    if (n == 0)
        return;
    const double a = columnWidth(rect.width(), n, spacing_);
    const int rowHeight = rect.height();
    const bool rtl = parentWidget() && parentWidget()->layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < n; ++i) {
        QLayoutItem* item = items_[i];
        // Right to left, the first item takes the last slot, so the reading order is mirrored
        // while the item order stays.
        const int slot = rtl ? n - 1 - i : i;
        // A child that fills the height grows to the row; one that sizes to
        // its content keeps its own height.
        const bool fills = item->expandingDirections() & Qt::Vertical ||
                           (item->widget() && item->widget()->sizePolicy().verticalPolicy() & QSizePolicy::ExpandFlag);
        // A child's own height is cut to the row's, and the child stays at the top of the row.
        const int h = fills ? rowHeight : std::min(rowHeight, childHeight(item, int(a)));
        // Both edges are rounded, not the start and the width: with a column of
        // half a pixel the last child would end one pixel past the row.
        const double start = slot * (a + spacing_);
        // With 101 pixels, two children and no spacing, a column is 50.5: the first spans 0 to 51,
        // the second 51 to 101, leaving no gap or overlap.
        const int left = int(std::lround(start));
        const int right = int(std::lround(start + a));
        item->setGeometry(QRect(rect.x() + left, rect.y(), right - left, h));
    }
}

}  // namespace verdane
