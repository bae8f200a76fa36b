#include "features/profile/presentation/widgets/invitation_poster_artwork.h"

#include <QPainter>

namespace verdane {
namespace {

// `layers` of the poster drawn at twice its size into a new image.
QImage drawLayers(const InvitationPosterContent& content, InvitationPosterLayers layers) {
    // The backdrop is opaque, so the poster is drawn straight into the format
    // the encoder reads and needs no conversion.
    QImage image(kInvitationPosterWidth * 2, kInvitationPosterHeight * 2, QImage::Format_RGB32);
    image.setDevicePixelRatio(2.0);
    image.fill(Qt::black);
    QPainter painter(&image);
    paintInvitationPoster(painter, content, layers);
    return image;
}

}  // namespace

QImage InvitationPosterArtwork::backdrop(const InvitationPosterContent& content) {
    // Held while drawing, so that captures started together draw it once.
    const std::lock_guard lock(mutex_);
    if (backdropTexts_ != content.texts) {
        backdrop_ = drawLayers(content, InvitationPosterLayers::backdrop);
        backdropTexts_ = content.texts;
    }
    return backdrop_;
}

void InvitationPosterArtwork::prepare(const InvitationPosterContent& content) { backdrop(content); }

QImage InvitationPosterArtwork::draw(const InvitationPosterContent& content) {
    // A shared copy: the painter detaches it, and the kept backdrop stays as it is.
    QImage poster = backdrop(content);
    QPainter painter(&poster);
    paintInvitationPoster(painter, content, InvitationPosterLayers::code);
    painter.end();
    return poster;
}

}  // namespace verdane
