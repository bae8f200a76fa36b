#pragma once
// Corner shapes of the two looks: superellipse (continuous) corners for the
// liquid-glass family, circular arcs for the classic family.
#include <QColor>
#include <QPainterPath>
#include <QRectF>

namespace verdane {

struct AppCornerRadii {
    double topLeft = 0, topRight = 0, bottomRight = 0, bottomLeft = 0;
    static AppCornerRadii all(double r) { return {r, r, r, r}; }
    static AppCornerRadii top(double r) { return {r, r, 0, 0}; }
    bool operator==(const AppCornerRadii&) const = default;
};

// One side of a shape's outline.
struct AppBorderSide {
    QColor color;
    double width = 1;
};

QPainterPath superellipseRect(const QRectF& rect, const AppCornerRadii& radii);
QPainterPath circularRoundedRect(const QRectF& rect, const AppCornerRadii& radii);
// "Corner shape r": superellipse for liquid, circular arcs otherwise.
QPainterPath appCornerShape(const QRectF& rect, const AppCornerRadii& radii, bool liquid);

}  // namespace verdane
