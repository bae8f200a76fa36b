/*
 * Draws the card rows of a paged list of inspirations and turns mouse and keyboard input on them
 * into open and pin actions. Each row is first tested by cardItem, which yields the item behind a
 * card or null; for null, sizing, painting and tooltips go to PagedListDelegate. Painting, hit
 * testing and tooltips share one geometry, the row's rectangle less the gap below it, so the pin
 * reacts where it is laid out. Pointer handling keeps the pressed card and the hovered one between
 * events, and a release acts only if it matches the press before it.
 */
#include "features/inspirations/presentation/pages/inspiration_list_delegate.h"

#include "core/theme/app_scope.h"
#include "features/inspirations/presentation/widgets/inspiration_views.h"

#include <QApplication>
#include <QHelpEvent>
#include <QToolTip>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

namespace verdane {

InspirationListDelegate::InspirationListDelegate(PagedListModel* model, QListView* list, Actions actions)
    : PagedListDelegate(model, list), model_(model), list_(list), actions_(std::move(actions)) {
    // Without tracking, Qt sends mouse moves only while a button is held, and the hover state and
    // hand cursor would not follow the pointer.
    list_->viewport()->setMouseTracking(true);
    // A card is read as what it shows; the other rows keep their widgets' names and read as their keys.
    model_->setAccessibleText([list = QPointer<QListView>(list_)](const std::any& any) {
        // The pointer form of any_cast gives null for another type instead of throwing, so rows
        // holding something else get an empty text.
        const auto* item = std::any_cast<InspirationListItem>(&any);
        return list && item && paintsItem(*item) ? InspirationCardPainter::spokenText(list, cardOf(*item)) : QString();
    });
}

// The one test of which kinds are drawn as cards. Sizing, painting and input reach it through
// cardItem, so a kind added here changes all of them together.
bool InspirationListDelegate::paintsItem(const InspirationListItem& item) {
    using Kind = InspirationListItem::Kind;
    return item.kind == Kind::pinned || item.kind == Kind::record || item.kind == Kind::draft;
}

InspirationCard InspirationListDelegate::cardOf(const InspirationListItem& item) {
    const bool local = item.kind == InspirationListItem::Kind::draft;
    // The card borrows the item's data by address, so the item must outlive it. A draft is never
    // pinnable, whatever its own flag says.
    return {.data = &item.data, .local = local, .pinnable = !local && item.pinnable, .pinBusy = item.busy};
}

const InspirationListItem* InspirationListDelegate::cardItem(const QModelIndex& index) const {
    // The row's kind is checked before its entry is read as an item. The pointer returned points
    // into the model's entry and must not be kept once the rows may change.
    if (!index.isValid() || index.model() != model_ || model_->kindOf(index.row()) != PagedListModel::RowKind::item) {
        return nullptr;
    }
    const auto* item = std::any_cast<InspirationListItem>(&model_->entryAt(index.row()).item);
    return item && paintsItem(*item) ? item : nullptr;
}

QSize InspirationListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (const InspirationListItem* item = cardItem(index)) {
        const InspirationCard card = cardOf(*item);
        // Heights are cached by whether the card can be pinned, slot 1 for pinnable and slot 0 for
        // the rest, and a negative value means not yet measured. One measured card therefore sets
        // the height of all cards in its slot, so a card's height must not depend on its text.
        int& height = cardHeights_[card.pinnable ? 1 : 0];
        if (height < 0) {
            height = InspirationCardPainter::height(list_, card) + cardGap;
        }
        return {list_->viewport()->width(), height};
    }
    return PagedListDelegate::sizeHint(option, index);
}

void InspirationListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
    const InspirationListItem* item = cardItem(index);
    if (!item) {
        PagedListDelegate::paint(painter, option, index);
        return;
    }
    painter->save();
    // The gap counted in sizeHint is taken off the bottom again, leaving space between cards. The
    // pin is drawn as hovered only on the row that setHovered last recorded.
    painter_.paint(*painter, model_->entryAt(index.row()).key, cardOf(*item),
                   option.rect.adjusted(0, 0, 0, -cardGap), list_, hoveredOnPin_ && hovered_ == index);
    painter->restore();
}

bool InspirationListDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                        const QStyleOptionViewItem& option, const QModelIndex& index) {
    const InspirationListItem* item = cardItem(index);
    if (!item || event->type() != QEvent::ToolTip) {
        return PagedListDelegate::helpEvent(event, view, option, index);
    }
    const QRect pin = pinRect(index);
    // Off the pin a card has no tooltip: one still showing is hidden, and returning true ends the
    // handling here.
    if (!pin.contains(event->pos())) {
        QToolTip::hideText();
        return true;
    }
    const bool pinned = InspirationCardPainter::pinned(cardOf(*item));
    // The pin's rectangle is in viewport coordinates, hence the viewport as the widget; Qt hides
    // the tip when the pointer leaves that rectangle.
    QToolTip::showText(event->globalPos(),
                       inspirationText(list_, pinned ? QStringLiteral("unpinIdea") : QStringLiteral("pinIdea")),
                       view->viewport(), pin);
    return true;
}

