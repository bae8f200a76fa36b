/*
 * Checks the frosted glass against what really lies behind it, by sampling pixels from rendered
 * images. A red and a blue panel meet under a glass surface, so its left part should look red, its
 * right part blue and the seam mixed. The first test also stresses repainting while recording Qt's
 * warnings, and the second recolours a panel and waits for the glass to follow.
 */
#include "core/theme/app_theme_surface.h"
#include "tests/support/surface_fixture.h"

#include <QLabel>
#include <QMutex>
#include <QStringList>

namespace verdane {
namespace {

using test::colouredWidget;
using test::shotOf;
using test::ThemedWindow;

// Collects the warnings Qt prints while it is installed.
class WarningRecorder {
public:
    WarningRecorder() {
        // The list is shared by all recorders, so messages left by an earlier one have to go
        // first.
        messages().clear();
        previous_ = qInstallMessageHandler(&WarningRecorder::record);
    }
    // Puts the earlier handler back, so that later tests do not report into this list.
    ~WarningRecorder() { qInstallMessageHandler(previous_); }
    static QStringList& messages() {
        static QStringList list;
        return list;
    }

private:
    // Qt takes a plain function pointer with no user data, which is why this function and its list
    // are static.
    static void record(QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type != QtDebugMsg && type != QtInfoMsg)
            messages().append(text);
    }
    QtMessageHandler previous_;
};

// The window comes first because the members after it are created as its children. The panels meet
// at x = 300, and the glass covers x 150 to 450, half over each.
struct GlassOverContent {
    ThemedWindow window{AppThemePreset::liquidGlassLight, {600, 400}};
    QWidget* red = colouredWidget(QColor(230, 20, 20), &window.widget);
    QWidget* blue = colouredWidget(QColor(20, 20, 230), &window.widget);
    AppGlassSurface* surface = new AppGlassSurface(&window.widget);

    GlassOverContent() {
        red->setGeometry(0, 0, 300, 400);
        blue->setGeometry(300, 0, 300, 400);
        new QLabel(QStringLiteral("Behind the glass"), red);
        red->show();
        blue->show();
        surface->setBorderRadius(AppCornerRadii::all(24));
        surface->setPadding({16, 16, 16, 16});
        surface->setElevated(true);
        surface->setPressable(true);
        surface->setChild(new QLabel(QStringLiteral("On the glass")));
        surface->setGeometry(150, 100, 300, 200);
        surface->show();
        // Keeps the glass above both panels, since only what is stacked below it counts as its
        // background.
        surface->raise();
    }
};

TEST(AppGlassBackdropTest, RepaintsWithoutReenteringPaintAndBlursWhatLiesBehind) {
    WarningRecorder recorder;
    GlassOverContent scene;
    QTest::qWait(100);
    for (int round = 0; round < 4; ++round) {
        scene.surface->update();
        scene.window.widget.update();
        // Unlike update(), this paints at once and does not wait for the event loop, which makes
        // it the harder case for reentry.
        scene.surface->repaint();
        // The sideways steps of 6 and -6 cancel out over four rounds, while y grows by 12 in
        // total. The glass ends at x = 150, so the samples below still fall on the intended
        // panels.
        scene.surface->move(scene.surface->pos() + QPoint(round % 2 ? -6 : 6, 3));
        scene.red->update();
        QTest::mousePress(scene.surface, Qt::LeftButton, {}, QPoint(60, 60));
        QTest::qWait(30);
        QTest::mouseRelease(scene.surface, Qt::LeftButton, {}, QPoint(60, 60));
        QTest::qWait(30);
        (void)scene.window.widget.grab();
    }
    QTest::qWait(200);
    for (const QString& message : WarningRecorder::messages()) {
        EXPECT_FALSE(message.contains(QStringLiteral("Recursive repaint"), Qt::CaseInsensitive))
            << message.toStdString();
    }

    // The frost shows the colour under each half, softened by the blur.
    const QImage shot = shotOf(scene.surface);
    // 40 pixels in from the left edge is x = 190 in the window, well inside the red panel; its
    // counterpart on the right is at 410, inside the blue one.
    const QColor leftSide = shot.pixelColor(40, 150);
    const QColor rightSide = shot.pixelColor(scene.surface->width() - 40, 150);
    EXPECT_GT(leftSide.red(), leftSide.blue() + 25);
    EXPECT_GT(rightSide.blue(), rightSide.red() + 25);
    // Near the seam the blur mixes both.
    const int seam = scene.surface->mapFrom(&scene.window.widget, QPoint(300, 0)).x();
    // The seam lies at 300 - 150 = 150 within the glass. Its pixel must hold more red than the
    // blue side and more blue than the red side.
    const QColor mixed = shot.pixelColor(seam, 150);
    EXPECT_GT(mixed.red(), rightSide.red());
    EXPECT_GT(mixed.blue(), leftSide.blue());
}

TEST(AppGlassBackdropTest, TheFrostFollowsAChangeOfWhatLiesBehind) {
    GlassOverContent scene;
    QTest::qWait(100);
    const QPoint probe(40, 150);
    // Makes sure the frost is red to begin with; otherwise the green found later would prove
    // nothing about a change.
    ASSERT_GT(shotOf(scene.surface).pixelColor(probe).red(), 150);
    QPalette palette = scene.red->palette();
    palette.setColor(QPalette::Window, QColor(20, 200, 20));
    scene.red->setPalette(palette);
    // The glass may refresh some time after the panel does, so this polls for up to a second
    // instead of sampling once.
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            const QColor now = shotOf(scene.surface).pixelColor(probe);
            return now.green() > now.red() + 25;
        },
        1000));
}

}  // namespace
}  // namespace verdane
