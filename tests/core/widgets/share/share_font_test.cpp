// "VerdaneShare" draws Chinese with its own glyphs, never the missing-glyph box.
#include "core/widgets/share/share_canvas.h"
#include "core/widgets/share/share_font.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRawFont>

#include <gtest/gtest.h>

namespace verdane {
namespace {

// The text drawn in `font` alone: no fallback font may fill in missing glyphs.
QImage drawn(QFont font, const QString& text) {
    font.setStyleStrategy(QFont::NoFontMerging);
    QImage image(200, 60, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, 200, 60), Qt::AlignCenter, text);
    return image;
}

TEST(ShareFontTest, DrawsChineseTextInTheShareFamily) {
    ensureShareFontFamily();
    for (const bool bold : {false, true}) {
        QFont font = ShareCanvas::textFont();
        font.setPixelSize(36);
        font.setBold(bold);
        // Code points no text font draws: every one shows the missing-glyph box.
        const QImage missing = drawn(font, QString(QChar(0xE000)));
        const QImage missingOther = drawn(font, QString(QChar(0xE001)));
        ASSERT_EQ(missing, missingOther) << "the missing-glyph box should look the same for any code point";
        const QString characters[] = {QStringLiteral("分"), QStringLiteral("享"), QStringLiteral("廣"),
                                      QStringLiteral("汉")};
        for (const QString& character : characters) {
            const QImage glyph = drawn(font, character);
            EXPECT_NE(glyph, missing) << character.toStdString() << (bold ? " bold" : "");
            EXPECT_NE(glyph, drawn(font, QStringLiteral(" "))) << character.toStdString();  // something is drawn
        }
        EXPECT_NE(drawn(font, QStringLiteral("分")), drawn(font, QStringLiteral("享")));
        QFont alone = font;
        alone.setStyleStrategy(QFont::NoFontMerging);
        EXPECT_TRUE(QFontMetrics(alone).inFontUcs4(U'享'));
        EXPECT_TRUE(QRawFont::fromFont(alone).supportsCharacter(U'分'));
    }
}

}  // namespace
}  // namespace verdane
