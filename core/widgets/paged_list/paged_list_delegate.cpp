/*
 * Answers how tall each row of the list is, draws item rows through an optional painter, and turns
 * mouse and key input on painted rows into activations. Heights are cached by item key together
 * with the width they were measured at; a width of -1 marks an entry as stale while its height
 * still counts in the estimate for other rows. Changes mark entries first and then emit
 * sizeHintChanged, which makes the list lay out again and call sizeHint. Input arrives through
 * event filters on the list and its viewport, and the press and hover state kept from it feeds
 * back into painting.
 */
#include "core/widgets/paged_list/paged_list_delegate.h"

#include <QApplication>
#include <QEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QToolTip>

#include <algorithm>

namespace verdane {

PagedListDelegate::PagedListDelegate(PagedListModel* model, QListView* list)
    : QStyledItemDelegate(list), model_(model), list_(list) {
    connect(model_, &QAbstractItemModel::dataChanged, this, &PagedListDelegate::markChanged);
    // Both objects are needed: keys and font or style changes are taken from the list, pointer
    // events and width changes from its viewport.
    list_->installEventFilter(this);
    list_->viewport()->installEventFilter(this);
}

// Header and footer rows are measured at every call and never cached. An item row takes the first
// answer that applies: the cached height for this width, the painter's height, the estimate if its
// widget never reported, the old height or the estimate if it has no widget now, and last a real
// measurement. Only painter heights and real measurements go through `remember`, so estimates
// never feed the average.
QSize PagedListDelegate::sizeHint(const QStyleOptionViewItem&, const QModelIndex& index) const {
    const int width = list_->viewport()->width();
    if (model_->kindOf(index.row()) != PagedListModel::RowKind::item) {
        const QWidget* widget = list_->indexWidget(index);
        return {width, widget ? measure(widget, width) : 0};
    }
    const PagedListEntry& entry = model_->entryAt(index.row());
    const QString& key = entry.key;
    const auto known = heights_.constFind(key);
    if (known != heights_.cend() && known->width == width) {
        return {width, known->height};
    }
    if (painter_) {
        const int height = std::max(0, painter_.height(entry.item, width, list_));
        remember(key, height, width);
        return {width, height};
    }
    // A row gets its view only through a report, so a row never reported and never measured has none.
    if (known == heights_.cend() && !unmeasured_.contains(key)) {
        return {width, estimate()};
    }
    const QWidget* widget = list_->indexWidget(index);
    if (!widget) {
        if (known == heights_.cend()) {
            return {width, estimate()};
        }
        // Until a view is built and reports, the last height stands at this width too.
        heights_[key].width = width;
        return {width, known->height};
    }
    const int height = measure(widget, width);
    remember(key, height, width);
    return {width, height};
}

// Rows that show a widget draw themselves, so nothing is painted beneath them.
void PagedListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (!paintedItem(index)) {
        return;
    }
    // A press belongs either to the row or to one target: with target 2 pressed, `pressed` is
    // false and `pressedTarget` is 2. A negative id reads as no target.
    const bool pressed = pressed_.isValid() && pressed_ == index;
    const bool hovered = option.state.testFlag(QStyle::State_MouseOver);
    const PagedListRowState row{.rect = option.rect,
                                .list = list_,
                                .hovered = hovered,
                                .pressed = pressed && pressedTarget_ < 0,
                                .current = option.state.testFlag(QStyle::State_HasFocus),
                                .hoveredTarget = hovered_.isValid() && hovered_ == index ? hoveredTarget_ : -1,
                                .pressedTarget = pressed ? pressedTarget_ : -1};
    // Keeps pen, clip or transform changes made by the painter from reaching the next row.
    painter->save();
    painter_.paint(*painter, model_->entryAt(index.row()).item, row);
    painter->restore();
}

void PagedListDelegate::setPainter(PagedListPainter painter) {
    if (!painter_ && !painter) {
        return;  // widget rows stay as they are
    }
    painter_ = std::move(painter);
    PagedListModel::AccessibleText text;
    if (painter_.accessibleText) {
        // The model keeps this callback and has a different owner from the list, so the list is
        // held weakly and the text is empty once it is gone.
        text = [read = painter_.accessibleText, list = QPointer<const QWidget>(list_)](const std::any& item) {
            return list ? read(item, list.data()) : QString();
        };
    }
    // Set even when empty, so that the text function of a former painter does not stay in the
    // model.
    model_->setAccessibleText(std::move(text));
    hovered_ = QPersistentModelIndex();
    hoveredTarget_ = -1;
    // Hover reaches the rows' state only through hover events.
    list_->viewport()->setAttribute(Qt::WA_Hover, bool(painter_));
    list_->viewport()->setMouseTracking(bool(painter_));
    setPressed({});
    // Must come before the signal: the viewport width has not changed, so unmarked entries would
    // still answer with heights from before the switch.
    markAllChanged();
    Q_EMIT sizeHintChanged({});
    list_->viewport()->update();
}

