#pragma once
// Sizes and paints the journal rows of the practice home (one entry each: its
// journal card, 16 pixels in from the sides and 4 from its neighbours) without
// a widget per row; the header and footer rows keep their widgets.
//
// One hidden journal card lays out each row at the list's width; the row is
// painted from the parts it reports, which are kept for the rows painted last.
// A row not laid out yet takes the height last measured for its entry, or the
// average of the measured rows, until it comes near the viewport
// (measureInReach), so the list's relayouts measure nothing.
//
// A left click released on the card it was pressed on opens the entry, or the
// learning page when pressed and released on the book button; Enter or Space
// opens the current entry; the book button has its tool tip.
#include "core/widgets/paged_list/paged_list_delegate.h"
#include "features/practice/presentation/widgets/practice_journal_card.h"

#include <QCache>
#include <QHash>
#include <QMargins>
#include <QPersistentModelIndex>

#include <functional>
#include <optional>

namespace verdane {

class PracticeJournalListDelegate : public PagedListDelegate {
    Q_OBJECT
public:
    using Open = std::function<void(const PracticeEntry& entry)>;
    static constexpr QMargins rowPadding{16, 4, 16, 4};
    static constexpr int buildMargin = 160;  // pixels above and below the viewport whose rows are laid out

    PracticeJournalListDelegate(PagedListModel* model, QListView* list, QColor accent, Open open,
                                PracticePageOpeners::OpenLearning openLearning);

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override;

    // Lays out the rows in or near the viewport not laid out for their entry at
    // the list's width; relayouts the list once when one of them changed height.
    void measureInReach();
    // A journal row's card in viewport coordinates, and its book button (empty when none).
    QRect cardRect(const QModelIndex& index) const;
    QRect learningRect(const QModelIndex& index) const;
    // The parts the row's card is painted with; none for other rows.
    std::optional<PracticeJournalCardParts> partsOf(const QModelIndex& index) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Laid {
        PracticeEntry entry;
        int width = 0;
        PracticeJournalCardParts parts;
    };

    const PracticeEntry* entryOf(const QModelIndex& index) const;
    // The row laid out for its present entry at the list's width.
    const Laid& laid(const QModelIndex& index) const;
    int estimate() const;
    void remember(const QString& key, int height) const;
    void forgetLayouts();
    bool pointerEvent(QEvent* event);
    void setHovered(const QModelIndex& index, bool onLearning);
    void openLearning(const QModelIndex& index);
    // A status icon as its label draws it at the list's pixel ratio, once per glyph and colour.
    const QPixmap& icon(const PracticeJournalCardParts& parts) const;

    PagedListModel* model_ = nullptr;
    QListView* list_ = nullptr;
    Open open_;
    PracticePageOpeners::OpenLearning openLearning_;
    PracticeJournalCard* card_ = nullptr;  // the hidden card that lays rows out
    mutable QCache<QString, Laid> laid_{256};
    mutable QHash<QString, int> heights_;
    mutable QHash<QString, QPixmap> icons_;
    mutable qint64 heightSum_ = 0;
    QPersistentModelIndex pressed_;
    bool pressedOnLearning_ = false;
    QPoint pressedAt_;
    QPersistentModelIndex hovered_;
    bool hoveredOnLearning_ = false;
};

}  // namespace verdane
