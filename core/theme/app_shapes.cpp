#include "core/theme/app_shapes.h"

#include <algorithm>
#include <cmath>

namespace verdane {
namespace {

// Corner of |x|^n + |y|^n = 1 spread over 1.3 r, which gives the same visual
// weight as a circular corner of radius r without the visible seam.
constexpr double exponent = 4.0;
constexpr double spread = 1.3;
constexpr int steps = 10;

double clampRadius(double r, const QRectF& rect) {
    return std::clamp(r, 0.0, std::min(rect.width(), rect.height()) / 2.0);
}

// Adds the corner whose centre of curvature is (cx, cy); (sx, sy) point from
// the centre to the corner, the walk turns from `fromX` to the other axis.
void addCorner(QPainterPath& path, double cornerX, double cornerY, double sx, double sy, double extent,
               bool startOnVertical) {
    for (int i = 0; i <= steps; ++i) {
        double t = (M_PI / 2.0) * i / steps;
        if (!startOnVertical) {
            t = M_PI / 2.0 - t;
        }
        const double c = std::pow(std::cos(t), 2.0 / exponent);
        const double s = std::pow(std::sin(t), 2.0 / exponent);
        // (c, s) lies on the unit superellipse; map it into the corner box.
        const double x = cornerX - sx * extent * (1.0 - c);
        const double y = cornerY - sy * extent * (1.0 - s);
        path.lineTo(x, y);
    }
}

}  // namespace

QPainterPath superellipseRect(const QRectF& rect, const AppCornerRadii& radii) {
    QPainterPath path;
    if (rect.isEmpty()) {
        return path;
    }
    const double half = std::min(rect.width(), rect.height()) / 2.0;
    auto extent = [&](double r) { return std::min(clampRadius(r, rect) * spread, half); };
    const double tl = extent(radii.topLeft), tr = extent(radii.topRight);
    const double br = extent(radii.bottomRight), bl = extent(radii.bottomLeft);
    path.moveTo(rect.left() + tl, rect.top());
    path.lineTo(rect.right() - tr, rect.top());
    // Each corner walks from one edge to the next, clockwise.
    addCorner(path, rect.right(), rect.top(), 1, -1, tr, false);
    path.lineTo(rect.right(), rect.bottom() - br);
    addCorner(path, rect.right(), rect.bottom(), 1, 1, br, true);
    path.lineTo(rect.left() + bl, rect.bottom());
    addCorner(path, rect.left(), rect.bottom(), -1, 1, bl, false);
    path.lineTo(rect.left(), rect.top() + tl);
    addCorner(path, rect.left(), rect.top(), -1, -1, tl, true);
    path.closeSubpath();
    return path;
}

QPainterPath circularRoundedRect(const QRectF& rect, const AppCornerRadii& radii) {
    QPainterPath path;
    if (rect.isEmpty()) {
        return path;
    }
    const double tl = clampRadius(radii.topLeft, rect), tr = clampRadius(radii.topRight, rect);
    const double br = clampRadius(radii.bottomRight, rect), bl = clampRadius(radii.bottomLeft, rect);
    path.moveTo(rect.left() + tl, rect.top());
    path.lineTo(rect.right() - tr, rect.top());
    path.arcTo(QRectF(rect.right() - 2 * tr, rect.top(), 2 * tr, 2 * tr), 90, -90);
    path.lineTo(rect.right(), rect.bottom() - br);
    path.arcTo(QRectF(rect.right() - 2 * br, rect.bottom() - 2 * br, 2 * br, 2 * br), 0, -90);
    path.lineTo(rect.left() + bl, rect.bottom());
    path.arcTo(QRectF(rect.left(), rect.bottom() - 2 * bl, 2 * bl, 2 * bl), 270, -90);
    path.lineTo(rect.left(), rect.top() + tl);
    path.arcTo(QRectF(rect.left(), rect.top(), 2 * tl, 2 * tl), 180, -90);
    path.closeSubpath();
    return path;
}

QPainterPath appCornerShape(const QRectF& rect, const AppCornerRadii& radii, bool liquid) {
    return liquid ? superellipseRect(rect, radii) : circularRoundedRect(rect, radii);
}

}  // namespace verdane
