#pragma once
// The note card of the inspirations list, painted instead of built from
// widgets: a record of the service or a local draft (with its "syncState") in
// the card's fixed bands, whatever its title, excerpt and tags. The excerpt's
// laid-out document is kept per card, so scrolling repaints without parsing,
// and so is the card's picture, so a card already painted is copied, not drawn.
#include "features/inspirations/domain/inspiration_list_entry.h"

#include <QCache>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QRect>
#include <QString>

#include <memory>

class QPainter;
class QTextDocument;
class QWidget;

namespace verdane {

struct AppTheme;

// Refers to the item's entry, which must outlive it.
struct InspirationCard {
    const InspirationListEntry* data = nullptr;
    bool local = false;     // a draft: its state in the header and a chevron instead of the pin
    bool pinnable = false;  // the header holds a pin button
    bool pinBusy = false;   // the pin button is disabled while a pin change runs
};

class InspirationCardPainter {
public:
    static int height(const QWidget* list, const InspirationCard& card);
    // The pin button's place in a card painted at `card`; empty when the card has none.
    static QRect pinRect(const QWidget* list, const InspirationCard& card, const QRect& cardRect);
    static QString headerText(const QWidget* list, const InspirationCard& card);
    // What the card is read as: its date or draft state, title, excerpt, tags and whether it is pinned.
    static QString spokenText(const QWidget* list, const InspirationCard& card);
    // Whether the card's pin button shows the record as pinned (a pin time present and not null).
    static bool pinned(const InspirationCard& card);

    InspirationCardPainter();
    ~InspirationCardPainter();

    // `key` names the card among the list's; `pinHovered` lights the pin button.
    void paint(QPainter& painter, const QString& key, const InspirationCard& card, const QRect& cardRect,
               const QWidget* list, bool pinHovered = false);
    // The excerpt as the card lays it out at `width` (its plain text for checks).
    QString excerptText(const QString& key, const InspirationCard& card, int width, const QWidget* list);

private:
    struct Picture {
        QString stamp;  // everything the card shows, its size and the device's scale
        std::shared_ptr<const AppTheme> theme;
        QImage image;
    };
    void paintCard(QPainter& painter, const QString& key, const InspirationCard& card, const QRect& cardRect,
                   const QWidget* list, bool pinHovered);
    struct Excerpt {
        QString stamp;  // the source, width, font and colours the document was made for
        std::shared_ptr<QTextDocument> document;
    };
    const QTextDocument& excerpt(const QString& key, const InspirationCard& card, int width, const QWidget* list);
    // The card's glyph icons in the theme's accent, drawn once per colour.
    const QIcon& icon(const QWidget* list, const char* name, int size);

    QHash<QString, Excerpt> excerpts_;
    QHash<QString, QIcon> icons_;
    QCache<QString, Picture> pictures_{24};  // the cards on screen and those just scrolled past
};

}  // namespace verdane
