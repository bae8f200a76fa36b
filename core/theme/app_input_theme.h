#pragma once
// The theme's input decoration: the fill and the six outline borders of text
// fields, one source for the theme's style sheet and the field decorator.
#include "core/theme/app_shapes.h"

#include <QColor>
#include <QString>

namespace verdane {

struct AppTheme;

// An outline border: corner radius and side (a side of width 0 is not visible).
struct AppInputBorder {
    double radius = 4;
    AppBorderSide side{QColor(Qt::transparent), 0};
    bool operator==(const AppInputBorder& other) const {
        return radius == other.radius && side.color == other.side.color && side.width == other.side.width;
    }
};

// Filled with the input fill (tinted by primary while focused); outline
// borders of the input radius, visible only when focused (primary, 2) and in
// error (error colour, 1; 2 when focused).
struct AppInputTheme {
    QColor fill, focusedFill;
    AppInputBorder border, enabledBorder, focusedBorder, disabledBorder, errorBorder, focusedErrorBorder;

    static AppInputTheme of(const AppTheme& theme);
};

// The style-sheet declarations of a border. An invisible side keeps the width
// of the widest visible one, so the text does not move between states.
QString appInputBorderCss(const AppInputBorder& border);

}  // namespace verdane
