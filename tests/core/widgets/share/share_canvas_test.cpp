// The share canvas: exact content size, its own light theme and media values
// whatever the app around it uses, and capture at a device pixel ratio.
#include "core/layout/adaptive_layout.h"
#include "core/theme/app_color_scheme_tables.h"
#include "core/theme/app_media_data.h"
#include "core/theme/app_theme.h"
#include "core/widgets/share/adaptive_share_preview.h"
#include "core/widgets/share/share_canvas.h"
#include "core/widgets/share/share_font.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <optional>

namespace verdane {
namespace {

// A column: a wrapped text and a painted band of the given height at the bottom.
struct Poster {
    QWidget* root = new QWidget;
    QLabel* text = new QLabel;
    QWidget* band = new QWidget;
    Poster(const QString& words, int bandHeight, QColor bandColor) {
        auto* layout = new QVBoxLayout(root);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        text->setWordWrap(true);
        text->setText(words);
        layout->addWidget(text);
        layout->addStretch();
        band->setFixedHeight(bandHeight);
        band->setAutoFillBackground(true);
        QPalette p = band->palette();
        p.setColor(QPalette::Window, bandColor);
        band->setPalette(p);
        layout->addWidget(band);
    }
};

TEST(ShareCanvasTest, ContentGetsExactlyTheCanvasWidthAndHeight) {
    const QString longText = QStringLiteral("今天记录了三件善行，也留意到一次急躁。").repeated(12);
    struct Case {
        int width;
        std::optional<int> height;
        QString text;
    };
    const Case cases[] = {
        {540, 810, QStringLiteral("短")},  // small content stretched to the fixed size
        {540, 720, longText},              // fixed height wins over the content's own
        {360, std::nullopt, longText},     // free height: the content's height at that width
        {540, std::nullopt, QStringLiteral("短")},
    };
    for (const Case& c : cases) {
        Poster poster(c.text, 40, Qt::red);
        ShareCanvas canvas(c.width, c.height, poster.root);
        canvas.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&canvas));
        const int expectedHeight = c.height ? *c.height : poster.root->layout()->totalHeightForWidth(c.width);
        EXPECT_EQ(poster.root->geometry(), QRect(0, 0, c.width, expectedHeight)) << c.width;
        EXPECT_EQ(canvas.size(), QSize(c.width, expectedHeight));
        if (!c.height) {
            // The text wraps inside the width and the band stays below it.
            EXPECT_GE(poster.band->y(), poster.text->geometry().bottom());
            EXPECT_EQ(poster.text->width(), c.width);
        }
    }
}

TEST(ShareCanvasTest, FreeHeightFollowsContentThatGrowsAndCaptureTakesIt) {
    Poster poster(QStringLiteral("一行"), 50, QColor(0x12, 0x34, 0x56));
    ShareCanvas canvas(300, std::nullopt, poster.root);  // never shown, as a page composes it
    const int before = canvas.height();
    poster.text->setText(QStringLiteral("很多行的文字，").repeated(30));
    const QImage image = canvas.toImage(2.0);
    EXPECT_GT(canvas.height(), before + 50);
    EXPECT_EQ(image.size(), QSize(600, 2 * canvas.height()));
    EXPECT_EQ(image.devicePixelRatio(), 2.0);
    // The band is painted at the bottom, scaled by the ratio; the top-right corner stays clear.
    EXPECT_EQ(image.pixelColor(10, image.height() - 20).rgb(), QColor(0x12, 0x34, 0x56).rgb());
    EXPECT_EQ(image.pixelColor(image.width() - 1, 0).alpha(), 0);
}

TEST(ShareCanvasTest, KeepsItsOwnThemeFontAndMediaInsideAnyApp) {
    // The app around it: a dark glass look, large text and a wide window.
    QWidget window;
    AppTheme::apply(&window, AppThemeFactory::build(AppThemePreset::liquidGlassDark));
    AppMediaData::publish(&window, AppMediaData{.textScale = 1.6, .boldText = true});
    window.resize(1200, 800);
    auto* label = new QLabel(QStringLiteral("分享"));
    auto* preview = new FixedSharePreview(540, 810, label, &window);
    preview->resize(window.size());
    ShareCanvas* canvas = preview->canvas();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    const auto* table = []() -> const GeneratedColorScheme* {
        for (const GeneratedColorScheme& s : generatedColorSchemes()) {
            if (s.seed == shareSeedColor && !s.dark)
                return &s;
        }
        return nullptr;
    }();
    ASSERT_NE(table, nullptr) << "no generated light scheme for the share seed";
    const auto theme = AppTheme::of(label);
    EXPECT_FALSE(theme->dark());
    EXPECT_EQ(theme->scheme.primary.rgba(), table->roles[0]);   // primary
    EXPECT_EQ(theme->scheme.surface.rgba(), table->roles[16]);  // surface
    EXPECT_NE(theme->scheme.primary, AppTheme::of(&window)->scheme.primary);
    EXPECT_EQ(AppThemeVisuals::of(label).family, AppThemeFamily::classic);
    EXPECT_TRUE(isClassicLightTheme(label));

    EXPECT_EQ(AppMediaData::of(label).effectiveTextScale(), 1.0);
    EXPECT_FALSE(AppMediaData::of(label).boldText);
    EXPECT_EQ(label->font().family(), QString::fromLatin1(shareFontFamily));
    EXPECT_EQ(label->font().pixelSize(), 14);
    EXPECT_FALSE(label->font().bold());
    EXPECT_EQ(label->palette().color(QPalette::WindowText), ShareCanvas::textColor());
    // The 540-wide canvas is never a wide layout, even inside a wide window.
    EXPECT_FALSE(AppAdaptiveLayout::isExpandedLandscape(label));

    // What is captured is painted in the canvas's colours, not the app's.
    label->setAutoFillBackground(true);
    const QImage image = canvas->toImage(1.0);
    EXPECT_EQ(image.pixelColor(539, 809).rgb(), QColor::fromRgba(table->roles[16]).rgb());
}

TEST(ShareCanvasTest, ContentSeesAScreenOfTheCanvasSize) {
    struct Case {
        int width;
        std::optional<int> height;
        bool expanded;
    };
    const Case cases[] = {{540, 810, false}, {1000, std::nullopt, true}, {900, 1000, false}, {900, 600, true}};
    for (const Case& c : cases) {
        auto* content = new QWidget;
        content->setMinimumHeight(100);
        ShareCanvas canvas(c.width, c.height, content);
        EXPECT_EQ(AppAdaptiveLayout::isExpandedLandscape(content), c.expanded) << c.width;
    }
}

}  // namespace
}  // namespace verdane