QRect InspirationListDelegate::cardRect(const QModelIndex& index) const {
    return cardItem(index) ? list_->visualRect(index).adjusted(0, 0, 0, -cardGap) : QRect();
}

// A row that is not a card gives a null rectangle, which contains no point, so callers may test a
// position without checking the index first.
QRect InspirationListDelegate::pinRect(const QModelIndex& index) const {
    const InspirationListItem* item = cardItem(index);
    return item ? InspirationCardPainter::pinRect(list_, cardOf(*item), cardRect(index)) : QRect();
}

QString InspirationListDelegate::excerptText(const QModelIndex& index) const {
    const InspirationListItem* item = cardItem(index);
    if (!item) {
        return {};
    }
    // The excerpt's width is the card's less its 16-pixel frame on each side.
    return painter_.excerptText(model_->entryAt(index.row()).key, cardOf(*item), cardRect(index).width() - 32, list_);
}

void InspirationListDelegate::setHovered(const QModelIndex& index, bool onPin) {
    if (hovered_ == index && hoveredOnPin_ == onPin) {
        return;
    }
    const QModelIndex before = hovered_;
    // Only the pin's look depends on hovering. Moving from one card's body to another's records
    // the new index but repaints nothing, while entering or leaving a pin repaints both the old
    // and the new row.
    const bool repaint = hoveredOnPin_ || onPin;
    hovered_ = index;
    hoveredOnPin_ = onPin;
    if (repaint && before.isValid()) {
        list_->viewport()->update(list_->visualRect(before));
    }
    if (repaint && index.isValid()) {
        list_->viewport()->update(list_->visualRect(index));
    }
}

// A press and release on one card opens it (or pins it, both on its pin button); a drag between them does not.
bool InspirationListDelegate::pointerEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        // Qt sends a double click in place of the second press, so it must arm the release in the
        // same way.
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                const QPoint at = mouse->position().toPoint();
                const QModelIndex index = list_->indexAt(at);
                // A press outside any card clears the earlier one, so the release that follows
                // does nothing.
                pressed_ = cardItem(index) ? index : QModelIndex();
                pressedOnPin_ = pinRect(index).contains(at);
                pressedAt_ = at;
            }
            break;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            // Once the pointer has strayed too far the press is dropped for good, even if it
            // returns. With a drag distance of 10, a move of 6 across and 5 down gives 11 and
            // cancels.
            if (pressed_.isValid() && (at - pressedAt_).manhattanLength() > QApplication::startDragDistance()) {
                pressed_ = QModelIndex();
            }
            const QModelIndex index = list_->indexAt(at);
            const bool onCard = cardItem(index) != nullptr;
            setHovered(onCard ? index : QModelIndex(), onCard && pinRect(index).contains(at));
            if (onCard) {
                list_->viewport()->setCursor(Qt::PointingHandCursor);
            } else {
                list_->viewport()->unsetCursor();
            }
            break;
        }
        case QEvent::Leave:
            setHovered({}, false);
            break;
        case QEvent::MouseButtonRelease: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton || !pressed_.isValid()) {
                break;
            }
            const QModelIndex pressed = pressed_;
            // Cleared before any handler runs, so one press leads to at most one action.
            pressed_ = QModelIndex();
            const QPoint at = mouse->position().toPoint();
            const InspirationListItem* item = cardItem(pressed);
            // The card is looked up again because the row may have changed since the press.
            if (!item || list_->indexAt(at) != pressed) {
                break;
            }
            const bool onPin = pinRect(pressed).contains(at);
            // Pressing on the pin and releasing on the card's body, or the reverse, does neither
            // action.
            if (onPin != pressedOnPin_) {
                break;
            }
            // A copy: the handler may replace the list's rows.
            const InspirationListItem chosen = *item;
            if (!onPin) {
                actions_.open(chosen);
            } else if (!chosen.busy) {
                // While the item is busy, a click on its pin is swallowed: it neither pins again
                // nor opens the card.
                actions_.pin(chosen);
            }
            return true;
        }
        default:
            break;
    }
    return false;
}

bool InspirationListDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport() && pointerEvent(event)) {
        return true;
    }
    if (watched == list_ &&
        (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange ||
         event->type() == AppScopeChangedEvent::eventType())) {
        // Both heights depend on the font, style and app scope, so they are forgotten here and
        // measured again at the next sizeHint. The event still goes on to the base class.
        cardHeights_[0] = cardHeights_[1] = -1;
    }
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool activates =
            key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
        // Enter on the numeric keypad carries the keypad modifier, which is masked out so that it
        // opens a card too. Ctrl+Return still counts as modified and goes to the base class.
        const bool modified = (key->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier)).toInt() != 0;
        if (activates && !modified) {
            if (const InspirationListItem* item = cardItem(list_->currentIndex())) {
                const InspirationListItem chosen = *item;
                actions_.open(chosen);
                return true;
            }
        }
    }
    return PagedListDelegate::eventFilter(watched, event);
}

}  // namespace verdane
