#pragma once
// The invitation poster: 540 × 720 logical pixels with the headline, a QR
// code of the invitation link (146 square, quiet margin 8) and the code.
#include "core/platform/owned_tasks.h"
#include "features/profile/presentation/widgets/invitation_poster_painting.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <memory>

namespace verdane {

class InvitationPosterArtwork;

// The QR code of `text` as black modules on white, `side` pixels square
// including a quiet margin of `margin` pixels; a null image when it cannot be made.
QImage invitationQrImage(const QString& text, int side, int margin);

// A poster's capture, taken on the UI thread and drawn on any thread.
class InvitationPosterCapture {
public:
    InvitationPosterCapture(InvitationPosterContent content, std::shared_ptr<InvitationPosterArtwork> artwork);
    // The poster at twice its size (1080 × 1440 at a pixel ratio of 2), opaque.
    QImage draw() const;
    // Draws what the poster keeps from one capture to the next.
    void prepare() const;

private:
    InvitationPosterContent content_;
    std::shared_ptr<InvitationPosterArtwork> artwork_;
};

class InvitationPoster : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = kInvitationPosterWidth;
    static constexpr int kHeight = kInvitationPosterHeight;
    explicit InvitationPoster(QString code, QWidget* parent = nullptr);

    // What the poster shows, in its language.
    InvitationPosterContent content() const;
    // Only reads the widget: the drawing is left to the capture's thread.
    InvitationPosterCapture capture() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    // Once shown, with its texts known, the poster draws its backdrop on a
    // worker, so that even the first save only draws the code over it.
    void showEvent(QShowEvent* event) override;

private:
    QString code_;
    QImage qr_;
    // Keeps the drawn backdrop from one capture to the next.
    std::shared_ptr<InvitationPosterArtwork> artwork_;
    bool prepared_ = false;
    OwnedTasks tasks_;
};

// The capture drawn on the calling thread.
QImage captureInvitationPoster(const InvitationPoster& poster);

}  // namespace verdane
