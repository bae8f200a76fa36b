/*
 * Runs pointer input for the whole list in one place: the buttons let mouse events through, so
 * press, move and release propagate up to this widget. A press stores the pending entry and
 * pointer height, moves update the height, and the release picks a target and runs its onTap.
 * refreshLook() turns that state into checked buttons and a lens position, so code that changes
 * the state calls it afterwards. Once an entry is opened, pendingId_ keeps it highlighted until
 * setSelectedIds() reports it as selected. Changes that depend on layout or scrolling go through a
 * deferred refresh instead.
 */
#include "features/main_scaffold/presentation/side_navigation_items.h"

#include "core/theme/app_motion.h"
#include "core/theme/app_theme_surface.h"
#include "features/main_scaffold/presentation/side_navigation_button.h"

#include <QFrame>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace verdane {
namespace {

// Space under an entry. It belongs to the entry's box, so the lens height has to subtract it.
constexpr double entryGap = 4;
constexpr double dragSlop = 6;

// Snaps to steps of 0.5: 10.3 doubles to 20.6, rounds to 21 and gives 10.5.
double roundToHalf(double value) { return std::round(value * 2) / 2; }

// The lens shows selection and this list handles the pointer, so the buttons draw neither a
// selection fill nor hover.
SideNavigationButtonStyle listStyle() {
    SideNavigationButtonStyle style;
    style.fillWhenSelected = false;
    style.neverHovered = true;
    style.parentHandlesPointer = true;
    return style;
}

}  // namespace

