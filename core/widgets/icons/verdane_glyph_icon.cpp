/*
 * Draws one font glyph into a transparent pixmap and wraps it as an icon; the themed form does so
 * inside a follower's callback, which reads the colour from the button's theme on each run.
 */
#include "core/widgets/icons/verdane_glyph_icon.h"

#include "core/icons/verdane_icons.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_follower.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>

namespace verdane {

QIcon verdaneGlyphIcon(char32_t codePoint, const QColor& color, int size) {
    const qreal ratio = qApp ? qApp->devicePixelRatio() : 1.0;
    // The pixmap counts device pixels while the painter works in logical ones: size 18 at ratio 2
    // gives 36 x 36.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.setDevicePixelRatio(ratio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paintVerdaneIcon(painter, QRectF(0, 0, size, size), VerdaneIcon{codePoint}, size, color);
    painter.end();
    return QIcon(pixmap);
}

void setThemedGlyphIcon(QAbstractButton* button, char32_t codePoint, int size) {
    new AppThemeFollower(button, [button, codePoint, size] {
        button->setIcon(verdaneGlyphIcon(codePoint, AppTheme::of(button)->scheme.onSurface, size));
    });
}

}  // namespace verdane
