#pragma once
// A rounded card's face painted without its widget (a list that paints its
// rows): its fills, its border and the shades over it, over what lies under
// it, with the same pixels as filling and stroking its rounded shape.
//
// Most of what that costs is the border's stroke and the fills' rasterised
// edges, and both only reach the face's rim: its outer columns and the rows
// of its corners. Inside, each pixel is the fills over what lies under it, so
// it is filled as plain rectangles. The rim's pixels depend only on the face
// and on the pixels under the rim, so the rim painted over a backdrop is kept
// and copied where a face of the same size and look lies over the same pixels
// (the cards of a list lie over one background). Elsewhere, or when the
// painter does not paint into an image unscaled, the face is painted through
// its shape. The kept rims are the UI thread's: paint faces on it only.
#include <QColor>
#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

class QPainter;

namespace verdane {

struct AppCardFace {
    QSize size;
    double radius = 0;
    bool superellipse = false;  // the liquid-glass corner
    QList<QColor> fills;  // filled over the shape in this order; invalid or transparent ones are skipped
    QColor border;
    double borderWidth = 0;  // the shape lies borderWidth / 2 inside the face's rect, under the border's middle
    QList<QColor> overlays;  // filled over the shape after the border (a shade that tints the border too)
};

// Paints `face` with its top-left corner at `at` (in the painter's coordinates).
void paintAppCardFace(QPainter& painter, QPoint at, const AppCardFace& face);
// Paints `face` through its shape alone: what paintAppCardFace gives.
void paintAppCardFaceThroughShape(QPainter& painter, QPoint at, const AppCardFace& face);
// Forgets the kept rims (tests that compare both ways start from none).
void forgetAppCardFaceRims();

}  // namespace verdane
