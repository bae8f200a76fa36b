/*
 * Turns an invitation code into a poster that is shown as a widget or rendered to an image on
 * another thread. The QR image is made once in the constructor, while texts and font are read anew
 * for a paint or a capture. A capture carries a copy of that content and shares the widget's
 * artwork, so the backdrop drawn ahead at the first show serves later captures. The widget's own
 * painting goes straight to the screen and does not use the kept backdrop.
 */
#include "features/profile/presentation/widgets/invitation_poster.h"

#include "core/localization/app_inline_text.h"
#include "core/platform/blocking_work.h"
#include "core/platform/practice_invitation_url.h"
#include "features/profile/presentation/widgets/invitation_poster_artwork.h"

#include <QPainter>

#include <qrencode.h>

namespace verdane {

QImage invitationQrImage(const QString& text, int side, int margin) {
    const QByteArray data = text.toUtf8();
    // Version 0 lets libqrencode take the smallest symbol that holds the data, and the deleter
    // frees it on both return paths.
    std::unique_ptr<QRcode, void (*)(QRcode*)> code(QRcode_encodeString8bit(data.constData(), 0, QR_ECLEVEL_M),
                                                    QRcode_free);
    if (!code) {
        return {};
    }
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // Often fractional: 292 pixels with a margin of 16 leave 260, which a 25-module code divides
    // into squares of 10.4 pixels.
    const double module = double(side - 2 * margin) / code->width;
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            // Bit 0 of a libqrencode cell is its colour, 1 for black; the higher bits carry other
            // flags and have to be masked off.
            if (code->data[y * code->width + x] & 1) {
                painter.drawRect(QRectF(margin + x * module, margin + y * module, module, module));
            }
        }
    }
    return image;
}

InvitationPosterCapture::InvitationPosterCapture(InvitationPosterContent content,
                                                 std::shared_ptr<InvitationPosterArtwork> artwork)
    : content_(std::move(content)), artwork_(std::move(artwork)) {}

QImage InvitationPosterCapture::draw() const { return artwork_->draw(content_); }

void InvitationPosterCapture::prepare() const { artwork_->prepare(content_); }

InvitationPoster::InvitationPoster(QString code, QWidget* parent)
    : QWidget(parent), code_(std::move(code)), artwork_(std::make_shared<InvitationPosterArtwork>()) {
    setObjectName(QStringLiteral("invitation-poster"));
    setFixedSize(kWidth, kHeight);
    // Twice the layout's 146 and 8, so that in a capture at pixel ratio 2 one QR pixel falls on
    // one image pixel.
    qr_ = invitationQrImage(practiceInvitationUrl(code_), 146 * 2, 8 * 2);
}

InvitationPosterContent InvitationPoster::content() const {
    InvitationPosterTexts texts{
        .host = practiceWebHost(),
        .join = appFeatureText(this, QStringLiteral("我在 Verdane App 等你！")),
        .scan = appInlineText(this, "扫码，一起成长", "掃碼，一起成長", "Scan to join me"),
        .codeLabel = appFeatureText(this, QStringLiteral("我的邀请码")),
        .headline = appInlineText(this, "每一次行动\n都在让你成长", "每一次行動\n都在讓你成長",
                                  "Small actions.\nSteady growth."),
        .line = appInlineText(this, "记录行动，坚持践行，\n看见属于自己的改变。", "記錄行動，堅持踐行，\n看見屬於自己的改變。",
                              "Make space for daily practice\nand see how far you’ve come."),
        .font = font(),
    };
    return {.texts = std::move(texts), .code = code_, .qr = qr_};
}

InvitationPosterCapture InvitationPoster::capture() const { return {content(), artwork_}; }

void InvitationPoster::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintInvitationPoster(painter, content(), InvitationPosterLayers::all);
}

void InvitationPoster::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The flag keeps a poster that is hidden and shown again from repeating this. The capture is
    // taken here on the UI thread, so the worker holds its own content and a share of the artwork,
    // not the widget.
    if (!prepared_) {
        prepared_ = true;
        tasks_.start(runBlocking([capture = capture()] { capture.prepare(); }));
    }
}

QImage captureInvitationPoster(const InvitationPoster& poster) { return poster.capture().draw(); }

}  // namespace verdane
