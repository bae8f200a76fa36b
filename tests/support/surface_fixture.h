#pragma once
// Pixel helpers for the shaped views: what a view looks like inside its
// window, and a plain coloured widget to put behind or inside one.
#include "tests/support/widget_fixture.h"

#include <QImage>
#include <QPalette>
#include <QWidget>

namespace verdane::test {

// An opaque widget of one colour.
inline QWidget* colouredWidget(const QColor& colour, QWidget* parent = nullptr) {
    auto* w = new QWidget(parent);
    QPalette palette = w->palette();
    palette.setColor(QPalette::Window, colour);
    w->setPalette(palette);
    w->setAutoFillBackground(true);
    return w;
}

// The window's pixels under `view`, in the view's coordinates.
inline QImage shotOf(QWidget* view) {
    QWidget* window = view->window();
    return window->grab(QRect(view->mapTo(window, QPoint(0, 0)), view->size())).toImage();
}

inline bool sameRgb(const QImage& a, const QImage& b, QPoint at) { return a.pixel(at) == b.pixel(at); }

// Channel-wise distance of two colours.
inline int colourDistance(const QColor& a, const QColor& b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

}  // namespace verdane::test
