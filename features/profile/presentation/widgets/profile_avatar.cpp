/*
 * Paints a round avatar from a picture that is loaded asynchronously, or an icon when there is no
 * URL. Setting a URL drops the old picture, starts a numbered load and repaints; the finished load
 * stores its image only if its number is still the latest. Painting and tap detection both work on
 * the circle given by the radius, not on the square widget around it.
 */
#include "features/profile/presentation/widgets/profile_avatar.h"

#include "core/di/guard.h"
#include "core/di/provider.h"
#include "core/icons/verdane_icons.h"
#include "core/network/media/media_providers.h"
#include "core/network/media/network_image_cache.h"
#include "core/network/media/platform_network_image.h"
#include "core/theme/app_theme.h"
#include "core/widgets/icons/verdane_glyph_icon.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace verdane {
namespace {

// The coroutine owns its cache, URL and callback, so they survive its suspension. A failed load is
// swallowed and reported as a null image.
QCoro::Task<> loadAvatarPicture(Guard<ProfileAvatar> view, std::shared_ptr<NetworkImageCache> cache, QString url,
                                std::function<void(QImage)> shown) {
    const NetworkImageSource source = platformNetworkImage(std::move(url));
    QImage image;
    try {
        auto loading = source.load(*cache);
        image = co_await std::move(loading);
    } catch (...) {
        // The icon stays.
    }
    // The callback uses the widget through a raw pointer, so the guard has to be tested after the
    // wait and before the call.
    if (view) {
        shown(std::move(image));
    }
}

}  // namespace

ProfileAvatar::ProfileAvatar(ProviderContainer& container, ProfileAvatarParams params, QWidget* parent)
    : QWidget(parent), container_(container), params_(std::move(params)) {
    // Rounded up so that a fractional circle is not cut off: a radius of 16.3 needs 32.6 and gets
    // 33 pixels.
    const int side = int(std::ceil(params_.radius * 2));
    setFixedSize(side, side);
    if (params_.onTap) {
        setCursor(Qt::PointingHandCursor);
    }
    loadPicture();
}

void ProfileAvatar::setImageUrl(std::optional<QString> url) {
    if (url == params_.imageUrl) {
        return;
    }
    params_.imageUrl = std::move(url);
    // Cleared at once, so that the former picture is not shown under the new URL while that one
    // loads.
    picture_ = QImage();
    loadPicture();
    update();
}

void ProfileAvatar::loadPicture() {
    // Counted even when there is nothing to load, which makes a load still under way outdated. If
    // load 1 ends after a second URL has started load 2, the numbers differ and its image is
    // dropped.
    const int load = ++loads_;
    if (!hasPicture()) {
        return;
    }
    tasks_.start(loadAvatarPicture(guardOf(this), container_.read(networkImageCacheProvider), *params_.imageUrl,
                                   [this, load](QImage image) {
                                       if (load != loads_) {
                                           return;
                                       }
                                       picture_ = std::move(image);
                                       update();
                                   }));
}

void ProfileAvatar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const auto theme = AppTheme::of(this);
    const QRectF circle(0, 0, params_.radius * 2, params_.radius * 2);
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.setPen(Qt::NoPen);
    painter.setBrush(params_.backgroundColor.value_or(theme->scheme.surface));
    painter.drawPath(clip);
    // With a URL set, the icon is not drawn: until an image is there, the circle shows its
    // background colour alone.
    if (hasPicture()) {
        if (!picture_.isNull()) {
            painter.setClipPath(clip);
            // Scales the picture to cover the circle and lets the clip cut the overhang: 200 × 100
            // in a circle of 100 stays 200 × 100 and starts at x = -50.
            const QSizeF scaled = QSizeF(picture_.size()).scaled(circle.size(), Qt::KeepAspectRatioByExpanding);
            const QRectF target(circle.center().x() - scaled.width() / 2, circle.center().y() - scaled.height() / 2,
                                scaled.width(), scaled.height());
            painter.drawImage(target, picture_);
        }
        return;
    }
    paintVerdaneIcon(painter, circle, VerdaneIcon{personCodePoint}, params_.radius,
                     params_.iconColor.value_or(theme->scheme.primary));
}

void ProfileAvatar::mouseReleaseEvent(QMouseEvent* event) {
    // Measured from the centre, so a release in the square's corners is no tap and goes on to the
    // base class.
    const QPointF offset = event->position() - QPointF(params_.radius, params_.radius);
    if (params_.onTap && std::hypot(offset.x(), offset.y()) <= params_.radius) {
        params_.onTap();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

}  // namespace verdane
