/*
 * Draws a row of equal slots and turns drags, keys and accessibility taps on it into calls of
 * onDestinationSelected. The cells and their nodes let the mouse through, so the bar sees a whole
 * gesture: a press starts tracking, moves update the preview, and the release clears it before
 * reporting the slot. Keys and accessibility taps reach the same select through the cells. The bar
 * does not change selectedIndex_ on its own; the owner does, with setSelectedIndex. New slots, a
 * new selection and a new preview all end in placeLens, which does nothing without a lens.
 */
#include "features/main_scaffold/presentation/drag_select_navigation_bar.h"

#include "core/theme/app_motion.h"
#include "core/theme/app_shapes.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"
#include "core/theme/app_typography.h"
#include "core/widgets/controls/keyboard_focus_look.h"

#include <QAbstractButton>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace verdane {
namespace {

// The accessibility node of one destination: a button whose press (the
// accessibility tap) chooses it. It draws nothing and takes no pointer input.
class DestinationNode : public QAbstractButton {
public:
    explicit DestinationNode(QWidget* parent) : QAbstractButton(parent) {
        setFocusPolicy(Qt::NoFocus);
        setCheckable(true);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {}
    // A checkable button would toggle itself on a click. Left empty, this keeps the checked state
    // to setChecked alone, so it follows the bar's selection and not the press.
    void nextCheckState() override {}
};

// A focusable cell: Enter or Space chooses its destination.
class DestinationCell : public QWidget {
public:
    DestinationCell(int index, std::function<void(int)> choose, QWidget* parent)
        : QWidget(parent), index_(index), choose_(std::move(choose)) {
        setObjectName(QStringLiteral("drag_select_navigation_focus_%1").arg(index));
        setFocusPolicy(Qt::StrongFocus);
        setCursor(Qt::PointingHandCursor);
        // Presses fall through to the bar, which must get the press, the moves and the release of
        // a drag that crosses several cells.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        node_ = new DestinationNode(this);
        node_->setObjectName(QStringLiteral("drag_select_navigation_destination_%1").arg(index));
        QObject::connect(node_, &QAbstractButton::clicked, this, [this] { choose_(index_); });
    }
    DestinationNode* node() const { return node_; }
    // The focus frame marks where the keyboard is; focus the window hands out
    // on its own (at start or after a click elsewhere) shows none.
    bool showsFocusFrame() const { return focusLook_.showsFrame(hasFocus()); }

protected:
    void resizeEvent(QResizeEvent*) override { node_->setGeometry(rect()); }
    void keyPressEvent(QKeyEvent* event) override {
        // Comes before the key is handled, so any key, not just an activating one, can bring up
        // the frame.
        showKeyboardFocus();
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
            choose_(index_);
            return;
        }
        QWidget::keyPressEvent(event);
    }
    void focusInEvent(QFocusEvent* event) override {
        QWidget::focusInEvent(event);
        focusLook_.focusIn(*event);
        // The bar paints the focus frame, not the cell, so it is the parent that must be
        // repainted.
        parentWidget()->update();
    }
    void focusOutEvent(QFocusEvent* event) override {
        QWidget::focusOutEvent(event);
        parentWidget()->update();
    }

private:
    void showKeyboardFocus() {
        if (focusLook_.keyPressed()) {
            parentWidget()->update();
        }
    }

    int index_;
    std::function<void(int)> choose_;
    DestinationNode* node_;
    KeyboardFocusLook focusLook_;
};

// Decides whether a press may start a drag. A real mouse must hold the left button alone: left
// pressed while right is down is refused.
bool acceptsPress(const QMouseEvent* event) {
    if (event->source() != Qt::MouseEventNotSynthesized) {
        return true;  // touch and stylus presses
    }
    return event->buttons() == Qt::LeftButton;
}

}  // namespace

DragSelectNavigationBar::DragSelectNavigationBar(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("drag-select-navigation-bar"));
    setFixedHeight(barHeight);
    setMouseTracking(true);
    lensMotion_ = new QVariantAnimation(this);
    lensMotion_->setEasingCurve(QEasingCurve::OutCubic);
    connect(lensMotion_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // setGlass can delete the lens while a glide is still running, and placeLens then returns
        // before stopping it.
        if (lens_) {
            lens_->setGeometry(value.toRectF().toRect());
        }
    });
}

// Replaces the slots, also in the middle of a drag: with the preview on 4 and three destinations
// left, the preview moves to 2. The list is stored first because the cells, the lens and the
// painting all read it.
void DragSelectNavigationBar::setDestinations(QList<NavigationDestination> destinations) {
    destinations_ = std::move(destinations);
    const int count = int(destinations_.size());
    if (previewIndex_ && *previewIndex_ >= count) {
        previewIndex_ = count - 1;
    }
    rebuildCells();
    placeLens();
    update();
}

void DragSelectNavigationBar::setSelectedIndex(int index) {
    if (index == selectedIndex_) {
        return;
    }
    selectedIndex_ = index;
    for (int i = 0; i < cells_.size(); ++i) {
        static_cast<DestinationCell*>(cells_[i])->node()->setChecked(i == selectedIndex_);
    }
    placeLens();
    update();
}

