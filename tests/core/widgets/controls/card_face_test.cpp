// A card face painted in parts (its inside as rectangles, its rim through its
// shape or copied from a face painted before over the same pixels) gives the
// pixels of its shape filled and stroked whole, over plain, graded and
// translucent backdrops, at any place, partly outside the image or the
// painter's clip.
#include "core/widgets/controls/app_card_face.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace verdane {
namespace {

// The two gradients share their axis and colours and differ in alpha: graded is opaque, while
// translucent runs from alpha 60 to 200.
enum class Backdrop { plain, graded, translucent };

QImage backdrop(QImage::Format format, Backdrop kind) {
    QImage image(360, 300, format);
    if (kind == Backdrop::plain) {
        image.fill(QColor::fromRgba(0xFFF7F4EE));
        return image;
    }
    // A new QImage holds uninitialised memory, and the translucent gradient blends with what lies
    // beneath it, so the image is cleared before painting.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    // The axis runs down and slightly to the right, so the colour changes along both directions
    // and the pixels under a face differ from place to place.
    QLinearGradient gradient(0, 0, 90, 300);
    gradient.setColorAt(0, kind == Backdrop::graded ? QColor(20, 40, 90) : QColor(20, 40, 90, 60));
    gradient.setColorAt(1, kind == Backdrop::graded ? QColor(230, 200, 120) : QColor(230, 200, 120, 200));
    painter.fillRect(image.rect(), gradient);
    return image;
}

using Paint = std::function<void(QPainter&, QPoint, const AppCardFace&)>;

// Paints onto a copy, so `under` keeps its pixels and two ways of painting can start from the same
// ones. The face lands with its corner at `at`.
QImage painted(const QImage& under, QPoint at, const AppCardFace& face, const QRect& clip, const Paint& paint) {
    QImage image = under.copy();
    QPainter painter(&image);
    // A default QRect is null and stands for no clip here.
    if (!clip.isNull()) {
        painter.setClipRect(clip);
    }
    paint(painter, at, face);
    return image;
}

// The first pixel where two images differ, for the failure message.
std::string firstDifference(const QImage& a, const QImage& b) {
    // Scans row by row, so the result is the topmost difference, and the leftmost within its row.
    // The bounds come from `a`, so `b` must be at least as large. Pixels are printed as one
    // decimal number; opaque white reads 4294967295.
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                return "(" + std::to_string(x) + ", " + std::to_string(y) + "): " + std::to_string(a.pixel(x, y)) +
                       " vs " + std::to_string(b.pixel(x, y));
            }
        }
    }
    return "none";
}

