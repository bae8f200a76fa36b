#include "features/profile/presentation/widgets/invitation_poster.h"

#include "core/localization/app_inline_text.h"
#include "core/platform/practice_invitation_url.h"
#include "core/widgets/share/share_image_layout.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <qrencode.h>

#include <memory>

namespace verdane {
namespace {

QFont posterFont(int pixelSize, int weight, double letterSpacing = 0) {
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    if (letterSpacing != 0) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    }
    return font;
}

// The largest size up to `size` at which `text` fits `width`.
QFont fittedPosterFont(const QString& text, int size, int weight, double spacing, int width) {
    QFont font = posterFont(size, weight, spacing);
    while (size > 8 && QFontMetrics(font).horizontalAdvance(text) > width) {
        font = posterFont(--size, weight, spacing);
    }
    return font;
}

}  // namespace

QImage invitationQrImage(const QString& text, int side, int margin) {
    const QByteArray data = text.toUtf8();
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
    const double module = double(side - 2 * margin) / code->width;
    for (int y = 0; y < code->width; ++y) {
        for (int x = 0; x < code->width; ++x) {
            if (code->data[y * code->width + x] & 1) {
                painter.drawRect(QRectF(margin + x * module, margin + y * module, module, module));
            }
        }
    }
    return image;
}

InvitationPoster::InvitationPoster(QString code, QWidget* parent) : QWidget(parent), code_(std::move(code)) {
    setObjectName(QStringLiteral("invitation-poster"));
    setFixedSize(kWidth, kHeight);
    qr_ = invitationQrImage(practiceInvitationUrl(code_), 146 * 2, 8 * 2);
}

void InvitationPoster::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    QLinearGradient background(0, 0, kWidth, kHeight);
    background.setColorAt(0, QColor(0xFA, 0xF7, 0xED));
    background.setColorAt(1, QColor(0xE4, 0xEE, 0xE2));
    p.fillRect(rect(), background);
    const QColor ink(0x26, 0x49, 0x34);
    const int margin = 38;
    const int inner = kWidth - 2 * margin;
    p.setPen(ink);

    // The brand row.
    QPainterPath iconShape;
    iconShape.addRoundedRect(QRectF(margin, margin, 32, 32), 6.4, 6.4);
    p.fillPath(iconShape, ink);
    p.setFont(posterFont(27, 700, 1));
    p.drawText(QRectF(margin + 42, margin - 4, inner, 40), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("Verdane"));

    // The footer from the bottom up.
    const int footerHost = kHeight - margin - 20;
    p.setFont(posterFont(14, 400, 1));
    p.drawText(QRectF(margin, footerHost, inner, 20), Qt::AlignCenter, practiceWebHost());
    const int footerJoin = footerHost - 5 - 32;
    p.setFont(posterFont(21, 600));
    p.drawText(QRectF(margin, footerJoin, inner, 32), Qt::AlignCenter,
               appFeatureText(this, QStringLiteral("我在 Verdane App 等你！")));
    const int cardHeight = 146 + 44;
    const int cardTop = footerJoin - 24 - cardHeight;
    QPainterPath card;
    card.addRoundedRect(QRectF(margin, cardTop, inner, cardHeight), 24, 24);
    p.fillPath(card, QColor(255, 255, 255, 230));
    p.drawImage(QRectF(margin + 22, cardTop + 22, 146, 146), qr_);
    const int textLeft = margin + 22 + 146 + 18;
    const int textWidth = kWidth - margin - 22 - textLeft;
    p.setFont(posterFont(20, 600));
    p.drawText(QRectF(textLeft, cardTop + 40, textWidth, 30), Qt::AlignLeft | Qt::AlignVCenter,
               appInlineText(this, "扫码，一起成长", "掃碼，一起成長", "Scan to join me"));
    p.setPen(QColor(0x65, 0x78, 0x63));
    p.setFont(posterFont(14, 400));
    p.drawText(QRectF(textLeft, cardTop + 80, textWidth, 22), Qt::AlignLeft | Qt::AlignVCenter,
               appFeatureText(this, QStringLiteral("我的邀请码")));
    p.setPen(ink);
    p.setFont(fittedPosterFont(code_, 26, 700, 3, textWidth));
    p.drawText(QRectF(textLeft, cardTop + 104, textWidth, 40), Qt::AlignLeft | Qt::AlignVCenter, code_);

    // The headline block, centred in the room between the brand row and the card.
    const int blockTop = margin + 32 + 24;
    const int blockBottom = cardTop - 24;
    const QString headline = appInlineText(this, "每一次行动\n都在让你成长", "每一次行動\n都在讓你成長",
                                           "Small actions.\nSteady growth.");
    const QString line = appInlineText(this, "记录行动，坚持践行，\n看见属于自己的改变。",
                                       "記錄行動，堅持踐行，\n看見屬於自己的改變。",
                                       "Make space for daily practice\nand see how far you’ve come.");
    QFont headFont = posterFont(40, 800);
    QFont lineFont = posterFont(19, 400);
    const int blockWidth = 464;
    const auto blockHeight = [&] {
        return QFontMetrics(headFont).height() * 2 * 1.25 + 16 + QFontMetrics(lineFont).height() * 2 * 1.5;
    };
    double scale = 1.0;
    for (const QString& text : headline.split(u'\n')) {
        scale = std::min(scale, double(blockWidth) / std::max(1, QFontMetrics(headFont).horizontalAdvance(text)));
    }
    scale = std::min(scale, (blockBottom - blockTop) / blockHeight());
    p.save();
    const double height = blockHeight() * scale;
    p.translate(margin, blockTop + ((blockBottom - blockTop) - height) / 2);
    p.scale(scale, scale);
    p.setFont(headFont);
    const double headLine = QFontMetrics(headFont).height() * 1.25;
    int y = 0;
    for (const QString& text : headline.split(u'\n')) {
        p.drawText(QRectF(0, y, blockWidth / std::min(scale, 1.0), headLine), Qt::AlignLeft | Qt::AlignVCenter, text);
        y += int(headLine);
    }
    y += 16;
    p.setFont(lineFont);
    const double bodyLine = QFontMetrics(lineFont).height() * 1.5;
    for (const QString& text : line.split(u'\n')) {
        p.drawText(QRectF(0, y, blockWidth / std::min(scale, 1.0), bodyLine), Qt::AlignLeft | Qt::AlignVCenter, text);
        y += int(bodyLine);
    }
    p.restore();
}

QImage captureInvitationPoster(QWidget& poster) {
    QImage image(poster.size() * 2, QImage::Format_RGB32);
    image.setDevicePixelRatio(2.0);
    image.fill(Qt::black);
    poster.render(&image);
    return image;
}

QByteArray encodeInvitationJpeg(const QImage& poster) { return encodeShareJpegImage(poster); }

}  // namespace verdane
