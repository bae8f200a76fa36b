/*
 * Paints practice entries as cards in a paged list without a widget for each row, and handles the
 * pointer, keys and tooltips for them. One hidden card is filled and laid out per entry; the
 * resulting parts are cached by row key, together with the row's height. Size hints come from
 * those remembered heights or their average, and a row whose real height differs makes the list
 * place its rows again. Painting and hit testing read the same cached parts, so the areas that
 * react are those that were drawn. Rows that hold no entry go to the base delegate.
 */
#include "features/practice/presentation/widgets/practice_journal_list_delegate.h"

#include "core/localization/app_inline_text.h"
#include "core/theme/app_scope.h"
#include "core/theme/app_theme.h"
#include "core/widgets/paged_list/paged_list_items.h"
#include "features/practice/presentation/widgets/practice_learning_button.h"

#include <QApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

namespace verdane {

namespace {

// Leaves its font and pen set on the painter; paint() saves and restores around all its calls.
void paintJournalText(QPainter& painter, const QPoint& origin, const PracticeJournalCardText& text) {
    if (text.text.isEmpty()) {
        return;
    }
    painter.setFont(text.font);
    painter.setPen(text.color);
    painter.drawText(text.rect.translated(origin), text.flags, text.text);
}

}  // namespace

PracticeJournalListDelegate::PracticeJournalListDelegate(PagedListModel* model, QListView* list, QColor accent,
                                                         Open open, PracticePageOpeners::OpenLearning openLearning)
    : PagedListDelegate(model, list),
      model_(model),
      list_(list),
      open_(std::move(open)),
      openLearning_(std::move(openLearning)),
      // Laid out and painted from, never clicked: the list opens what its rows show.
      card_(new PracticeJournalCard(PracticeEntry::fromJson(Json::object()), accent, {}, {}, list)) {
    // The measuring card starts with an entry made from an empty object, which laid() replaces
    // before it takes any parts from it.
    card_->setObjectName(QStringLiteral("practice-journal-measure"));
    card_->hide();
    card_->learningButton()->setFocusPolicy(Qt::NoFocus);
    // Without tracking, moves arrive only while a button is held, and hovering would go unnoticed.
    list_->viewport()->setMouseTracking(true);
}

// Null for an invalid index, another model's index, a row that is not an item, or an item of
// another type: the pointer form of any_cast returns null instead of throwing. The result points
// into the model, so it must not be kept across a change of its rows.
const PracticeEntry* PracticeJournalListDelegate::entryOf(const QModelIndex& index) const {
    if (!index.isValid() || index.model() != model_ || model_->kindOf(index.row()) != PagedListModel::RowKind::item) {
        return nullptr;
    }
    return std::any_cast<PracticeEntry>(&model_->entryAt(index.row()).item);
}

// Needs an index for which entryOf() is not null. A cached layout counts only if both the width
// and the entry still match, so an edited entry under the same key is laid out again. The
// reference points into the cache; partsOf() copies for callers that must keep the parts.
const PracticeJournalListDelegate::Laid& PracticeJournalListDelegate::laid(const QModelIndex& index) const {
    const QString& key = model_->entryAt(index.row()).key;
    const PracticeEntry& entry = *entryOf(index);
    // A viewport narrower than the padding gives width 0, not a negative one.
    const int width = std::max(0, list_->viewport()->width() - rowPadding.left() - rowPadding.right());
    if (Laid* known = laid_.object(key); known && known->width == width && known->entry == entry) {
        return *known;
    }
    card_->setEntry(entry);
    auto* made = new Laid{.entry = entry, .width = width, .parts = card_->layOut(width)};
    // The remembered height is that of the whole row, padding included, as sizeHint() returns it.
    // It is read before the cache takes ownership of the layout.
    remember(key, made->parts.size.height() + rowPadding.top() + rowPadding.bottom());
    laid_.insert(key, made);
    return *made;
}

// The mean of the known row heights: 80 and 100 give 90. Before the first layout the default
// stands in, which also avoids a division by zero.
int PracticeJournalListDelegate::estimate() const {
    return heights_.isEmpty() ? defaultItemHeight : int(heightSum_ / heights_.size());
}

// Keeps the sum equal to the total of the stored heights. With 80 and 100 the sum is 180; when the
// 80 becomes 100 the difference of 20 is added, giving 200, so the row is not counted twice.
void PracticeJournalListDelegate::remember(const QString& key, int height) const {
    const auto known = heights_.find(key);
    if (known == heights_.end()) {
        heights_.insert(key, height);
        heightSum_ += height;
    } else {
        heightSum_ += height - *known;
        *known = height;
    }
}

// Scales the card's 40-pixel icon to the list's screen once per glyph and colour: 20 by 20 pixels
// at ratio 1, 30 by 30 at ratio 1.5. A new key first creates a null pixmap, which is what triggers
// the scaling.
const QPixmap& PracticeJournalListDelegate::icon(const PracticeJournalCardParts& parts) const {
    QPixmap& pixmap = icons_[parts.iconKey];
    if (pixmap.isNull()) {
        const qreal ratio = list_->devicePixelRatioF();
        pixmap = parts.iconPixmap.scaled(parts.icon.size() * ratio, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        pixmap.setDevicePixelRatio(ratio);
    }
    return pixmap;
}

// Drops what depends on font, style, theme or language. The remembered heights stay, so rows keep
// their places until they are laid out again and correct them.
void PracticeJournalListDelegate::forgetLayouts() {
    laid_.clear();
    icons_.clear();
    setHovered({}, false);
}

// Lays nothing out, so a hint for a row out of sight costs a lookup. The guess is corrected later
// by measureInReach() or, at the latest, by paint().
QSize PracticeJournalListDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    if (!entryOf(index)) {
        return PagedListDelegate::sizeHint(option, index);
    }
    const auto known = heights_.constFind(model_->entryAt(index.row()).key);
    return {list_->viewport()->width(), known != heights_.cend() ? *known : estimate()};
}

void PracticeJournalListDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const {
    if (!entryOf(index)) {
        PagedListDelegate::paint(painter, option, index);
        return;
    }
    const PracticeJournalCardParts& parts = laid(index).parts;
    if (parts.size.height() + rowPadding.top() + rowPadding.bottom() != option.rect.height()) {
        // Laid out only now (the row came into sight before it was measured): the list places it again.
        Q_EMIT const_cast<PracticeJournalListDelegate*>(this)->sizeHintChanged(index);
    }
    const QPoint origin = option.rect.topLeft() + QPoint(rowPadding.left(), rowPadding.top());
    const bool pressed = pressed_.isValid() && pressed_ == index;
    painter->save();
    // Without an open handler the state stays empty, so the card is not painted as something to
    // tap.
    std::optional<AppInteractionState> state;
    if (open_) {
        // A press on the book button belongs to the button alone; the card then does not look
        // pressed.
        state = AppInteractionState{.pressed = pressed && !pressedOnLearning_,
                                    .focused = option.state.testFlag(QStyle::State_HasFocus),
                                    .hovered = hovered_.isValid() && hovered_ == index};
    }
    PracticeCardSurface::paintFace(*painter, QRect(origin, parts.size), list_, parts.surface, state);
    list_->style()->drawItemPixmap(painter, parts.icon.translated(origin), Qt::AlignLeft | Qt::AlignVCenter, icon(parts));
    paintJournalText(*painter, origin, parts.title);
    paintJournalText(*painter, origin, parts.time);
    if (parts.preview) {
        paintJournalText(*painter, origin, *parts.preview);
    }
    if (parts.status) {
        paintJournalText(*painter, origin, *parts.status);
    }
    if (parts.learning) {
        const bool onLearning = hovered_.isValid() && hovered_ == index && hoveredOnLearning_;
        const bool down = pressed && pressedOnLearning_;
        PracticeLearningButton::paintFace(*painter, parts.learning->translated(origin), list_, onLearning || down, down);
    }
    painter->restore();
}

// Lays out the rows in and near the viewport ahead of painting, so that their real heights are
// known before they come into sight.
void PracticeJournalListDelegate::measureInReach() {
    if (!list_->isVisible()) {
        return;
    }
    const auto [first, last] = pagedListRowsInReach(*list_, *model_, buildMargin);
    if (first > last) {
        return;
    }
    // The rows below the first one stand where their laid-out heights put
    // them: the places of rows not laid out yet (the estimate) would reach
    // rows that their neighbours' real heights push out of reach.
    const int bottom = list_->viewport()->height() + buildMargin;
    int top = list_->visualRect(model_->index(first)).top();
    QModelIndex moved;
    // The walk starts at the first row's present place and adds real heights. With the bottom at
    // 600 and rows of 120 it visits tops 0 to 600, six rows, whatever the estimate was; with rows
    // shorter than estimated it runs on past the last row reported. It stops before the footer,
    // and laid() needs an entry in each row it visits.
    for (int row = first; row < model_->footerRow() && top <= bottom; ++row) {
        const QModelIndex index = model_->index(row);
        const int height = laid(index).parts.size.height() + rowPadding.top() + rowPadding.bottom();
        // One changed row is enough to report: the list answers by placing its items anew, and
        // laid() has by then remembered the heights of the others too.
        if (!moved.isValid() && height != list_->visualRect(index).height()) {
            moved = index;
        }
        top += height;
    }
    if (moved.isValid()) {
        Q_EMIT sizeHintChanged(moved);
    }
}

std::optional<PracticeJournalCardParts> PracticeJournalListDelegate::partsOf(const QModelIndex& index) const {
    if (!entryOf(index)) {
        return std::nullopt;
    }
    return laid(index).parts;
}

// In viewport coordinates and without the row's padding. An invalid index or a row without an
// entry gives an empty rectangle, which contains no point, so pointerEvent() can pass on whatever
// indexAt() returned.
QRect PracticeJournalListDelegate::cardRect(const QModelIndex& index) const {
    if (!entryOf(index)) {
        return {};
    }
    const QRect row = list_->visualRect(index);
    return {row.topLeft() + QPoint(rowPadding.left(), rowPadding.top()), laid(index).parts.size};
}

QRect PracticeJournalListDelegate::learningRect(const QModelIndex& index) const {
    if (!entryOf(index)) {
        return {};
    }
    const std::optional<QRect>& learning = laid(index).parts.learning;
    // The button's place is stored relative to the card, so it is moved by the card's corner.
    return learning ? learning->translated(cardRect(index).topLeft()) : QRect();
}

void PracticeJournalListDelegate::setHovered(const QModelIndex& index, bool onLearning) {
    // Mouse moves within the same part of a card end here and cause no repaint; otherwise both the
    // row left and the row entered are painted again.
    if (hovered_ == index && hoveredOnLearning_ == onLearning) {
        return;
    }
    const QModelIndex before = hovered_;
    hovered_ = index;
    hoveredOnLearning_ = onLearning;
    if (before.isValid()) {
        list_->viewport()->update(list_->visualRect(before));
    }
    if (index.isValid()) {
        list_->viewport()->update(list_->visualRect(index));
    }
}

void PracticeJournalListDelegate::openLearning(const QModelIndex& index) {
    // A copy, so the values passed on do not depend on the layout cache while the handler runs.
    const std::optional<PracticeJournalCardParts> parts = partsOf(index);
    if (!parts || !parts->learning || !openLearning_) {
        return;
    }
    // The result is dropped; nothing here waits for the learning page.
    auto opening = openLearning_(list_, parts->learningItemVersionId, parts->learningSeed);
    Q_UNUSED(opening);
}

// A press and release on one card opens it (or its learning, both on the book button); a drag between them does not.
bool PracticeJournalListDelegate::pointerEvent(QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseButtonPress:
        // Qt sends a double click in place of the second press, so it has to start a press too, or
        // the second of two quick clicks would be lost.
        case QEvent::MouseButtonDblClick: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() == Qt::LeftButton) {
                const QPoint at = mouse->position().toPoint();
                const QModelIndex index = list_->indexAt(at);
                const bool onCard = cardRect(index).contains(at);
                // A press on the padding between cards clears the pressed row, and the release
                // that follows opens nothing.
                pressed_ = onCard ? index : QModelIndex();
                pressedOnLearning_ = onCard && learningRect(index).contains(at);
                pressedAt_ = at;
                if (onCard) {
                    list_->viewport()->update(list_->visualRect(index));
                }
            }
            break;
        }
        case QEvent::MouseMove: {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            const QPoint at = mouse->position().toPoint();
            // Distance is the sum of both axes: with a drag distance of 10, a move by 6 and 5
            // pixels makes 11 and drops the press, while one of exactly 10 keeps it. The row is
            // repainted first, while its index is still known.
            if (pressed_.isValid() && (at - pressedAt_).manhattanLength() > QApplication::startDragDistance()) {
                list_->viewport()->update(list_->visualRect(pressed_));
                pressed_ = QModelIndex();
            }
            const QModelIndex index = list_->indexAt(at);
            const bool onCard = cardRect(index).contains(at);
            setHovered(onCard ? index : QModelIndex(), onCard && learningRect(index).contains(at));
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
            // Releasing another button leaves a left press pending.
            if (mouse->button() != Qt::LeftButton || !pressed_.isValid()) {
                break;
            }
            const QModelIndex pressed = pressed_;
            // Cleared before a handler runs, so nothing it sets off can find the press still
            // standing.
            pressed_ = QModelIndex();
            list_->viewport()->update(list_->visualRect(pressed));
            const QPoint at = mouse->position().toPoint();
            // The release must hit the same card and the same part of it: pressing the book button
            // and letting go on the card's text opens nothing, and neither does the reverse.
            if (!cardRect(pressed).contains(at) || learningRect(pressed).contains(at) != pressedOnLearning_) {
                break;
            }
            if (pressedOnLearning_) {
                openLearning(pressed);
            } else if (open_) {
                // A copy: the handler may replace the list's rows.
                const PracticeEntry entry = *entryOf(pressed);
                open_(entry);
            }
            // Ends a completed click here. Presses and moves return false, so the list still gets
            // them for its own handling.
            return true;
        }
        default:
            break;
    }
    return false;
}

