// Renders the share layouts in both orientations to <build>/gallery/share-*.png
// so a reviewer can look at them.
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"
#include "core/widgets/share/adaptive_share_preview.h"
#include "core/widgets/share/share_canvas.h"
#include "tests/support/gallery.h"
#include "tests/support/widget_fixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane {
namespace {

// Shared by the poster and the pixel check in the test, so both follow the canvas theme if its
// colours change.
QColor posterFill() { return ShareCanvas::theme()->scheme.primaryContainer; }

// A poster as a share page composes it, in the canvas's theme colours.
QWidget* poster(bool long_) {
    const AppColorScheme& s = ShareCanvas::theme()->scheme;
    auto* root = new QWidget;
    // Without this a plain child widget would not paint its palette's Window colour, and the pixel
    // check below would see whatever lies behind the poster.
    root->setAutoFillBackground(true);
    QPalette p = root->palette();
    p.setColor(QPalette::Window, posterFill());
    root->setPalette(p);
    auto* layout = new QVBoxLayout(root);
    // The wide margins also keep text away from the corner, where the test samples the fill.
    layout->setContentsMargins(32, 40, 32, 40);
    layout->setSpacing(16);
    auto* title = new QLabel(QStringLiteral("今日修行 · Today's practice"));
    QFont titleFont = ShareCanvas::textFont();
    titleFont.setPixelSize(28);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setStyleSheet(QStringLiteral("color: %1").arg(s.onPrimaryContainer.name()));
    layout->addWidget(title);
    const QString line = QStringLiteral("记录了三件善行，留意到一次急躁。Three kind acts, one moment of impatience. ");
    // The long text is meant for the preview whose height follows its content, the short one for
    // the fixed 540 by 810 canvas.
    auto* body = new QLabel(long_ ? line.repeated(8) : line.repeated(3));
    body->setWordWrap(true);
    layout->addWidget(body);
    // Takes up the spare height, so the footer stays at the bottom of a canvas taller than the
    // text.
    layout->addStretch();
    auto* footer = new QLabel(QStringLiteral("Verdane 分享"));
    footer->setStyleSheet(QStringLiteral("color: %1").arg(s.primary.name()));
    layout->addWidget(footer);
    return root;
}

QWidget* optionsRow() {
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    for (const char* text : {"浅色", "深色", "带日期"})
        layout->addWidget(new QPushButton(QString::fromUtf8(text)));
    // Absorbs the spare width, so the buttons stay together at the left instead of spreading out.
    layout->addStretch();
    return row;
}

QWidget* actionsColumn() {
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* save = new QPushButton(QStringLiteral("保存图片"));
    save->setProperty("buttonRole", QStringLiteral("filled"));
    layout->addWidget(save);
    auto* share = new QPushButton(QStringLiteral("分享"));
    share->setProperty("buttonRole", QStringLiteral("outlined"));
    layout->addWidget(share);
    return column;
}

// Four shots pair each kind of preview with each orientation. Besides writing pictures, the test
// checks the chosen orientation and that the poster really was painted.
TEST(ShareGalleryTest, RendersTheShareLayoutsInBothOrientations) {
    const QString folder = test::galleryFolder();
    // An empty folder would turn the paths built below into files at the root of the file system,
    // so the test stops here.
    ASSERT_FALSE(folder.isEmpty());
    struct Shot {
        const char* name;
        QSize size;
        bool fixed;
        bool landscape;
    };
    const Shot shots[] = {
        {"share-fixed-landscape", {1280, 800}, true, true},
        {"share-fixed-portrait", {600, 960}, true, false},
        {"share-content-landscape", {1280, 800}, false, true},
        {"share-content-portrait", {600, 960}, false, false},
    };
    for (const Shot& shot : shots) {
        QWidget window;
        // The window gets a glass look while the poster takes its colours from the canvas theme,
        // so the expected fill does not depend on this preset.
        AppTheme::apply(&window, AppThemeFactory::build(AppThemePreset::liquidGlassLight));
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // The two preview classes are siblings, so one branch is cast to their base to give the
        // conditional a common type.
        SharePreviewFrame* preview =
            shot.fixed ? static_cast<SharePreviewFrame*>(new FixedSharePreview(540, 810, poster(false)))
                       : new ContentSharePreview(540, poster(true));
        auto* share = new AdaptiveShareLayout(preview, actionsColumn(), optionsRow());
        layout->addWidget(new AppThemeBackdrop(share));
        window.resize(shot.size);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        // Checked before the grab, since a picture taken earlier could show views that are still
        // changing.
        EXPECT_TRUE(test::viewsSettled());
        EXPECT_EQ(share->landscape(), shot.landscape) << shot.name;
        const QImage image = window.grab().toImage();
        const QString path = folder + QLatin1Char('/') + QLatin1String(shot.name) + QStringLiteral(".png");
        // save reports failure only through its return value, so a folder that cannot be written
        // to would otherwise go unnoticed.
        ASSERT_TRUE(image.save(path)) << path.toStdString();
        // The poster shows through the scaled preview.
        const QRect box(preview->box()->mapTo(&window, QPoint(0, 0)), preview->box()->size());
        ASSERT_FALSE(box.isEmpty()) << shot.name;
        // Four pixels in from the corner misses the box's edge and still falls within the poster's
        // margin.
        EXPECT_EQ(image.pixelColor(box.left() + 4, box.top() + 4).rgb(), posterFill().rgb()) << shot.name;
        // A picture of the canvas at three times its size, as a page saves it.
        if (shot.fixed && shot.landscape) {
            // Taken from the canvas, not the scaled preview, so the size is exact: 540 by 810
            // times 3 is 1620 by 2430. Just one of the four shots is both fixed and landscape, so
            // the file is written once.
            const QImage captured = preview->canvas()->toImage(3.0);
            EXPECT_EQ(captured.size(), QSize(1620, 2430));
            ASSERT_TRUE(captured.save(folder + QStringLiteral("/share-canvas-capture.png")));
        }
    }
}

}  // namespace
}  // namespace verdane