void PagedListDelegate::rowLookChanged(const QModelIndex& index) {
    if (!paintedItem(index)) {
        return;
    }
    const auto known = heights_.find(model_->entryAt(index.row()).key);
    if (known != heights_.end()) {
        known->width = -1;
    }
    // Relayout and repaint are both asked for, since a new look may well keep the same height.
    Q_EMIT sizeHintChanged(index);
    list_->viewport()->update(list_->visualRect(index));
}

// The gate for painting, targets and input. It accepts invalid indexes, so callers can pass on
// what indexAt returns for empty space. The model is compared because kindOf looks at the row
// number alone.
bool PagedListDelegate::paintedItem(const QModelIndex& index) const {
    return painter_ && index.isValid() && index.model() == model_ &&
           model_->kindOf(index.row()) == PagedListModel::RowKind::item;
}

QList<PagedListRowTarget> PagedListDelegate::targetsOf(const QModelIndex& index) const {
    if (!painter_.targets || !paintedItem(index)) {
        return {};
    }
    // The targets are laid out inside the row's visual rectangle, so their rectangles are in
    // viewport coordinates, like the mouse and tooltip positions tested against them.
    return painter_.targets(model_->entryAt(index.row()).item, list_->visualRect(index), list_);
}

std::optional<PagedListRowTarget> PagedListDelegate::targetAt(const QModelIndex& index, QPoint at) const {
    // Where targets overlap, the first in the painter's order wins.
    for (const PagedListRowTarget& target : targetsOf(index)) {
        if (target.rect.contains(at)) {
            return target;
        }
    }
    return std::nullopt;
}

void PagedListDelegate::setPressed(const QModelIndex& index, int target) {
    if (pressed_ == index && pressedTarget_ == target) {
        return;
    }
    // The former row is kept so that both it and the new one are repainted; otherwise the old row
    // would go on showing its pressed look.
    const QModelIndex before = pressed_;
    pressed_ = index;
    pressedTarget_ = index.isValid() ? target : -1;
    if (before.isValid()) {
        list_->viewport()->update(list_->visualRect(before));
    }
    if (index.isValid()) {
        list_->viewport()->update(list_->visualRect(index));
    }
}

// The row under the pointer is repainted by the view; a move between its targets only here.
void PagedListDelegate::setHovered(const QModelIndex& index, int target) {
    if (hovered_ == index && hoveredTarget_ == target) {
        return;
    }
    const QModelIndex before = hovered_;
    hovered_ = index;
    // Without a row the target is forced to -1, so "nothing hovered" has one form and the
    // comparison above can skip needless repaints.
    hoveredTarget_ = index.isValid() ? target : -1;
    if (before.isValid()) {
        list_->viewport()->update(list_->visualRect(before));
    }
    if (index.isValid()) {
        list_->viewport()->update(list_->visualRect(index));
    }
}

