// The two share previews: the size they show the canvas at, and the canvas
// drawn live inside the box.
#include "core/layout/app_display_mode_scope.h"
#include "core/theme/app_theme.h"
#include "core/widgets/share/adaptive_share_preview.h"
#include "core/widgets/share/share_canvas.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane {
namespace {

QWidget* filled(QColor color, int height = -1) {
    auto* w = new QWidget;
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, color);
    w->setPalette(p);
    if (height >= 0)
        w->setFixedHeight(height);
    return w;
}

// A window whose size allows the expanded layout unless the display mode forbids it.
struct PreviewWindow {
    QWidget window;
    explicit PreviewWindow(bool expanded) {
        AppTheme::apply(&window, AppThemeFactory::build(AppThemePreset::classicLight));
        AppDisplayModeData::publish(&window, expanded);
        window.resize(1200, 800);
    }
    void showPreview(QWidget* preview, QSize available) {
        preview->setParent(&window);
        preview->setGeometry(QRect(QPoint(0, 0), available));
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(10);
    }
};

TEST(FixedSharePreviewTest, ShowsTheWholeCanvasAtTheWidthThatFits) {
    struct Case {
        QSize available;
        bool expanded;
        QSize canvas;
        QSize shown;
    };
    const Case cases[] = {
        {{900, 600}, false, {540, 810}, {540, 810}},  // full size, the area scrolls
        {{900, 600}, true, {540, 810}, {379, 568}},   // within the height less 32
        {{400, 600}, false, {540, 810}, {368, 552}},  // width less 32
        {{400, 600}, true, {540, 810}, {368, 552}},   // the width is the tighter bound
        {{900, 900}, true, {540, 720}, {540, 720}},  {{900, 400}, true, {540, 720}, {276, 368}},
        {{20, 600}, false, {540, 810}, {0, 0}},  // less than the space around it
        {{900, 20}, true, {540, 810}, {0, 0}},
    };
    for (const Case& c : cases) {
        PreviewWindow host(c.expanded);
        auto* preview = new FixedSharePreview(c.canvas.width(), c.canvas.height(), filled(Qt::green));
        host.showPreview(preview, c.available);
        const QString label =
            QStringLiteral("%1x%2 %3").arg(c.available.width()).arg(c.available.height()).arg(c.expanded);
        EXPECT_EQ(preview->box()->size(), c.shown) << label.toStdString();
        // The canvas itself keeps its full size; only its picture is scaled.
        EXPECT_EQ(preview->canvas()->size(), c.canvas) << label.toStdString();
        const QSizeF computed = FixedSharePreview::shownSize(QSizeF(c.available), QSizeF(c.canvas), c.expanded);
        EXPECT_NEAR(computed.width(), c.shown.width(), 0.5) << label.toStdString();
        EXPECT_NEAR(computed.height(), c.shown.height(), 0.5) << label.toStdString();
    }
}

TEST(FixedSharePreviewTest, DrawsTheCanvasScaledIntoTheCentredBox) {
    PreviewWindow host(true);
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(filled(Qt::blue, 405));
    layout->addWidget(filled(Qt::red, 405));
    auto* preview = new FixedSharePreview(540, 810, content);
    host.showPreview(preview, {900, 600});
    const QRect box(preview->box()->mapTo(&host.window, QPoint(0, 0)), preview->box()->size());
    const QRect viewport(preview->viewport()->mapTo(&host.window, QPoint(0, 0)), preview->viewport()->size());
    EXPECT_LE(std::abs(box.center().x() - viewport.center().x()), 1);  // centred across the area
    const QImage shot = host.window.grab().toImage();
    EXPECT_EQ(shot.pixelColor(box.center().x(), box.top() + box.height() / 4).rgb(), QColor(Qt::blue).rgb());
    EXPECT_EQ(shot.pixelColor(box.center().x(), box.bottom() - box.height() / 4).rgb(), QColor(Qt::red).rgb());
    // The fixed canvas casts a shadow below it.
    EXPECT_NE(shot.pixelColor(box.center().x(), box.bottom() + 4),
              shot.pixelColor(box.center().x(), box.bottom() + 40));
}

TEST(ContentSharePreviewTest, ShowsFreeHeightContentAtTheWidthThatFitsAndFollowsIt) {
    struct Case {
        int availableWidth;
        QSize shown;
    };
    const Case cases[] = {{900, {540, 300}}, {572, {540, 300}}, {300, {268, 149}}, {10, {0, 0}}};
    for (const Case& c : cases) {
        PreviewWindow host(false);
        QWidget* band = filled(Qt::green, 300);
        auto* preview = new ContentSharePreview(540, band);
        host.showPreview(preview, {c.availableWidth, 500});
        EXPECT_EQ(preview->box()->size(), c.shown) << c.availableWidth;
        EXPECT_EQ(preview->canvas()->size(), QSize(540, 300));
        EXPECT_EQ(preview->box()->y(), 16);  // from the top of the area
        if (!c.shown.isEmpty()) {
            // Content lies flat on the page: no shadow below it.
            const QImage shot = host.window.grab().toImage();
            const QRect box(preview->box()->mapTo(&host.window, QPoint(0, 0)), preview->box()->size());
            EXPECT_EQ(shot.pixelColor(box.center().x(), box.bottom() + 4),
                      shot.pixelColor(box.center().x(), box.bottom() + 40))
                << c.availableWidth;
        }
    }
    // Content that grows makes the canvas and the box taller.
    PreviewWindow host(false);
    auto* text = new QLabel(QStringLiteral("一句"));
    text->setWordWrap(true);
    auto* preview = new ContentSharePreview(540, text);
    host.showPreview(preview, {300, 500});
    const int before = preview->box()->height();
    text->setText(QStringLiteral("分享今天的修行记录，").repeated(40));
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview->box()->height() > before * 4; }, 2000));
    EXPECT_EQ(preview->canvas()->height(), text->heightForWidth(540));
    EXPECT_NEAR(preview->box()->height(), preview->canvas()->height() * 268.0 / 540.0, 0.5);
}

}  // namespace
}  // namespace verdane