void DragSelectNavigationBar::setAnimationDuration(std::chrono::milliseconds duration) {
    animationDuration_ = duration;
}

void DragSelectNavigationBar::setGlass(bool glass) {
    if (glass == glass_) {
        return;
    }
    glass_ = glass;
    if (glass_ && !lens_) {
        lens_ = new AppGlassSelectionLens(this);
        lens_->setObjectName(QStringLiteral("drag-select-navigation-moving-indicator"));
        lens_->setAttribute(Qt::WA_TransparentForMouseEvents);
        lens_->setRadius(999);
        lens_->lower();
        lens_->setGeometry(QRect());  // placed at once, not animated from nowhere
        lens_->show();
    } else if (!glass_ && lens_) {
        delete lens_;
        lens_ = nullptr;
    }
    placeLens();
    update();
}

void DragSelectNavigationBar::setIndicatorColor(const QColor& color) {
    indicatorColor_ = color;
    update();
}

// Maps x to a slot. At width 400 with 4 slots, x 250 gives floor(2.5) = 2; the right edge 400
// gives 4, clamped to 3, and -5 gives -1, clamped to 0. So a release outside the bar still chooses
// an end slot. No slots or no width gives 0.
int DragSelectNavigationBar::indexForLocalX(double x, double width, int count) {
    if (count <= 0 || width <= 0) {
        return 0;
    }
    return std::clamp(int(std::floor(x / width * count)), 0, count - 1);
}

// Centres a lens 16 narrower than a slot, at most 104 by 56, and keeps it off the ends. For 400 by
// 80, 4 slots and index 1 selected: slot 100, centre 150, width 84, left 150 - 42 = 108, top 12.
// With the pointer at x 10 the left would be -32 and stops at the inset, 4.
QRectF DragSelectNavigationBar::lensGeometry(QSizeF size, int count, int selectedIndex,
                                             std::optional<double> pointerX) {
    const double width = size.width();
    const double height = size.height();
    if (count <= 0 || width <= 0) {
        return {};
    }
    const double slot = width / count;
    const double centre = pointerX.value_or((selectedIndex + 0.5) * slot);
    const double lensWidth = std::clamp(slot - 16, 0.0, 104.0);
    const double lensHeight = std::clamp(height, 0.0, 56.0);
    const double inset = std::clamp(width / 2, 0.0, 4.0);
    // std::clamp needs an upper bound no lower than its lower one; the max ensures that.
    const double left = std::clamp(centre - lensWidth / 2, inset, std::max(inset, width - lensWidth - inset));
    return QRectF(left, (height - lensHeight) / 2, lensWidth, lensHeight);
}

// Cells carry a fixed index and label, so a new list means new cells; a focused cell loses the
// keyboard focus with its deletion.
void DragSelectNavigationBar::rebuildCells() {
    qDeleteAll(cells_);
    cells_.clear();
    for (int i = 0; i < destinations_.size(); ++i) {
        auto* cell = new DestinationCell(
            i, [this](int index) { select(index); }, this);
        cell->node()->setText(destinations_[i].label);
        cell->node()->setAccessibleName(destinations_[i].label);
        cell->node()->setChecked(i == selectedIndex_);
        cell->setGeometry(cellRect(i).toRect());
        // Children added to a parent that is already visible stay hidden until shown.
        cell->show();
        cells_.append(cell);
    }
}

QRectF DragSelectNavigationBar::cellRect(int index) const {
    // The slot stays fractional so rounding does not add up: 375 over 4 slots is 93.75, and the
    // last cell still ends at 375.
    const double slot = destinations_.isEmpty() ? 0 : double(width()) / destinations_.size();
    return QRectF(index * slot, 0, slot, height());
}

void DragSelectNavigationBar::select(int index) {
    if (onDestinationSelected) {
        onDestinationSelected(index);
    }
}

// x is held within the bar, so a pointer beyond an end keeps the lens there. Both index and x are
// compared, since a move inside one slot leaves the index alone but must still move the lens.
void DragSelectNavigationBar::updatePreview(QPointF local) {
    if (width() <= 0) {
        return;
    }
    const double x = std::clamp(local.x(), 0.0, double(width()));
    const int index = indexForLocalX(x, width(), int(destinations_.size()));
    if (previewIndex_ == index && previewX_ == x) {
        return;
    }
    previewIndex_ = index;
    previewX_ = x;
    placeLens();
    update();
}

void DragSelectNavigationBar::mousePressEvent(QMouseEvent* event) {
    if (tracking_ || !acceptsPress(event)) {
        event->accept();
        return;
    }
    // Set before updatePreview, because placeLens follows previewX_ only while tracking.
    tracking_ = true;
    if (lens_) {
        lens_->setEmphasized(true);
    }
    updatePreview(event->position());
    event->accept();
}

void DragSelectNavigationBar::mouseMoveEvent(QMouseEvent* event) {
    if (tracking_) {
        updatePreview(event->position());
    } else {
        const QPointF p = event->position();
        setHovered(rect().contains(p.toPoint())
                       ? std::optional<int>(indexForLocalX(p.x(), width(), int(destinations_.size())))
                       : std::nullopt);
    }
}