// A press and release on one painted row activates it, or the target of the
// row both were on; a drag between them (a pull, a scroll) activates nothing.
bool PagedListDelegate::pointerEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        // Qt sends the second press of a quick pair as a double click, so without this case the
        // second of two fast taps would activate nothing.
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                const QPoint at = mouse->position().toPoint();
                const QModelIndex index = list_->indexAt(at);
                const std::optional<PagedListRowTarget> target = targetAt(index, at);
                setPressed(paintedItem(index) ? index : QModelIndex(), target ? target->id : -1);
                pressedAt_ = at;
            }
            break;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            // With a drag distance of 10, a move by (6, 5) has length 11 and cancels the press,
            // while (6, 4) keeps it. The press is not restored if the pointer comes back.
            if (pressed_.isValid() && (at - pressedAt_).manhattanLength() > QApplication::startDragDistance()) {
                setPressed({});
            }
            const QModelIndex index = list_->indexAt(at);
            const std::optional<PagedListRowTarget> target = targetAt(index, at);
            // Only a hovered target is stored here; the hover of the row as a whole comes from the
            // style option in `paint`.
            setHovered(target ? index : QModelIndex(), target ? target->id : -1);
            // Over a target only that target counts: a disabled one shows the normal cursor even
            // if the row itself can be activated.
            const bool tappable = target ? target->enabled && bool(painter_.activateTarget)
                                         : bool(painter_.activate) && paintedItem(index);
            if (tappable) {
                list_->viewport()->setCursor(Qt::PointingHandCursor);
            } else {
                list_->viewport()->unsetCursor();
            }
            break;
        }
        case QEvent::Leave:
            setHovered({}, -1);
            break;
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || !pressed_.isValid()) {
                break;
            }
            const QModelIndex pressed = pressed_;
            const int pressedTarget = pressedTarget_;
            // The press is copied and cleared before anything is activated, because the handler
            // may replace the rows it refers to.
            setPressed({});
            const QPoint at = mouse->position().toPoint();
            if (list_->indexAt(at) != pressed) {
                break;
            }
            const std::optional<PagedListRowTarget> target = targetAt(pressed, at);
            // Press and release must agree. Pressing target 2 and releasing on the bare row fails
            // both conditions, as does the reverse. A disabled target also does nothing and does
            // not fall back to activating the row.
            if (pressedTarget < 0 && !target) {
                // The handler gets the point relative to the row: a release at y 130 in a row
                // starting at y 100 is passed as 30.
                activate(pressed, at - list_->visualRect(pressed).topLeft());
            } else if (target && target->id == pressedTarget && target->enabled) {
                activateTarget(pressed, *target);
            }
            break;
        }
        default:
            break;
    }
    // The event is never consumed, so the list still does its own selection and scrolling.
    return false;
}

bool PagedListDelegate::keyEvent(QEvent* event) {
    const auto* key = static_cast<QKeyEvent*>(event);
    // The keypad flag is dropped so that Enter on the numeric keypad counts as a key without
    // modifiers.
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier);
    const QModelIndex current = list_->currentIndex();
    if (!paintedItem(current)) {
        return false;
    }
    const bool menu = (key->key() == Qt::Key_Menu && modifiers == Qt::NoModifier) ||
                      (key->key() == Qt::Key_F10 && modifiers == Qt::ShiftModifier);
    if (menu) {
        const QList<PagedListRowTarget> targets = targetsOf(current);
        const auto found = std::find_if(targets.begin(), targets.end(),
                                        [](const PagedListRowTarget& target) { return target.menu; });
        if (found == targets.end()) {
            return false;
        }
        // A disabled menu target still consumes the key; only a row with no menu target lets it go
        // on to the list.
        if (found->enabled) {
            activateTarget(current, *found);
        }
        return true;
    }
    const bool activates = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
    if (!activates || modifiers != Qt::NoModifier) {
        return false;
    }
    // A key press has no position, so the handler gets none. The key counts as handled even when
    // the painter has no activate handler.
    activate(current, std::nullopt);
    return true;
}

// Runs last: the owner may replace the list's rows or close the page from here.
void PagedListDelegate::activate(const QModelIndex& index, std::optional<QPoint> at) {
    // Handler and item are copied because the handler may set another painter or replace the rows,
    // which would destroy the originals while they are in use.
    const auto handler = painter_.activate;
    if (!handler) {
        return;
    }
    const std::any item = model_->entryAt(index.row()).item;
    handler(item, at);
}

// Runs last too, on copies, for the same reason.
void PagedListDelegate::activateTarget(const QModelIndex& index, const PagedListRowTarget& target) {
    const auto handler = painter_.activateTarget;
    if (!handler) {
        return;
    }
    const std::any item = model_->entryAt(index.row()).item;
    const PagedListRowTarget chosen = target;
    handler(item, chosen);
}

