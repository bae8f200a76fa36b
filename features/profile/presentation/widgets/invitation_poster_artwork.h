#pragma once
// The saved poster's pixels (1080 × 1440): the backdrop, which holds
// everything but the QR code and the code, is drawn once for the texts it
// shows and kept, and every capture draws only the code over a copy of it.
// Drawing runs on any thread; one artwork may be drawn from several at once.
#include "features/profile/presentation/widgets/invitation_poster_painting.h"

#include <QImage>

#include <mutex>
#include <optional>

namespace verdane {

class InvitationPosterArtwork {
public:
    // The whole poster at twice its logical size, in the opaque format the
    // JPEG encoder takes.
    QImage draw(const InvitationPosterContent& content);
    // Draws the backdrop ahead of the first capture.
    void prepare(const InvitationPosterContent& content);

private:
    QImage backdrop(const InvitationPosterContent& content);

    std::mutex mutex_;
    std::optional<InvitationPosterTexts> backdropTexts_;
    QImage backdrop_;
};

}  // namespace verdane
