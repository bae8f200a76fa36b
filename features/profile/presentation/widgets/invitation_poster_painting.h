#pragma once
// The invitation poster's drawing, apart from the widget that shows it: what
// the poster says is read once on the UI thread (the texts of the poster's
// language, the web host, its font), so that the same drawing can run on
// the screen and on a worker thread into the saved image.
#include <QFont>
#include <QImage>
#include <QString>

class QPainter;

namespace verdane {

// Everything of the poster that does not depend on the code.
struct InvitationPosterTexts {
    QString host;
    QString join;
    QString scan;
    QString codeLabel;
    QString headline;
    QString line;
    // The font the poster's fonts are resolved against (the widget's).
    QFont font;

    bool operator==(const InvitationPosterTexts&) const = default;
};

struct InvitationPosterContent {
    InvitationPosterTexts texts;
    QString code;
    // The QR code of the invitation link at twice its logical size.
    QImage qr;
};

enum class InvitationPosterLayers {
    // The background, the brand row, the footer, the card and every text but the code.
    backdrop,
    // The QR code and the code: drawn over a backdrop, they complete the poster.
    code,
    all,
};

inline constexpr int kInvitationPosterWidth = 540;
inline constexpr int kInvitationPosterHeight = 720;

// Paints `layers` of the poster in its logical 540 × 720 coordinates.
void paintInvitationPoster(QPainter& painter, const InvitationPosterContent& content, InvitationPosterLayers layers);

}  // namespace verdane