bool PracticeJournalListDelegate::eventFilter(QObject* watched, QEvent* event) {
    if (watched == list_->viewport() && pointerEvent(event)) {
        return true;
    }
    if (watched == list_) {
        switch (event->type()) {
            case QEvent::FontChange:
            case QEvent::StyleChange:
            case QEvent::LocaleChange:
                // The cached parts carry fonts, colours and finished texts, so each of these
                // changes makes them stale.
                forgetLayouts();
                break;
            case QEvent::KeyPress: {
                const auto* key = static_cast<QKeyEvent*>(event);
                const bool activates =
                    key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
                // The keypad flag is masked out, because the keypad's Enter carries it and should
                // open the entry as well. With Shift, Ctrl or Alt held the key goes on to the base
                // delegate.
                const bool modified = (key->modifiers() & ~Qt::KeyboardModifiers(Qt::KeypadModifier)).toInt() != 0;
                if (activates && !modified && open_) {
                    if (const PracticeEntry* entry = entryOf(list_->currentIndex())) {
                        // Copied for the same reason as on a click: the handler may change the
                        // rows the pointer leads into.
                        const PracticeEntry chosen = *entry;
                        open_(chosen);
                        return true;
                    }
                }
                break;
            }
            default:
                if (event->type() == AppScopeChangedEvent::eventType()) {
                    forgetLayouts();
                    // Qt does not repaint for the app's own event, so the new theme would not show
                    // until something else updated the rows.
                    list_->viewport()->update();
                }
                break;
        }
    }
    return PagedListDelegate::eventFilter(watched, event);
}

bool PracticeJournalListDelegate::helpEvent(QHelpEvent* event, QAbstractItemView* view,
                                            const QStyleOptionViewItem& option, const QModelIndex& index) {
    if (!entryOf(index) || event->type() != QEvent::ToolTip) {
        return PagedListDelegate::helpEvent(event, view, option, index);
    }
    const QRect learning = learningRect(index);
    // Elsewhere on an entry's row an open tip is hidden and the request counts as handled, so the
    // base delegate shows none of its own.
    if (!learning.contains(event->pos())) {
        QToolTip::hideText();
        return true;
    }
    // Passing the button's rectangle makes Qt hide the tip once the pointer leaves the button,
    // even within the same row.
    QToolTip::showText(event->globalPos(), appFeatureText(list_, QStringLiteral("学习内容")), view->viewport(), learning);
    return true;
}

}  // namespace verdane