// Runs 2 formats, 3 backdrops, 6 faces and 3 places, 108 rounds in all. Each round compares the
// face painted in parts with the same face painted through its shape, twice: once with no rim
// kept, then at a second place where one may be.
TEST(AppCardFaceTest, PaintsTheSamePixelsAsItsShapeFilledAndStroked) {
    const QColor tint = QColor::fromRgba(0xFF527AA5);
    const auto alpha = [](QColor color, double a) {
        color.setAlphaF(float(a));
        return color;
    };
    struct Face {
        const char* name;
        AppCardFace face;
    };
    // The sizes and border widths include odd and fractional ones (251 by 133, 1.5) to bring out
    // rounding differences. In the last face two corners of radius 20 take up the whole width of
    // 40 and more than the height of 30, so no straight edge is left between them.
    const Face faces[] = {
        {"tinted", {.size = {300, 96}, .radius = 20, .fills = {alpha(tint, 0.06)}, .border = alpha(tint, 0.32), .borderWidth = 1}},
        {"emphasis and pressed",
         {.size = {251, 133}, .radius = 20, .fills = {alpha(tint, 0.14), QColor(0, 0, 0, 31)}, .border = alpha(tint, 0.6), .borderWidth = 1.5}},
        {"glass", {.size = {288, 120}, .radius = 20, .superellipse = true, .fills = {QColor(255, 255, 255, 140)}, .border = QColor(255, 255, 255, 90), .borderWidth = 1}},
        {"opaque, no border", {.size = {200, 70}, .radius = 12, .fills = {QColor(250, 250, 250)}, .border = QColor(), .borderWidth = 0}},
        {"opaque and hovered, the shade over the border",
         {.size = {300, 110}, .radius = 16, .fills = {QColor(255, 255, 255), alpha(tint, 0.07)}, .border = alpha(tint, 0.35), .borderWidth = 1, .overlays = {QColor(0, 0, 0, 8)}}},
        {"too small for a rim", {.size = {40, 30}, .radius = 20, .fills = {alpha(tint, 0.06)}, .border = alpha(tint, 0.32), .borderWidth = 1}},
    };
    struct Place {
        const char* name;
        QPoint first, second;  // the second paint may copy the rim the first one kept
        QRect clip;
    };
    // At (200, 250) a 300 by 96 face would reach to (500, 346), past the 360 by 300 image. At (20,
    // 150) the same face covers rows 150 to 245, and the clip leaves rows 180 to 239, without its
    // top and bottom edges.
    const Place places[] = {
        {"inside", {16, 12}, {30, 170}, {}},
        {"over the image's edge", {16, 12}, {200, 250}, {}},
        {"clipped", {16, 12}, {20, 150}, QRect(0, 180, 360, 60)},
    };
    const Paint parts = [](QPainter& p, QPoint at, const AppCardFace& face) { paintAppCardFace(p, at, face); };
    const Paint whole = [](QPainter& p, QPoint at, const AppCardFace& face) { paintAppCardFaceThroughShape(p, at, face); };
    for (const QImage::Format format : {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32}) {
        for (const Backdrop kind : {Backdrop::plain, Backdrop::graded, Backdrop::translucent}) {
            const QImage under = backdrop(format, kind);
            for (const Face& f : faces) {
                for (const Place& place : places) {
                    SCOPED_TRACE(std::string(f.name) + ", " + place.name + (kind == Backdrop::plain ? ", plain" : kind == Backdrop::graded ? ", graded" : ", translucent") +
                                 (format == QImage::Format_RGB32 ? ", opaque image" : ""));
                    // Without this, a rim kept in an earlier round could serve the first paint,
                    // and painting from scratch would go untested.
                    forgetAppCardFaceRims();
                    const QImage first = painted(under, place.first, f.face, {}, parts);
                    EXPECT_EQ(first, painted(under, place.first, f.face, {}, whole))
                        << firstDifference(first, painted(under, place.first, f.face, {}, whole));
                    // Starts from a fresh copy of the backdrop, so the first face is not in the
                    // picture; only a kept rim carries over. The plain backdrop has equal pixels
                    // under both places, the gradients do not.
                    const QImage second = painted(under, place.second, f.face, place.clip, parts);
                    const QImage expected = painted(under, place.second, f.face, place.clip, whole);
                    EXPECT_EQ(second, expected) << firstDifference(second, expected);
                }
            }
        }
    }
}

// A rim kept over one backdrop is not copied over another one.
TEST(AppCardFaceTest, ARimKeptOverOtherPixelsIsPaintedAgain) {
    // Fill and border are mostly transparent (alpha 15 and 82 of 255), so the backdrop shows
    // through the rim and one copied from white would be visible on dark.
    const AppCardFace face{.size = {300, 96}, .radius = 20, .fills = {QColor(82, 122, 165, 15)},
                           .border = QColor(82, 122, 165, 82), .borderWidth = 1};
    // Cleared once only: the passes below must be free to find the rims of the passes before them.
    forgetAppCardFaceRims();
    QImage light(360, 140, QImage::Format_ARGB32_Premultiplied);
    light.fill(Qt::white);
    QImage dark(360, 140, QImage::Format_ARGB32_Premultiplied);
    dark.fill(QColor(18, 18, 18));
    const Paint parts = [](QPainter& p, QPoint at, const AppCardFace& f) { paintAppCardFace(p, at, f); };
    const Paint whole = [](QPainter& p, QPoint at, const AppCardFace& f) { paintAppCardFaceThroughShape(p, at, f); };
    // Place and face stay the same and only the backdrop changes. The third pass returns to light
    // after dark has been painted.
    for (const QImage& under : {light, dark, light}) {
        const QImage shown = painted(under, {20, 20}, face, {}, parts);
        const QImage expected = painted(under, {20, 20}, face, {}, whole);
        EXPECT_EQ(shown, expected) << firstDifference(shown, expected);
        // Guards against both ways painting nothing, which would pass the comparison above.
        EXPECT_NE(shown, under);
    }
}

}  // namespace
}  // namespace verdane
