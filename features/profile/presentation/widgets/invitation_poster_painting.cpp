/*
 * Paints the poster in fixed logical coordinates, with positions derived from the bottom edge
 * upwards and the headline scaled into whatever room is left above the card. The entry point turns
 * the requested layers into two flags and runs the steps in order, the background first because it
 * fills the whole area. A step that draws text sets its own pen and font, so it gives the same
 * result whether the other layer ran before it or not.
 */
#include "features/profile/presentation/widgets/invitation_poster_painting.h"

#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace verdane {
namespace {

constexpr int kMargin = 38;
constexpr int kInner = kInvitationPosterWidth - 2 * kMargin;
constexpr int kQrSide = 146;
// The vertical layout is stacked from the bottom: the host line starts at 662, the join line at
// 625, and the 190-high card spans 411 to 601. A change to one of these moves what stands above
// it.
constexpr int kFooterHost = kInvitationPosterHeight - kMargin - 20;
constexpr int kFooterJoin = kFooterHost - 5 - 32;
constexpr int kCardHeight = kQrSide + 44;
constexpr int kCardTop = kFooterJoin - 24 - kCardHeight;
// The column right of the QR code: it starts at 38 + 22 + 146 + 18 = 224 and is 256 wide, ending
// at 480, 22 short of the card's right edge.
constexpr int kTextLeft = kMargin + 22 + kQrSide + 18;
constexpr int kTextWidth = kInvitationPosterWidth - kMargin - 22 - kTextLeft;

const QColor kInk(0x26, 0x49, 0x34);

// Starts from an empty font so that just the attributes set here count as explicit; resolve then
// takes the rest, such as the family, from `base`. A spacing of 0 is left unset, so the base
// font's own spacing applies.
QFont posterFont(const QFont& base, int pixelSize, int weight, double letterSpacing = 0) {
    QFont font;
    font.setPixelSize(pixelSize);
    font.setWeight(QFont::Weight(weight));
    if (letterSpacing != 0) {
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    }
    return font.resolve(base);
}

// The largest size up to `size` at which `text` fits `width`.
QFont fittedPosterFont(const QFont& base, const QString& text, int size, int weight, double spacing, int width) {
    QFont font = posterFont(base, size, weight, spacing);
    // Shrinks a pixel at a time and stops at 8, even if the text is still wider than the column.
    while (size > 8 && QFontMetrics(font).horizontalAdvance(text) > width) {
        font = posterFont(base, --size, weight, spacing);
    }
    return font;
}

void paintBackground(QPainter& p, const InvitationPosterTexts& texts) {
    QLinearGradient background(0, 0, kInvitationPosterWidth, kInvitationPosterHeight);
    background.setColorAt(0, QColor(0xFA, 0xF7, 0xED));
    background.setColorAt(1, QColor(0xE4, 0xEE, 0xE2));
    p.fillRect(QRect(0, 0, kInvitationPosterWidth, kInvitationPosterHeight), background);
    p.setPen(kInk);

    // The brand row.
    QPainterPath iconShape;
    iconShape.addRoundedRect(QRectF(kMargin, kMargin, 32, 32), 6.4, 6.4);
    p.fillPath(iconShape, kInk);
    p.setFont(posterFont(texts.font, 27, 700, 1));
    // The 40-high box starts 4 above the icon, so both are centred on y = 54, and the text begins
    // 10 to the right of the icon.
    p.drawText(QRectF(kMargin + 42, kMargin - 4, kInner, 40), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("Verdane"));

    // The footer from the bottom up, then the card.
    p.setFont(posterFont(texts.font, 14, 400, 1));
    p.drawText(QRectF(kMargin, kFooterHost, kInner, 20), Qt::AlignCenter, texts.host);
    p.setFont(posterFont(texts.font, 21, 600));
    p.drawText(QRectF(kMargin, kFooterJoin, kInner, 32), Qt::AlignCenter, texts.join);
    QPainterPath card;
    card.addRoundedRect(QRectF(kMargin, kCardTop, kInner, kCardHeight), 24, 24);
    p.fillPath(card, QColor(255, 255, 255, 230));
}

void paintQr(QPainter& p, const InvitationPosterContent& content) {
    // Inset by 22 from the card's left, top and bottom edges: 22 + 146 + 22 is the card's height
    // of 190. A null QR image draws nothing and leaves the card bare here.
    p.drawImage(QRectF(kMargin + 22, kCardTop + 22, kQrSide, kQrSide), content.qr);
}

void paintCardCaptions(QPainter& p, const InvitationPosterTexts& texts) {
    p.setPen(kInk);
    p.setFont(posterFont(texts.font, 20, 600));
    p.drawText(QRectF(kTextLeft, kCardTop + 40, kTextWidth, 30), Qt::AlignLeft | Qt::AlignVCenter, texts.scan);
    p.setPen(QColor(0x65, 0x78, 0x63));
    p.setFont(posterFont(texts.font, 14, 400));
    p.drawText(QRectF(kTextLeft, kCardTop + 80, kTextWidth, 22), Qt::AlignLeft | Qt::AlignVCenter, texts.codeLabel);
}

void paintCode(QPainter& p, const InvitationPosterContent& content) {
    // The code layer may run on a fresh painter over a kept backdrop, so the pen cannot be taken
    // over from an earlier step.
    p.setPen(kInk);
    p.setFont(fittedPosterFont(content.texts.font, content.code, 26, 700, 3, kTextWidth));
    p.drawText(QRectF(kTextLeft, kCardTop + 104, kTextWidth, 40), Qt::AlignLeft | Qt::AlignVCenter, content.code);
}

// The headline block, centred in the room between the brand row and the card.
void paintHeadline(QPainter& p, const InvitationPosterTexts& texts) {
    p.setPen(kInk);
    // The free room runs from 94 to 387, which leaves 293 for the block.
    const int blockTop = kMargin + 32 + 24;
    const int blockBottom = kCardTop - 24;
    const QFont headFont = posterFont(texts.font, 40, 800);
    const QFont lineFont = posterFont(texts.font, 19, 400);
    const int blockWidth = 464;
    const double headLine = QFontMetrics(headFont).height() * 1.25;
    const double bodyLine = QFontMetrics(lineFont).height() * 1.5;
    // Counts two headline lines and two body lines with a gap of 16, so the texts must keep to one
    // line break each for the centring to hold.
    const double blockHeight = QFontMetrics(headFont).height() * 2 * 1.25 + 16 + QFontMetrics(lineFont).height() * 2 * 1.5;
    const QStringList headlineLines = texts.headline.split(u'\n');
    double scale = 1.0;
    for (const QString& text : headlineLines) {
        // The widest headline line sets the scale: one of 580 gives 464 / 580 = 0.8. The lower
        // bound of 1 avoids dividing by zero for an empty line.
        scale = std::min(scale, double(blockWidth) / std::max(1, QFontMetrics(headFont).horizontalAdvance(text)));
    }
    scale = std::min(scale, (blockBottom - blockTop) / blockHeight);
    p.save();
    // Translating before scaling keeps this offset in poster units, while the text below is laid
    // out at its unscaled size.
    p.translate(kMargin, blockTop + ((blockBottom - blockTop) - blockHeight * scale) / 2);
    p.scale(scale, scale);
    // Widened by the inverse of the scale, so that the box still covers 464 on the poster: at 0.8
    // it is 580 wide.
    const double width = blockWidth / std::min(scale, 1.0);
    p.setFont(headFont);
    int y = 0;
    for (const QString& text : headlineLines) {
        p.drawText(QRectF(0, y, width, headLine), Qt::AlignLeft | Qt::AlignVCenter, text);
        y += int(headLine);
    }
    y += 16;
    p.setFont(lineFont);
    for (const QString& text : texts.line.split(u'\n')) {
        p.drawText(QRectF(0, y, width, bodyLine), Qt::AlignLeft | Qt::AlignVCenter, text);
        y += int(bodyLine);
    }
    p.restore();
}

}  // namespace

void paintInvitationPoster(QPainter& p, const InvitationPosterContent& content, InvitationPosterLayers layers) {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // The layers overlap nowhere but where the QR code covers the card, so a
    // backdrop with the code drawn over it has the pixels of the whole poster.
    const bool backdrop = layers != InvitationPosterLayers::code;
    // For `all` both flags are true, and the QR code is painted after the card it lies on.
    const bool code = layers != InvitationPosterLayers::backdrop;
    if (backdrop) {
        paintBackground(p, content.texts);
    }
    if (code) {
        paintQr(p, content);
    }
    if (backdrop) {
        paintCardCaptions(p, content.texts);
    }
    if (code) {
        paintCode(p, content);
    }
    if (backdrop) {
        paintHeadline(p, content.texts);
    }
}

}  // namespace verdane
