#pragma once
// The compact card of one practice entry in the lists of entries: what it
// was for, when it was recorded, a one-line preview of its content and
// whether it still waits to be synced or was voided. It makes no request; a
// tap hands over to the caller, which opens the entry's detail page.
//
// A list that paints its rows lays them out with one card shown another
// entry after the other (setEntry) and paints the parts it reports.
#include "features/practice/domain/practice_entry.h"
#include "features/practice/presentation/widgets/practice_card_surface.h"
#include "features/practice/presentation/widgets/practice_page_openers.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;

namespace verdane {

class GoalElidedLabel;
class PracticeLearningButton;

// One text of the card as its label draws it.
struct PracticeJournalCardText {
    QRect rect;  // in card coordinates
    QString text;  // as shown (elided)
    QFont font;
    QColor color;
    int flags = 0;  // the label's alignment and wrapping
};

// Where the card's parts are at its present size and what they show.
struct PracticeJournalCardParts {
    QSize size;
    PracticeCardSurface::Params surface;  // tint and emphasis
    QRect icon;
    QPixmap iconPixmap;
    QString iconKey;  // the glyph and colour the pixmap shows
    PracticeJournalCardText title, time;
    std::optional<PracticeJournalCardText> preview, status;
    std::optional<QRect> learning;
    // What the book button opens.
    std::optional<qint64> learningSeed;
    std::optional<QString> learningItemVersionId;
};

class PracticeJournalCard : public QWidget {
    Q_OBJECT
public:
    // The accent both lists give the card (a muted blue).
    static inline const QColor defaultAccent = QColor::fromRgba(0xFF527AA5);

    // `openLearning`: what its book button opens.
    PracticeJournalCard(PracticeEntry entry, QColor accent, std::function<void()> onTap,
                        PracticePageOpeners::OpenLearning openLearning, QWidget* parent = nullptr);

    const PracticeEntry& entry() const { return entry_; }
    // Shows another entry in the same views.
    void setEntry(PracticeEntry entry);
    // What the card shows, in the view's language.
    QString titleText() const;
    std::optional<QString> statusText() const;
    bool pending() const;
    bool voided() const;
    PracticeCardSurface* surface() const { return surface_; }
    PracticeLearningButton* learningButton() const { return learning_; }
    // The parts as laid out at the card's present size.
    PracticeJournalCardParts parts() const;
    // Sizes the card to `width` and the height it takes there and reports its
    // parts. It runs the layouts itself, so a card kept hidden for measuring
    // is laid out as a shown one.
    PracticeJournalCardParts layOut(int width);

protected:
    bool event(QEvent* event) override;

private:
    void build();
    void sync();

    PracticeEntry entry_;
    QColor accent_;
    PracticeCardSurface* surface_ = nullptr;
    QWidget* texts_ = nullptr;
    QLabel* icon_ = nullptr;
    QString iconKey_;  // the glyph and colour the icon shows
    GoalElidedLabel* title_ = nullptr;
    QLabel* time_ = nullptr;
    GoalElidedLabel* preview_ = nullptr;
    QLabel* status_ = nullptr;
    PracticeLearningButton* learning_ = nullptr;
};

}  // namespace verdane
