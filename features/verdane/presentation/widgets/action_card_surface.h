#pragma once
// The rounded surface of an action card: its fill, the wash of its type, the
// border and the hover shade, filled in that order.
#include <QColor>
#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

class QPainter;

namespace verdane {

// The fills of a card's surface; an invalid colour is no fill.
struct ActionCardSurface {
    QColor surface;  // invalid on glass, whose fill lies on the list itself
    QColor fill;
    QColor border;
    QColor hover;  // invalid unless hovered

    // The first fill hides what lies under the card.
    bool opaqueUnderneath() const;
    // Equal for equal surfaces.
    QString key() const;
};

// Fills the surface of a card of `size` in bands of rows: Qt's raster engine
// hands a fill of more than about a hundred spans to its thread pool and
// waits for it, which costs more than the fill; each band stays on this
// thread and gives the same pixels.
void paintActionCardSurface(QPainter& painter, QSize size, const ActionCardSurface& surface);

// A card's surface lies whole inside its rounded shape except at its rim: the
// outer row and column of pixels and a square at each corner. There the list
// shows through; inside, every pixel is the surface's fills alone.
inline constexpr int actionCardRimCorner = 17;
// Whether a card of `size` has an inside apart from its rim.
bool hasActionCardInside(QSize size);
// The rectangles of a card of `size` inside its rim.
QList<QRect> actionCardInside(QSize size);
// The rectangles of a card of `size` that make its rim: the top and bottom
// strips of the corners' height and the outer column of pixels between them.
QList<QRect> actionCardRim(QSize size);
// Fills the surface of a card of `size` at its rim only, as the whole fill would.
void paintActionCardRim(QPainter& painter, QSize size, const ActionCardSurface& surface);
// Fills all of `size` with the surface's fills as they lie inside the rim.
void paintActionCardInsideFill(QPainter& painter, QSize size, const ActionCardSurface& surface);

// The format of the image a raster painter paints into; none for other devices.
std::optional<QImage::Format> rasterImageFormat(QPainter& painter);

}  // namespace verdane