bool PagedListDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) {
    if (!event || event->type() != QEvent::ToolTip || !paintedItem(index)) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    const std::optional<PagedListRowTarget> target = targetAt(index, event->pos());
    if (!target || target->toolTip.isEmpty()) {
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
    // The target's rectangle is passed along so that the tip hides once the pointer leaves that
    // target.
    QToolTip::showText(event->globalPos(), target->toolTip, view->viewport(), target->rect);
    event->accept();
    return true;
}

void PagedListDelegate::rowWidgetResized(const QModelIndex& index) {
    if (!index.isValid() || model_->kindOf(index.row()) != PagedListModel::RowKind::item) {
        // These rows have no cached height to compare with, so each report leads to a relayout.
        Q_EMIT sizeHintChanged(index);
        return;
    }
    const QString& key = model_->entryAt(index.row()).key;
    const auto known = heights_.find(key);
    const QWidget* widget = list_->indexWidget(index);
    // Only a shown, polished view measures as it will look; any other waits for the relayout.
    if (!widget || !widget->isVisible() || known == heights_.end()) {
        if (known != heights_.end()) {
            known->width = -1;
        } else {
            // Makes the next sizeHint look for the row's widget; a key in neither container gets
            // just the estimate.
            unmeasured_.insert(key);
        }
        Q_EMIT sizeHintChanged(index);
        return;
    }
    const int width = list_->viewport()->width();
    const int height = measure(widget, width);
    // Must be compared before `remember` overwrites the entry. A row known as 60 high that reports
    // 72 triggers one relayout, and a second report of 72 at the same width triggers none.
    const bool moved = known->width != width || known->height != height;
    remember(key, height, width);
    if (moved) {
        Q_EMIT sizeHintChanged(index);
    }
}

// The three are cleared together because `heightSum_` has to match the entries in `heights_`.
// Afterwards widget rows answer with the default or estimated height until they report again.
void PagedListDelegate::forgetHeights() {
    heights_.clear();
    unmeasured_.clear();
    heightSum_ = 0;
}

bool PagedListDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (watched != list_ && watched != list_->viewport()) {
        return QStyledItemDelegate::eventFilter(watched, event);
    }
    if (painter_ && watched == list_->viewport() && pointerEvent(event)) {
        return true;
    }
    if (painter_ && watched == list_ && event->type() == QEvent::KeyPress && keyEvent(event)) {
        return true;
    }
    // The list is no editor: its events only tell when the rows take other heights.
    switch (event->type()) {
        case QEvent::Resize:
            // The list relays out on its own only when its height changes.
            if (watched == list_->viewport() && static_cast<QResizeEvent*>(event)->oldSize().width() !=
                                                    static_cast<QResizeEvent*>(event)->size().width()) {
                // No marking is needed here: entries carry their width, so those measured at
                // another width no longer match.
                Q_EMIT sizeHintChanged({});
            }
            break;
        case QEvent::FontChange:
        case QEvent::StyleChange:
        case QEvent::LayoutDirectionChange:
            // Handled for the list alone, so the viewport's own event does not cause a second
            // relayout. The width stays the same here, which is why the entries have to be marked.
            if (watched == list_) {
                markAllChanged();
                Q_EMIT sizeHintChanged({});
            }
            break;
        default:
            break;
    }
    return false;
}

int PagedListDelegate::estimate() const {
    // Heights of 40, 60 and 80 give 60; stale entries count too. The empty case also avoids a
    // division by zero.
    return heights_.isEmpty() ? defaultItemHeight : int(heightSum_ / heights_.size());
}

int PagedListDelegate::measure(const QWidget* widget, int width) const {
    // The minimum height is the floor, so a footer with no content and a minimum of 1 still gets 1
    // pixel.
    return std::max(widget->hasHeightForWidth() ? widget->heightForWidth(width) : widget->sizeHint().height(),
                    widget->minimumHeight());
}

void PagedListDelegate::remember(const QString& key, int height, int width) const {
    auto known = heights_.find(key);
    if (known == heights_.end()) {
        // A key is either measured or waiting to be, never both.
        unmeasured_.remove(key);
        heights_.insert(key, {height, width});
        heightSum_ += height;
    } else {
        // Adds just the difference, which keeps the sum equal to all cached heights: going from 60
        // to 72 adds 12.
        heightSum_ += height - known->height;
        *known = {height, width};
    }
}

void PagedListDelegate::markChanged(const QModelIndex& topLeft, const QModelIndex& bottomRight) {
    for (int row = topLeft.row(); row <= bottomRight.row(); ++row) {
        if (model_->kindOf(row) != PagedListModel::RowKind::item) {
            continue;
        }
        const auto known = heights_.find(model_->entryAt(row).key);
        if (known != heights_.end()) {
            // No viewport is -1 wide, so the entry cannot match and is measured again. It is not
            // removed, because its height still serves the average and a row whose widget is gone.
            known->width = -1;
        }
    }
}

void PagedListDelegate::markAllChanged() {
    for (Measured& measured : heights_) {
        measured.width = -1;
    }
}

}  // namespace verdane