SideNavigationItems::SideNavigationItems(bool wide, QList<SideNavigationItem> mainItems,
                                         QList<SideNavigationItem> secondaryItems, QWidget* parent)
    : QWidget(parent), wide_(wide), mainCount_(mainItems.size()) {
    setObjectName(QStringLiteral("liquid-side-navigation-sampling-scope"));
    // mainCount_ was taken in the initializer list, before this move empties mainItems; from here
    // on it is the index of the first secondary entry.
    items_ = std::move(mainItems);
    items_.append(std::move(secondaryItems));

    lens_ = new AppGlassSelectionLens(this);
    lens_->setObjectName(QStringLiteral("liquid-side-moving-indicator"));
    lens_->setAttribute(Qt::WA_TransparentForMouseEvents);
    lens_->setRadius(22);
    lensMotion_ = new QVariantAnimation(this);
    lensMotion_->setEasingCurve(QEasingCurve::OutCubic);
    lensMotion_->setDuration(200);
    // Each animation step arrives as a fractional rectangle and is rounded to whole pixels for the
    // widget.
    connect(lensMotion_, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { lens_->setGeometry(value.toRectF().toRect()); });

    auto* column = new QWidget(this);
    column->setObjectName(QStringLiteral("liquid-side-navigation-background-source"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(column);
    auto* entries = new QVBoxLayout(column);
    entries->setContentsMargins(0, 0, 0, 0);
    entries->setSpacing(0);

    auto boxFor = [this](const SideNavigationItem& item) {
        auto* box = new QWidget;
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, int(entryGap));
        auto* button = new SideNavigationButton(wide_, item.icon, nullptr, item.label, item.selected, listStyle());
        button->setObjectName(item.key);
        // Serves the keyboard, since the buttons receive no mouse events; pointer taps run onTap
        // from mouseReleaseEvent().
        connect(button, &QAbstractButton::clicked, this, [onTap = item.onTap] { onTap(); });
        boxLayout->addWidget(button, 0, Qt::AlignHCenter);
        // Both maps are keyed by id, so ids must be unique across main and secondary entries; two
        // entries sharing one would resolve to the same box and button.
        boxes_.insert(item.id, box);
        buttons_.insert(item.id, button);
        return box;
    };
    auto* fixed = new QWidget;
    fixed->setObjectName(QStringLiteral("expanded-fixed-main-menu"));
    auto* fixedLayout = new QVBoxLayout(fixed);
    fixedLayout->setContentsMargins(0, 0, 0, 0);
    fixedLayout->setSpacing(0);
    // Main entries sit outside the scroll area and stay in place while the secondary ones scroll.
    for (qsizetype i = 0; i < mainCount_; ++i) {
        fixedLayout->addWidget(boxFor(items_[i]));
    }
    entries->addWidget(fixed);
    entries->addSpacing(int(entryGap));
    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    divider->setFixedHeight(1);
    entries->addWidget(divider);
    entries->addSpacing(int(entryGap));

    auto* list = new QWidget;
    auto* listLayout = new QVBoxLayout(list);
    listLayout->setContentsMargins(0, 0, 0, 0);
    listLayout->setSpacing(0);
    for (qsizetype i = mainCount_; i < items_.size(); ++i) {
        listLayout->addWidget(boxFor(items_[i]));
    }
    // Takes up spare height, so a short list stays at the top of the viewport.
    listLayout->addStretch();
    scroll_ = new QScrollArea;
    scroll_->setObjectName(QStringLiteral("expanded-scrollable-feature-menu"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(list);
    // Scrolling moves the boxes under the lens, which is not part of the scrolled content and has
    // to be placed again.
    connect(scroll_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { scheduleGeometryRefresh(); });
    entries->addWidget(scroll_, 1);
    // Puts the lens at the bottom of the stacking order, so icons and labels are painted over it.
    lens_->lower();
    refreshLook();
}

SideNavigationButton* SideNavigationItems::button(const QString& id) const { return buttons_.value(id); }

// Returns a pointer into items_, or null when nothing is selected; the first entry wins if several
// are flagged.
const SideNavigationItem* SideNavigationItems::selectedItem() const {
    for (const SideNavigationItem& item : items_) {
        if (item.selected) {
            return &item;
        }
    }
    return nullptr;
}

// Takes the index from the pointer's distance to the start of items_, so the item must be an
// element of that list, not a copy. With three main entries, index 2 is main and index 3
// secondary.
bool SideNavigationItems::isSecondary(const SideNavigationItem* item) const {
    return item - items_.data() >= mainCount_;
}

void SideNavigationItems::setSelectedIds(const QSet<QString>& selected) {
    for (SideNavigationItem& item : items_) {
        item.selected = selected.contains(item.id);
    }
    const SideNavigationItem* current = selectedItem();
    // Pending is dropped only once the selection has caught up. Until then it keeps the highlight
    // from jumping back to the old entry, and during a press it belongs to the gesture.
    if (!tracking_ && pendingId_ && current && *pendingId_ == current->id) {
        pendingId_.reset();
    }
    refreshLook();
}

// While the pointer is held the checked button stays on the selected entry and only the lens
// moves; after release the pending entry takes precedence over the selected one.
QString SideNavigationItems::highlightedId() const {
    if (tracking_) {
        const SideNavigationItem* current = selectedItem();
        return current ? current->id : QString();
    }
    if (pendingId_) {
        return *pendingId_;
    }
    const SideNavigationItem* current = selectedItem();
    return current ? current->id : QString();
}

QRectF SideNavigationItems::boxRect(const QString& id) const {
    QWidget* box = boxes_.value(id);
    // Before the layout has run a box may have no size; callers treat the empty rectangle as an
    // entry that is not there.
    if (!box || box->width() <= 0 || box->height() <= 0) {
        return {};
    }
    return QRectF(box->mapTo(this, QPoint(0, 0)), QSizeF(box->size()));
}

QList<SideNavigationItems::Geometry> SideNavigationItems::visibleItemGeometries() const {
    QList<Geometry> out;
    if (width() <= 0 || height() <= 0) {
        return out;
    }
    const QRectF bounds(rect());
    const QRectF viewport(scroll_->viewport()->mapTo(this, QPoint(0, 0)), QSizeF(scroll_->viewport()->size()));
    for (const SideNavigationItem& item : items_) {
        const QRectF box = boxRect(item.id);
        if (box.isEmpty()) {
            continue;
        }
        QRectF clipped = box.intersected(bounds);
        // Secondary entries can be scrolled out of sight while their boxes still lie within this
        // widget, so they are clipped to the scroll viewport too.
        if (isSecondary(&item)) {
            clipped = clipped.intersected(viewport);
        }
        if (clipped.isEmpty()) {
            continue;
        }
        // Clipping only decides whether an entry counts; its full geometry is stored. A box 60
        // high at top 100 gives height 56 and centre 128.
        const double h = box.height() - entryGap;
        out.append({box.top() + h / 2, h, box.top(), &item});
    }
    std::stable_sort(out.begin(), out.end(),
                     [](const Geometry& a, const Geometry& b) { return a.centerY < b.centerY; });
    return out;
}

std::optional<std::pair<double, double>> SideNavigationItems::indicatorGeometry() const {
    const QList<Geometry> visible = visibleItemGeometries();
    if (visible.isEmpty()) {
        return std::nullopt;
    }
    // During a press the lens centres on the pointer and borrows only its height from the entry
    // whose centre is closest, as narrow entries can differ in height.
    if (tracking_ && dragY_) {
        const double y = std::clamp(*dragY_, 0.0, double(height()));
        const Geometry* nearest = &visible.front();
        for (const Geometry& g : visible) {
            if (std::abs(g.centerY - y) < std::abs(nearest->centerY - y)) {
                nearest = &g;
            }
        }
        // Keeps the lens inside the widget: with a height of 400 and an entry of 56, y = 10 gives
        // 0 instead of -18, and y = 200 gives 172. The inner max keeps the upper bound from
        // falling below the lower one, which std::clamp requires.
        const double top = std::clamp(y - nearest->height / 2, 0.0, std::max(0.0, height() - nearest->height));
        return std::pair(top, nearest->height);
    }
    const QString displayed = pendingId_.value_or(selectedItem() ? selectedItem()->id : QString());
    const SideNavigationItem* selected = selectedItem();
    // Tries the pending entry first, then the selected one; if neither is visible, the first
    // visible entry is used.
    for (const QString& id : {displayed, selected ? selected->id : QString()}) {
        for (const Geometry& g : visible) {
            if (g.item->id == id) {
                return std::pair(g.top, g.height);
            }
        }
    }
    return std::pair(visible.front().top, visible.front().height);
}

// Boxes include the gap below the button, so a press there counts for the entry above. Right and
// bottom edges are excluded, so a point on the border of two boxes matches only the lower one.
const SideNavigationItem* SideNavigationItems::itemAt(QPointF local) const {
    for (const SideNavigationItem& item : items_) {
        const QRectF box = boxRect(item.id);
        if (!box.isEmpty() && local.x() >= box.left() && local.x() < box.right() && local.y() >= box.top() &&
            local.y() < box.bottom()) {
            return &item;
        }
    }
    return nullptr;
}

// Used when a drag ends: inside the widget it finds an entry even between boxes, comparing
// vertical distance to the centre of each visible part. Outside the widget it returns null, so the
// release opens nothing. On a tie the earlier entry stays.
const SideNavigationItem* SideNavigationItems::nearestVisibleItem(QPointF local) const {
    const QRectF bounds(rect());
    if (local.x() < bounds.left() || local.x() > bounds.right() || local.y() < bounds.top() ||
        local.y() > bounds.bottom()) {
        return nullptr;
    }
    const QRectF viewport(scroll_->viewport()->mapTo(this, QPoint(0, 0)), QSizeF(scroll_->viewport()->size()));
    const SideNavigationItem* nearest = nullptr;
    double distance = 0;
    for (const SideNavigationItem& item : items_) {
        QRectF clipped = boxRect(item.id).intersected(bounds);
        if (isSecondary(&item)) {
            clipped = clipped.intersected(viewport);
        }
        if (clipped.isEmpty()) {
            continue;
        }
        const double d = std::abs(clipped.center().y() - local.y());
        if (!nearest || d < distance) {
            nearest = &item;
            distance = d;
        }
    }
    return nearest;
}

void SideNavigationItems::mousePressEvent(QMouseEvent* event) {
    if (tracking_) {
        return;
    }
    const SideNavigationItem* item = itemAt(event->position());
    // Mouse events that Qt synthesizes from touch report another source, which separates a finger
    // from a real mouse.
    const bool mouse = event->source() == Qt::MouseEventNotSynthesized;
    // buttons() must be exactly the left one, so a press with a second button held is passed on to
    // the parent.
    if (!item || (mouse && event->buttons() != Qt::LeftButton)) {
        event->ignore();
        return;
    }
    if (!mouse && isSecondary(item)) {
        // Left to the entry itself: a touch tap opens it, a drag does not.
        touchTapId_ = item->id;
        downPosition_ = event->position();
        return;
    }
    tracking_ = true;
    mouse_ = mouse;
    downPosition_ = event->position();
    pendingId_ = item->id;
    // The lens moves to the pointer at once on press, before any drag has begun.
    dragY_ = std::clamp(roundToHalf(event->position().y()), 0.0, double(height()));
    dragging_ = false;
    refreshLook();
}

void SideNavigationItems::mouseMoveEvent(QMouseEvent* event) {
    if (touchTapId_) {
        const QPointF delta = event->position() - downPosition_;
        // Compares squares to avoid a root: a move of (3, 5) gives 34 and is still a tap, (4, 5)
        // gives 41, which exceeds 36 and ends it.
        if (QPointF::dotProduct(delta, delta) > dragSlop * dragSlop) {
            touchTapId_.reset();
        }
    }
    if (!tracking_) {
        return;
    }
    const QPointF delta = event->position() - downPosition_;
    // Once a drag has started it stays one, even if the pointer returns to where it was pressed.
    const bool dragging = dragging_ || QPointF::dotProduct(delta, delta) > dragSlop * dragSlop;
    const double y = std::clamp(roundToHalf(event->position().y()), 0.0, double(height()));
    // Heights come in steps of 0.5, so a single step is skipped and a full pixel passes. dragY_
    // keeps the last accepted height, so slow movement still adds up.
    if (dragging == dragging_ && dragY_ && std::abs(*dragY_ - y) < 0.75) {
        return;
    }
    dragging_ = dragging;
    dragY_ = y;
    refreshLook();
}

void SideNavigationItems::mouseReleaseEvent(QMouseEvent* event) {
    // The exchange clears the candidate whatever happens next, so one press can give at most one
    // tap.
    if (const auto tapped = std::exchange(touchTapId_, std::nullopt)) {
        const SideNavigationItem* item = itemAt(event->position());
        if (item && item->id == *tapped) {
            // A copy, so the function stays alive during the call even if the tap changes or
            // destroys the entries.
            const auto onTap = item->onTap;
            onTap();
        }
        return;
    }
    // With several mouse buttons down, the gesture ends only when the last is released.
    if (!tracking_ || event->buttons() != Qt::NoButton) {
        return;
    }
    // Read before clearTracking() resets both flags.
    const bool dragged = dragging_;
    const bool mouse = mouse_;
    const SideNavigationItem* target = dragged ? nearestVisibleItem(event->position()) : itemAt(event->position());
    clearTracking();
    if (target) {
        pendingId_ = target->id;
    } else {
        // With no target the highlight and lens go back to the selected entry.
        pendingId_.reset();
    }
    refreshLook();
    if (target && (mouse || dragged)) {
        // Runs last, when the state is settled, so a tap that calls setSelectedIds() or deletes
        // this widget leaves no later step here working on old data.
        const auto onTap = target->onTap;
        onTap();
    }
}

bool SideNavigationItems::event(QEvent* event) {
    // A gesture taken away before release is dropped without opening anything, and the lens
    // returns to the selected entry.
    if ((event->type() == QEvent::UngrabMouse || event->type() == QEvent::TouchCancel) && tracking_) {
        clearTracking();
        pendingId_.reset();
        refreshLook();
    }
    return QWidget::event(event);
}

void SideNavigationItems::clearTracking() {
    tracking_ = false;
    mouse_ = false;
    dragY_.reset();
    dragging_ = false;
}

void SideNavigationItems::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    scheduleGeometryRefresh();
}

void SideNavigationItems::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    scheduleGeometryRefresh();
}

// Waits for the next pass of the event loop, when layout changes have had a chance to settle, and
// folds repeated requests into one. The timer is tied to this object, so it does not fire after
// destruction.
void SideNavigationItems::scheduleGeometryRefresh() {
    if (geometryRefreshScheduled_) {
        return;
    }
    geometryRefreshScheduled_ = true;
    QTimer::singleShot(0, this, [this] {
        geometryRefreshScheduled_ = false;
        refreshLook();
    });
}

void SideNavigationItems::refreshLook() {
    const QString highlighted = highlightedId();
    for (auto it = buttons_.begin(); it != buttons_.end(); ++it) {
        it.value()->setSelected(it.key() == highlighted);
    }
    lens_->setEmphasized(tracking_);
    const auto geometry = indicatorGeometry();
    if (!geometry) {
        lens_->hide();
        // Tries again while the widget is shown, since the boxes may not have been laid out yet; a
        // hidden widget waits for showEvent().
        if (isVisible()) {
            scheduleGeometryRefresh();
        }
        return;
    }
    const QRectF target(0, geometry->first, width(), geometry->second);
    lens_->show();
    lensMotion_->stop();
    // The lens is placed without a slide while it follows the pointer, where animation would lag
    // behind, and also when motion is reduced, the widget is not visible or the lens has no size.
    const bool jump = tracking_ || AppMotion::reduce(this) || !isVisible() || lens_->geometry().isEmpty();
    if (jump) {
        lens_->setGeometry(target.toRect());
    } else if (QRectF(lens_->geometry()) != target) {
        // Starts from where the lens is now, so a slide interrupted by a new target carries on
        // from there.
        lensMotion_->setStartValue(QRectF(lens_->geometry()));
        lensMotion_->setEndValue(target);
        lensMotion_->start();
    }
}

}  // namespace verdane
