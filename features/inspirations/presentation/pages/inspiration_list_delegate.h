#pragma once
// Sizes and paints the note cards of the inspirations list (pinned records,
// drafts and records) without a widget per card; its other rows (the fold and
// load buttons, the heading, the error and the empty state) keep their
// widgets. A click released on the card it was pressed on opens the card, or
// changes its pin when pressed and released on the pin button; Enter or Space
// opens the keyboard's current card; the pin button has its tool tip. A card
// is read by assistive technology as the words it shows.
#include "core/widgets/paged_list/paged_list_delegate.h"
#include "features/inspirations/presentation/pages/inspiration_list_items.h"
#include "features/inspirations/presentation/widgets/inspiration_card_painter.h"

#include <QPersistentModelIndex>

#include <functional>

namespace verdane {

class InspirationListDelegate : public PagedListDelegate {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const InspirationListItem&)> open;
        std::function<void(const InspirationListItem&)> pin;
    };
    static constexpr int cardGap = 12;  // below every card

    InspirationListDelegate(PagedListModel* model, QListView* list, Actions actions);

    // Whether the item is shown as a painted card.
    static bool paintsItem(const InspirationListItem& item);
    static InspirationCard cardOf(const InspirationListItem& item);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The pin button's tool tip says what a click on it does.
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // The card of `index` in viewport coordinates and its pin button (empty when none).
    QRect cardRect(const QModelIndex& index) const;
    QRect pinRect(const QModelIndex& index) const;
    // The excerpt text the card of `index` shows.
    QString excerptText(const QModelIndex& index) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const InspirationListItem* cardItem(const QModelIndex& index) const;
    bool pointerEvent(QEvent* event);
    void setHovered(const QModelIndex& index, bool onPin);

    PagedListModel* model_ = nullptr;
    QListView* list_ = nullptr;
    Actions actions_;
    mutable InspirationCardPainter painter_;
    // A card's height, without and with a pin button: fixed bands of the list's fonts, so a
    // relayout over every row measures nothing. Forgotten when the fonts or the theme change.
    mutable int cardHeights_[2] = {-1, -1};
    QPersistentModelIndex pressed_;
    bool pressedOnPin_ = false;
    QPoint pressedAt_;
    QPersistentModelIndex hovered_;
    bool hoveredOnPin_ = false;
};

}  // namespace verdane