void DragSelectNavigationBar::mouseReleaseEvent(QMouseEvent* event) {
    // With several buttons down, the drag lasts until the last one is released.
    if (!tracking_ || event->buttons() != Qt::NoButton) {
        return;
    }
    const int index =
        width() > 0 ? indexForLocalX(event->position().x(), width(), int(destinations_.size())) : selectedIndex_;
    // The preview is cleared first: with tracking_ off, a setSelectedIndex made in the callback
    // can glide the lens from where the pointer left it instead of jumping.
    cancelTracking();
    select(index);
}

void DragSelectNavigationBar::cancelTracking() {
    tracking_ = false;
    previewIndex_.reset();
    previewX_.reset();
    if (lens_) {
        lens_->setEmphasized(false);
    }
    placeLens();
    update();
}

// Either event ends a drag without choosing; a release that still comes afterwards finds tracking_
// off and is ignored.
bool DragSelectNavigationBar::event(QEvent* event) {
    if (event->type() == QEvent::TouchCancel || event->type() == QEvent::UngrabMouse) {
        if (tracking_) {
            cancelTracking();
        }
    }
    return QWidget::event(event);
}

void DragSelectNavigationBar::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    setHovered(std::nullopt);
}

void DragSelectNavigationBar::setHovered(std::optional<int> index) {
    if (hoveredIndex_ != index) {
        hoveredIndex_ = index;
        update();
    }
}

void DragSelectNavigationBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (int i = 0; i < cells_.size(); ++i) {
        cells_[i]->setGeometry(cellRect(i).toRect());
    }
    placeLens();
}

// Jumps while the pointer drives the lens, motion is reduced, the bar is hidden or the lens has no
// size yet. Otherwise it glides from the lens's present place, so a glide cut short by a new
// target continues smoothly.
void DragSelectNavigationBar::placeLens() {
    if (!lens_) {
        return;
    }
    const QRectF target =
        lensGeometry(size(), int(destinations_.size()), selectedIndex_, tracking_ ? previewX_ : std::nullopt);
    const auto duration = (tracking_ || AppMotion::reduce(this)) ? std::chrono::milliseconds(0) : animationDuration_;
    lensMotion_->stop();
    if (duration.count() == 0 || !isVisible() || lens_->geometry().isEmpty()) {
        lens_->setGeometry(target.toRect());
        return;
    }
    lensMotion_->setDuration(int(duration.count()));
    lensMotion_->setStartValue(QRectF(lens_->geometry()));
    lensMotion_->setEndValue(target);
    lensMotion_->start();
}

void DragSelectNavigationBar::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const auto theme = AppTheme::of(this);
    const AppColorScheme& s = theme->scheme;
    if (!glass_) {
        p.fillRect(rect(), theme->navigationBarBackground);
    }
    const int shown = displayedIndex();
    const QFont labelFont = appTextFont(this, AppTextStyle::labelMedium);
    for (int i = 0; i < destinations_.size(); ++i) {
        const QRectF cell = cellRect(i);
        // The cell's own look: pressed preview, hover, keyboard focus.
        const QRectF look = cell.adjusted(8, 6, -8, -6);
        const QPainterPath shape = appCornerShape(look, AppCornerRadii::all(20), true);
        if (tracking_ && previewIndex_ == i) {
            p.fillPath(shape, withAlpha(s.onSurface, 0.10));
        } else if (hoveredIndex_ == i) {
            p.fillPath(shape, withAlpha(s.onSurface, 0.065));
        }
        if (i < cells_.size() && static_cast<const DestinationCell*>(cells_[i])->showsFocusFrame()) {
            p.strokePath(shape, QPen(s.primary, 2));
        }
        const bool selected = i == shown;
        const QRectF iconBox(cell.center().x() - 32, 12, 64, 32);
        // On glass the lens marks the selection. The default colour is invalid, so no pill appears
        // until setIndicatorColor gives one.
        if (selected && !glass_ && indicatorColor_.isValid()) {
            QPainterPath pill;
            pill.addRoundedRect(iconBox, 16, 16);
            p.fillPath(pill, indicatorColor_);
        }
        const QColor foreground = selected ? s.onSurface : s.onSurfaceVariant;
        const NavigationDestination& destination = destinations_[i];
        paintVerdaneIcon(p, iconBox, selected ? destination.selectedIcon : destination.icon, 24, foreground);
        p.setPen(foreground);
        QFont font = labelFont;
        // Set before the label is measured, so the text is elided for the weight it is drawn in.
        font.setWeight(selected ? QFont::DemiBold : QFont::Medium);
        p.setFont(font);
        const QRectF labelBox(cell.left() + 4, 48, cell.width() - 8, 20);
        p.drawText(labelBox, Qt::AlignHCenter | Qt::AlignTop,
                   QFontMetrics(font).elidedText(destination.label, Qt::ElideRight, int(labelBox.width())));
    }
}

}  // namespace verdane
