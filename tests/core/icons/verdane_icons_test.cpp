/*
 * Checks the icons from configuration to pixels. Configured names and colours are resolved first,
 * then the code points found in the source tree and the icon table are looked up in the loaded
 * font and compared with the whole font file. Painting is tested by drawing the same glyph
 * directly and through paintVerdaneIcon() and comparing the images. The app icon widget and colour
 * emoji are rendered into images and judged by single pixels. The font comparison reads the source
 * tree through VERDANE_SOURCE_DIR, so that folder must exist where the tests run.
 */
#include "core/icons/verdane_icons.h"
#include "core/widgets/icons/verdane_app_icon.h"
#include "core/widgets/icons/verdane_glyph_icon.h"

#include <QAccessible>
#include <QDirIterator>
#include <QFile>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <QRegularExpression>

#include <map>

#include <gtest/gtest.h>

namespace verdane {
namespace {

// A missing name, an unknown name and a name without the material-symbols: prefix all fall back to
// the glyph of task_alt, 0xE2E6. The check after the loop shows that local_cafe does resolve once
// it has its prefix, so it is the prefix that decides.
TEST(VerdaneIconsTest, ResolvesConfiguredNamesToTheirGlyphs) {
    const std::vector<std::pair<std::optional<QString>, char32_t>> cases{
        {QStringLiteral("material-symbols:task_alt"), 0xE2E6},
        {QStringLiteral("material-symbols:check_circle"), 0xF0BE},
        {QStringLiteral("material-symbols:event_available"), 0xE614},
        {QStringLiteral("material-symbols:alarm"), 0xE855},
        {QStringLiteral("material-symbols:schedule"), 0xEFD6},
        {QStringLiteral("material-symbols:flag"), 0xF0C6},
        {QStringLiteral("material-symbols:star"), 0xF09A},
        {QStringLiteral("material-symbols:notifications"), 0xE7F5},
        {QStringLiteral("local_cafe"), 0xE2E6},
        {QStringLiteral("material-symbols:not_in_table"), 0xE2E6},
        {std::nullopt, 0xE2E6},
    };
    for (const auto& [name, code] : cases) {
        EXPECT_EQ(resolveVerdaneIcon(name).codePoint, code) << name.value_or("<none>").toStdString();
    }
    EXPECT_NE(resolveVerdaneIcon(QStringLiteral("material-symbols:local_cafe")).codePoint, char32_t(0xE2E6));
    // Every glyph of the table is in the bundled font.
    const QFontMetrics metrics(verdaneIconFont(24));
    for (const auto& [name, code] : verdaneIconTable()) {
        EXPECT_TRUE(metrics.inFontUcs4(code)) << name;
    }
}

// The private-use code points (U+E000 to U+F8FF, written 0xE000) in the
// sources, each with the first file that names it.
std::map<char32_t, QString> codePointsNamedInTheSources() {
    // Only literals of exactly four digits starting with E or F match: 0xE2E6 does, while a colour
    // such as 0xFF1A2B3C fails at the closing word boundary.
    static const QRegularExpression literal(QStringLiteral("\\b0[xX]([eEfF][0-9a-fA-F]{3})\\b"));
    std::map<char32_t, QString> named;
    // The tests are not among these folders, so code points written only in a test do not have to
    // be in the font.
    for (const char* folder : {"app", "core", "features", "plugins", "runner"}) {
        QDirIterator files(QStringLiteral(VERDANE_SOURCE_DIR "/") + QLatin1String(folder),
                           {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            const QString text = QString::fromUtf8(file.readAll());
            for (auto match = literal.globalMatch(text); match.hasNext();) {
                const char32_t code = match.next().captured(1).toUInt(nullptr, 16);
                // The pattern also lets through 0xF900 to 0xFFFF, which lie past the private-use
                // area; 0xFFFD, for one, is dropped here.
                if (code <= 0xF8FF) {
                    // emplace() keeps an existing entry, so the first file found stays as the
                    // place reported on failure.
                    named.emplace(code, path);
                }
            }
        }
    }
    return named;
}

// The app loads a subset of Material Symbols: every icon the code names, by a
// code point in the sources or by a name of the table, is in it (a new one
// needs assets/fonts/make_verdane_icon_subset.py run again), and each is drawn
// with the pixels of the whole font.
TEST(VerdaneIconsTest, TheIconFontHoldsEveryIconTheCodeNamesDrawnAsTheWholeFontDrawsIt) {
    std::map<char32_t, QString> named = codePointsNamedInTheSources();
    // With an empty map the loops below would have little or nothing to compare and could still
    // pass. A code point known to be written in the sources shows that the scan worked.
    ASSERT_TRUE(named.contains(privacyTipCodePoint)) << "the sources were not read";
    for (const auto& [name, code] : verdaneIconTable()) {
        // A code point already found in a file keeps that file as its origin; the table is named
        // only for the others.
        named.emplace(code, QStringLiteral("the icon table: ") + QLatin1String(name));
    }
    const QString whole = QStringLiteral(VERDANE_SOURCE_DIR "/assets/fonts/MaterialSymbolsOutlined.ttf");
    for (const int size : {20, 24, 48}) {
        const QRawFont loaded = QRawFont::fromFont(verdaneIconFont(size));
        // The whole font is read straight from its file, without registering it, so it cannot take
        // the place of the loaded subset under the shared family name.
        const QRawFont reference(whole, size);
        ASSERT_TRUE(loaded.isValid());
        ASSERT_TRUE(reference.isValid());
        // A font substituted by the system would show up here by its name, before any glyph is
        // compared.
        ASSERT_EQ(loaded.familyName(), reference.familyName());
        // Equal ascent and descent keep the baseline, and so the vertical place of centred icons,
        // the same in both fonts.
        EXPECT_EQ(loaded.ascent(), reference.ascent());
        EXPECT_EQ(loaded.descent(), reference.descent());
        for (const auto& [code, where] : named) {
            SCOPED_TRACE(QStringLiteral("U+%1 (%2) at %3 px").arg(uint(code), 4, 16).arg(where).arg(size).toStdString());
            if (!reference.supportsCharacter(uint(code))) {
                continue;  // a private-use literal that is not an icon
            }
            ASSERT_TRUE(loaded.supportsCharacter(uint(code)));
            const QString text = QString::fromUcs4(&code, 1);
            // A glyph's index can differ between the subset and the whole font, so each font looks
            // up its own. Only the advance and the coverage map drawn for it must agree.
            const quint32 glyph = loaded.glyphIndexesForString(text).value(0);
            const quint32 referenceGlyph = reference.glyphIndexesForString(text).value(0);
            EXPECT_EQ(loaded.advancesForGlyphIndexes({glyph}), reference.advancesForGlyphIndexes({referenceGlyph}));
            EXPECT_TRUE(loaded.alphaMapForGlyph(glyph) == reference.alphaMapForGlyph(referenceGlyph));
        }
    }
}

// The accepted form is a hash and six digits in either case, and the result is fully opaque. Eight
// digits are refused, so configuration cannot set an alpha. The case with a trailing newline would
// slip past a pattern closed with a plain dollar sign, which also matches before a final newline.
TEST(VerdaneIconsTest, ConfiguredColourTakesOnlySixHexDigits) {
    EXPECT_EQ(configuredIconColor(QStringLiteral("#1a2B3c")), QColor::fromRgba(0xFF1A2B3C));
    for (const char* text : {"1A2B3C", "#1A2B3", "#FF1A2B3C", "#GGGGGG", "", "#1A2B3C\n", " #1A2B3C"}) {
        EXPECT_FALSE(configuredIconColor(QString::fromLatin1(text)).has_value()) << text;
    }
    EXPECT_FALSE(configuredIconColor(std::nullopt).has_value());
}

// The configuration loaded on its own thread and the registration on the
// worker, which waits for it, give the icon fonts the glyphs draw with.
TEST(VerdaneIconsTest, FontsRegisterAfterTheConfigurationLoadedEarly) {
    // Started twice because a repeated call must be harmless; the preload that follows depends on
    // the configuration being loaded.
    startLoadingFontConfiguration();
    startLoadingFontConfiguration();
    preloadVerdaneIconFonts();
    const QFont symbols = verdaneIconFont(24);
    const QFont assistant = verdaneIconFont(verdaneAssistantIcon, 24);
    // QFontInfo names the font actually matched, not the one requested, so a silent substitution
    // would be seen here.
    EXPECT_EQ(QFontInfo(symbols).family(), QStringLiteral("Material Symbols Outlined"));
    // The assistant icon is drawn from a font of its own, so both families have to be registered.
    EXPECT_NE(QFontInfo(assistant).family(), QFontInfo(symbols).family());
    const QStringList families = QFontDatabase::families();
    EXPECT_TRUE(families.contains(symbols.family()));
    EXPECT_TRUE(families.contains(assistant.family()));
    EXPECT_TRUE(QFontMetrics(symbols).inFontUcs4(taskAltCodePoint));
}

// An icon over a background that is not one colour, painted the way the glyph
// itself is drawn and by paintVerdaneIcon twice (the second from what the first
// kept): all three pictures agree pixel for pixel.
TEST(VerdaneIconsTest, AKeptGlyphPaintsThePixelsOfTheGlyphItself) {
    struct Case {
        const char* what;
        QRectF box;
        QPointF moved;  // the painter's translation
        VerdaneIcon icon;
        double size;
        QColor color;
        QImage::Format format;
    };
    // The cases vary what could make a kept picture differ: fractional positions, a box larger or
    // smaller than the glyph, a translucent colour and a target without alpha. In the third case
    // the box starts at -8.5 + 20.25 = 11.75 across and -8.25 + 21.5 = 13.25 down, off the pixel
    // grid both ways.
    const std::vector<Case> cases{
        {"whole pixels", QRectF(6, 4, 24, 24), {}, {taskAltCodePoint}, 24, QColor(0x1E, 0x88, 0xE5),
         QImage::Format_ARGB32_Premultiplied},
        {"box wider than the glyph", QRectF(0, 0, 60, 40), {3, 2}, {0xE145}, 22, QColor(0xB3, 0x26, 0x1E),
         QImage::Format_ARGB32_Premultiplied},
        {"parts of a pixel", QRectF(-8.5, -8.25, 16, 16), {20.25, 21.5}, {0xE15B}, 16, QColor(0x6A, 0x1B, 0x9A),
         QImage::Format_ARGB32_Premultiplied},
        {"box smaller than the glyph", QRectF(10, 12, 14, 14), {}, {wbIncandescentCodePoint}, 28,
         QColor(0x2E, 0x7D, 0x32, 0xA0), QImage::Format_ARGB32_Premultiplied},
        {"opaque window surface", QRectF(8, 8, 20, 20), {1.5, 0}, verdaneAssistantIcon, 20, QColor(0xFB, 0x8C, 0x00),
         QImage::Format_RGB32},
    };
    // Builds a fresh background for every picture. The gradient makes a wrong blend or a shifted
    // glyph visible where a flat colour might hide it.
    const auto background = [](QImage::Format format) {
        QImage image(64, 64, format);
        QPainter painter(&image);
        QLinearGradient gradient(0, 0, 64, 64);
        gradient.setColorAt(0, QColor(0xFF, 0xF8, 0xE1));
        gradient.setColorAt(1, QColor(0x26, 0x32, 0x38));
        painter.fillRect(image.rect(), gradient);
        return image;
    };
    for (const Case& c : cases) {
        // The reference picture is drawn as text in an inner scope, so the painter has finished
        // before the image is compared.
        QImage drawn = background(c.format);
        {
            QPainter painter(&drawn);
            painter.translate(c.moved);
            painter.setFont(verdaneIconFont(c.icon, c.size));
            painter.setPen(c.color);
            painter.drawText(c.box, Qt::AlignCenter, c.icon.text());
        }
        // Without this check a glyph that drew nothing would leave all the pictures equal and the
        // comparison below would pass.
        ASSERT_FALSE(drawn == background(c.format)) << c.what << ": the glyph drew nothing";
        for (const char* pass : {"first", "kept"}) {
            QImage painted = background(c.format);
            {
                QPainter painter(&painted);
                painter.translate(c.moved);
                paintVerdaneIcon(painter, c.box, c.icon, c.size, c.color);
            }
            EXPECT_TRUE(painted == drawn) << c.what << ", " << pass;
        }
    }
}

TEST(VerdaneAppIconTest, CornerRadiusIsAFifthOfTheSize) {
    VerdaneAppIcon icon(40);
    // A size of 40 gives 40 / 5 = 8.
    EXPECT_DOUBLE_EQ(icon.cornerRadius(), 8);
    QImage picture(icon.size(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    // Passing only DrawChildren leaves out the window background, which would otherwise fill the
    // transparent corner that the next check reads.
    icon.render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    // The corner arc is centred at (8, 8). The centre of pixel (0, 0) is about 10.6 away, beyond
    // the radius of 8, so it stays transparent.
    EXPECT_EQ(picture.pixelColor(0, 0).alpha(), 0);     // outside the rounded corner
    EXPECT_GT(picture.pixelColor(20, 2).alpha(), 200);  // the image inside
}

TEST(VerdaneAppIconTest, IsHiddenFromAssistiveTechnology) {
    QWidget window;
    // The window owns the icon and deletes it, so it must not be deleted here.
    auto* icon = new VerdaneAppIcon(32, &window);
    // The window is shown so that the invisible state read below cannot come from a widget that is
    // simply not on screen.
    window.show();
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(icon);
    ASSERT_NE(accessible, nullptr);
    EXPECT_TRUE(accessible->state().invisible);
    EXPECT_TRUE(accessible->text(QAccessible::Name).isEmpty());
    // Other views keep their usual interface.
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(&window)->state().invisible);
}

// The emoji the app shows as icons ("👥" seed partner, agent icons) draw in
// colour with the default font, not as empty boxes.
TEST(EmojiFallbackTest, EmojiDrawInColourWithTheDefaultFont) {
    for (const QString& emoji : {QStringLiteral("👥"), QStringLiteral("🤖"), QStringLiteral("🌱")}) {
        QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        QPainter painter(&image);
        QFont font;
        font.setPixelSize(32);
        painter.setFont(font);
        painter.setPen(Qt::black);
        painter.drawText(image.rect(), Qt::AlignCenter, emoji);
        // Ends painting before the pixels are read.
        painter.end();
        int coloured = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                // Black strokes, the white ground and the greys between them have a saturation of
                // 0, so an empty box or a plain outline glyph adds nothing to the count.
                coloured += image.pixelColor(x, y).hsvSaturation() > 80 ? 1 : 0;
            }
        }
        // More than 60 of the 48 * 48 = 2304 pixels must be coloured, which a few stray pixels
        // cannot reach.
        EXPECT_GT(coloured, 60) << emoji.toStdString();
    }
}


}  // namespace
}  // namespace verdane
