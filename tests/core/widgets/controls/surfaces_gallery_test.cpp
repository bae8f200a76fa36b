// Renders the shaped, rippling views pressed mid-ripple in all four presets to
// <build>/gallery/surfaces-<preset>.png so a reviewer can look at them.
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/ripples/app_ink_ripple.h"
#include "core/theme/app_theme_surface.h"
#include "core/widgets/controls/app_association_chip.h"
#include "core/widgets/controls/app_selection_button.h"
#include "core/widgets/controls/search_date_field.h"
#include "core/widgets/controls/settings_action_tile.h"
#include "tests/support/surface_fixture.h"
#include "tests/support/gallery.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

namespace verdane {
namespace {

// A picture-like child that reaches the corners of its container.
class StripedPicture : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), height());
        // The gradient starts in the top left corner with the orange that the corner check at the
        // end of the test compares against.
        g.setColorAt(0, QColor(255, 140, 0));
        g.setColorAt(1, QColor(120, 0, 200));
        p.fillRect(rect(), g);
        p.setPen(QPen(Qt::white, 4));
        // Each stripe rises from (x, height) to (x + height, 0). Starting at -height lets stripes
        // cross the left part too: for 160 by 110, x runs from -110 to 154 in steps of 24, which
        // makes 12 stripes.
        for (int x = -height(); x < width(); x += 24)
            p.drawLine(x, height(), x + height(), 0);
    }
};

// Returns a picture without a parent; the container it is handed to takes it in. The fixed size
// keeps layouts from stretching it.
QWidget* picture(int w, int h) {
    auto* child = new StripedPicture;
    child->setFixedSize(w, h);
    return child;
}

TEST(SurfacesGalleryTest, RendersPressedViewsMidRippleInEveryPreset) {
    const QString folder = test::galleryFolder();
    ASSERT_FALSE(folder.isEmpty());
    for (const AppThemePresetInfo& info : appThemePresets()) {
        // A fresh window for each preset. It owns the widgets below, so the raw pointers collected
        // in this pass are valid only until the pass ends.
        QWidget window;
        AppTheme::apply(&window, AppThemeFactory::build(info.preset));
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* page = new QWidget(&window);
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(24, 24, 24, 24);
        column->setSpacing(14);

        // Children that reach the corners, cut smoothly by each shape.
        auto* clipped = new QHBoxLayout;
        // Kept in a variable because the corner check needs its position in the window later.
        auto* glass = new AppGlassSurface(page);
        glass->setBorderRadius(AppCornerRadii::all(28));
        glass->setChild(picture(160, 110));
        clipped->addWidget(glass);
        // The empty padding lets the picture touch the panel's edge; with padding its corners
        // would lie inside the shape and nothing would be cut.
        clipped->addWidget(
            new AppAdaptiveContentPanel(picture(160, 110), {.padding = {}, .radii = AppCornerRadii::all(28)}, page));
        clipped->addWidget(
            new AppAdaptiveSelectorTile(picture(160, 110), {.onTap = [] {}, .padding = {}, .radius = 28}, page));
        clipped->addStretch();
        column->addLayout(clipped);

        // Pairs each view with its ripple, so that one loop can press them all and another can
        // check and release them.
        std::vector<std::pair<QWidget*, AppInkRipple*>> pressed;
        auto* tile =
            new AppAdaptiveSelectorTile(new QLabel(QStringLiteral("Selector tile, pressed")), {.onTap = [] {}}, page);
        pressed.emplace_back(tile, tile->ripple());
        column->addWidget(tile);
        auto* date = new SearchDateField(
            true, QDate(2026, 12, 15), [] {}, page);
        pressed.emplace_back(date, date->ripple());
        column->addWidget(date);
        auto* settings = new SettingsActionTile(
            {0xE894}, QStringLiteral("Language"), QStringLiteral("English"), [] {}, page);
        pressed.emplace_back(settings, settings->ripple());
        column->addWidget(settings);
        auto* buttons = new QHBoxLayout;
        // Draws both states, since the ripple lies on a different background in each.
        for (bool selected : {true, false}) {
            auto* button = new AppSelectionButton(
                selected ? QStringLiteral("Selected") : QStringLiteral("Choice"), selected, [] {}, {}, page);
            pressed.emplace_back(button, button->ripple());
            buttons->addWidget(button);
        }
        buttons->addStretch();
        column->addLayout(buttons);
        auto* chips = new QHBoxLayout;
        chips->addWidget(
            new AppAssociationChip(QStringLiteral("Generosity"), AppColorSwatch::green(), false, {}, page));
        chips->addWidget(new AppAssociationChip(QStringLiteral("A goal whose name wraps onto a second line"),
                                                AppColorSwatch::blue(), true, {}, page));
        chips->addStretch();
        column->addLayout(chips);
        column->addStretch();
        // The page moves into the backdrop here, which then fills the window.
        layout->addWidget(new AppThemeBackdrop(page));
        window.resize(640, 640);
        window.show();
        // Must come before the presses, as a window that is not yet exposed may not paint.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::qWait(300);  // colours settle, the backdrops are captured

        // Presses away from the middle, so the picture shows where the ripple starts: in a view of
        // 200 by 48 the point is (60, 24).
        for (auto& [view, ripple] : pressed)
            ripple->press(QPointF(view->width() * 0.3, view->height() * 0.5));
        // Waits up to a second for the first ripple to pass 40 % of its target radius. The others
        // were pressed in the same loop and are not measured, only checked for activity below.
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return pressed.front().second->radius() > pressed.front().second->targetRadius() * 0.4; }, 1000));
        // Taken before any release, so that the ripples are still held in the picture.
        const QImage shot = window.grab().toImage();
        const QString path =
            folder + QStringLiteral("/surfaces-") + QLatin1String(info.storageValue) + QStringLiteral(".png");
        ASSERT_TRUE(shot.save(path)) << path.toStdString();
        // The ripples must still be active after the shot, which shows that none had ended before
        // it was taken. The release then ends the press.
        for (auto& [view, ripple] : pressed) {
            EXPECT_TRUE(ripple->active());
            ripple->release();
        }
        // The picture's own corner is cut: the page shows there.
        const QPoint corner = glass->mapTo(&window, QPoint(0, 0)) + QPoint(1, 1);
        const QColor seen = shot.pixelColor(corner);
        // Compares distances instead of exact colours, because the backdrop and smoothed edges
        // shift the pixel. For a round corner of radius 28 the point (1, 1) lies about 38 from the
        // centre (28, 28), well outside the shape.
        EXPECT_LT(test::colourDistance(seen, AppTheme::of(&window)->scheme.surface),
                  test::colourDistance(seen, QColor(255, 140, 0)))
            << info.storageValue;
    }
}

}  // namespace
}  // namespace verdane
