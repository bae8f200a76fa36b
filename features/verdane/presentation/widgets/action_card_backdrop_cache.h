#pragma once
// The pixels an action card last painted over what lay under it, kept so that
// a later paint over the same pixels copies them instead of filling the
// rounded surface again: the rim lets the list show through, so the painted
// pixels hold only while what lies under the card is unchanged. It works on an
// unscaled raster image (the window's backing store) and a paint of the whole
// card; elsewhere the card paints as usual.
#include <QImage>
#include <QRect>
#include <QString>

#include <optional>

class QPainter;

namespace verdane {

class ActionCardBackdropCache {
public:
    // Where the card's `rect` lies on the painter's image; none unless the
    // painter paints into an image, only moved, and the rect lies whole on it.
    static std::optional<QRect> placeOnDevice(QPainter& painter, QRect rect);

    // Copies the last paint of `key` when the pixels at `onDevice` are those it
    // was painted over; false (and nothing painted) otherwise.
    bool reuse(QPainter& painter, QRect onDevice, const QString& key) const;
    // Keeps the pixels under the card before it paints at `onDevice`.
    void keepBackdrop(QPainter& painter, QRect onDevice);
    // Keeps what the card painted at `onDevice` over the kept backdrop, for `key`.
    void keepPainted(QPainter& painter, QRect onDevice, QString key);
    void clear();
    // The pixels kept by keepBackdrop; null before.
    const QImage& backdrop() const { return backdrop_; }

private:
    QImage backdrop_;
    QImage painted_;
    QString key_;
};

// The rims that cards of one size and surface painted over one backdrop,
// shared by every card: the cards of a list lie over the same background, so
// a card that comes into view copies its rim instead of filling the rounded
// surface through it, which is most of what painting a new card costs. The
// rim's pixels depend only on the surface and the pixels under the rim, so a
// copy is what filling would paint.
class ActionCardRimCache {
public:
    // Copies the part in `visible` (in the card, where it paints now) of the
    // rim kept for a card of `size` and `key`, when the pixels under that part
    // are those it was painted over; false (and nothing painted) otherwise.
    static bool reuse(QPainter& painter, QRect visible, QSize size, const QString& key);
    // Keeps the rim just painted at `onDevice` over `backdrop`, for `key`.
    static void keep(QPainter& painter, QRect onDevice, const QImage& backdrop, const QString& key);
};

}  // namespace verdane
