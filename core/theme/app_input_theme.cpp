/*
 * Derives the input fills and borders from a theme and turns a border into style-sheet text.
 */
#include "core/theme/app_input_theme.h"

#include "core/theme/app_theme.h"

namespace verdane {

AppInputTheme AppInputTheme::of(const AppTheme& theme) {
    const double radius = theme.radii.input;
    // Width 0 marks the side as hidden; appInputBorderCss() turns that into a transparent 2-px
    // side.
    const AppInputBorder hidden{radius, {QColor(Qt::transparent), 0}};
    AppInputTheme t;
    t.fill = theme.inputFill(false);
    t.focusedFill = theme.inputFill(true);
    t.border = hidden;
    t.enabledBorder = hidden;
    t.disabledBorder = hidden;
    t.focusedBorder = {radius, {theme.scheme.primary, 2}};
    t.errorBorder = {radius, {theme.scheme.error, 1}};
    t.focusedErrorBorder = {radius, {theme.scheme.error, 2}};
    return t;
}

QString appInputBorderCss(const AppInputBorder& border) {
    const QColor& c = border.side.color;
    // Fixed notation keeps a tiny alpha from being written with an exponent. An opaque red side of
    // width 2 and radius 4 ends up as "border: 2px solid rgba(255,0,0,1.000); border-radius:
    // 4px;".
    const QString side = border.side.width > 0 ? QStringLiteral("%1px solid rgba(%2,%3,%4,%5)")
                                                     .arg(border.side.width)
                                                     .arg(c.red())
                                                     .arg(c.green())
                                                     .arg(c.blue())
                                                     .arg(c.alphaF(), 0, 'f', 3)
                                               : QStringLiteral("2px solid transparent");
    return QStringLiteral("border: %1; border-radius: %2px;").arg(side).arg(border.radius);
}

}  // namespace verdane
