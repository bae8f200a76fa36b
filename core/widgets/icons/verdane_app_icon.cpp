/*
 * Paints the application's image into a widget of fixed square size: the constructor rounds the
 * size to whole pixels, and painting clips to a rounded square before fitting the picture inside
 * it.
 */
#include "core/widgets/icons/verdane_app_icon.h"

#include "core/icons/verdane_icons.h"
#include "core/widgets/controls/app_accessibility_hidden.h"

#include <QPainter>
#include <QPainterPath>

namespace verdane {

VerdaneAppIcon::VerdaneAppIcon(double size, QWidget* parent) : QWidget(parent), size_(size) {
    setObjectName(QStringLiteral("verdane-app-icon"));
    setFixedSize(int(std::lround(size)), int(std::lround(size)));
    setAppAccessibilityHidden(this);
    verdaneIconFont(size);  // makes sure the asset resources are registered
}

void VerdaneAppIcon::paintEvent(QPaintEvent*) {
    static const QImage image(QStringLiteral(":/images/verdane_app_icon.png"));
    QPainter p(this);
    p.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, size_, size_), cornerRadius(), cornerRadius());
    p.setClipPath(clip);
    // The aspect ratio is kept and the picture centred: at size 48 a 200 x 100 image becomes 48 x
    // 24, with 12 free above and below.
    const QSizeF fitted = QSizeF(image.size()).scaled(size_, size_, Qt::KeepAspectRatio);
    p.drawImage(QRectF(QPointF((size_ - fitted.width()) / 2, (size_ - fitted.height()) / 2), fitted), image);
}

}  // namespace verdane
