/*
 * Puts glass surfaces and selection lenses into a themed window and reads back the state they
 * settle in. The surface tests count the child objects that carry the frost name after a preset, a
 * nesting or published media data has decided whether a surface is frosted. The lens tests compare
 * the current radius and colours, which may move over time, with their targets, and place the
 * running animations at a chosen time to look at them midway. Presets and media data go in at the
 * window's widget, and the widgets below it have to pick them up.
 */
#include "core/theme/app_media_data.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_theme_surface.h"
#include "tests/core/theme_surfaces/surface_fixture.h"

#include <QLabel>
#include <QVariantAnimation>

namespace verdane {
namespace {

using test::ThemedWindow;

// Matched against objectName(), so the layer's type does not matter. It has to equal the name the
// surface gives its layer: otherwise the counts are 0 and the cases that expect 0 prove nothing.
const QString frostKey = QStringLiteral("liquid-glass-frost");

// The search is recursive: a layer in a surface nested below `root` counts too, but `root` itself
// does not.
int frostLayers(const QObject* root) { return int(root->findChildren<QObject*>(frostKey).size()); }

AppGlassSurface* shownSurface(QWidget* parent) {
    auto* surface = new AppGlassSurface(parent);
    surface->setChild(new QLabel(QStringLiteral("Glass")));
    surface->setGeometry(20, 20, 200, 120);
    surface->show();
    return surface;
}

TEST(AppGlassFrostKeyTest, OnlyAFrostedSurfaceCarriesTheFrostLayer) {
    struct Case {
        const char* name;
        AppThemePreset preset;
        bool highContrast;
        int layers;
    };
    const Case cases[] = {
        {"liquid light", AppThemePreset::liquidGlassLight, false, 1},
        {"liquid dark", AppThemePreset::liquidGlassDark, false, 1},
        {"liquid, high contrast", AppThemePreset::liquidGlassLight, true, 0},
        {"classic light", AppThemePreset::classicLight, false, 0},
        {"classic dark", AppThemePreset::classicDark, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThemedWindow window(c.preset, {400, 300});
        // Published before the surface exists, so this row covers one that starts out in high
        // contrast. The next test changes a surface that is already shown.
        if (c.highContrast) {
            AppMediaData media;
            media.highContrast = true;
            AppMediaData::publish(&window.widget, media);
        }
        AppGlassSurface* surface = shownSurface(&window.widget);
        QApplication::processEvents();
        EXPECT_EQ(frostLayers(surface), c.layers);
    }
}

TEST(AppGlassFrostKeyTest, NestedSurfaceHasNoFrostAndTheLayerFollowsLiveChanges) {
    ThemedWindow window(AppThemePreset::liquidGlassDark, {400, 300});
    auto* outer = new AppGlassSurface(&window.widget);
    auto* inner = new AppGlassSurface;
    inner->setChild(new QLabel(QStringLiteral("Inner")));
    outer->setPadding({16, 16, 16, 16});
    outer->setChild(inner);
    outer->setGeometry(20, 20, 300, 200);
    outer->show();
    QApplication::processEvents();
    EXPECT_EQ(frostLayers(inner), 0);
    // This count also takes in whatever lies inside `inner`. With 0 there and 1 here, the pair has
    // a single layer, and the parent check pins it directly to `outer`.
    EXPECT_EQ(frostLayers(outer), 1);
    EXPECT_EQ(outer->findChild<QObject*>(frostKey)->parent(), outer);

    // High contrast takes the frost away and gives it back when it ends.
    AppMediaData media;
    media.highContrast = true;
    AppMediaData::publish(&window.widget, media);
    // No events are processed between publishing and counting, so the layer has to be gone when
    // publish() returns.
    EXPECT_EQ(frostLayers(outer), 0);
    AppMediaData::publish(&window.widget, AppMediaData{});
    EXPECT_EQ(frostLayers(outer), 1);

    // A switch to a classic preset drops it.
    AppTheme::apply(&window.widget, AppThemeFactory::build(AppThemePreset::classicDark));
    // Counted from the window, so a layer left in either surface would show.
    EXPECT_EQ(frostLayers(&window.widget), 0);
    AppTheme::apply(&window.widget, AppThemeFactory::build(AppThemePreset::liquidGlassLight));
    EXPECT_EQ(frostLayers(&window.widget), 1);
}

// Whether `value` lies strictly between `from` and `to`.
bool strictlyBetween(double value, double from, double to) {
    // The ends may come in either order, so callers need not know whether a value rises or falls:
    // 5 lies between 9 and 2, but 9 does not. Equal ends give false for every value.
    return std::min(from, to) < value && value < std::max(from, to);
}

struct LensScene {
    ThemedWindow window;
    // Has to stay below `window`: members are built in the order they are declared, and this one
    // needs the finished widget as its parent, which then also owns it.
    AppGlassSelectionLens* lens = new AppGlassSelectionLens(&window.widget);
    explicit LensScene(bool motion) : window(AppThemePreset::liquidGlassLight, {300, 200}) {
        AppElegantMotionScope::publish(&window.widget, motion);
        // Set before the lens is shown. The first test reads exactly 12 right afterwards with
        // motion on, so this value must not animate.
        lens->setRadius(12);
        lens->setGeometry(20, 20, 160, 48);
        lens->show();
    }
};

// Moves the lens's running animations to `ms` after their start.
void seekLens(AppGlassSelectionLens* lens, int ms) {
    for (QVariantAnimation* animation : lens->findChildren<QVariantAnimation*>()) {
        // Checked for stopped animations too. The times handed to seekLens() count against these
        // 120 ms: 60 is half of them, 30 a quarter.
        EXPECT_EQ(animation->duration(), 120);
        if (animation->state() == QAbstractAnimation::Running) animation->setCurrentTime(ms);
    }
}

TEST(AppGlassSelectionLensTest, ColourShapeAndSideEaseOutOverTheLensDuration) {
    LensScene scene(true);
    AppGlassSelectionLens* lens = scene.lens;
    const QColor calm = lens->currentFillColor();
    EXPECT_EQ(calm, lens->fillColor());
    EXPECT_DOUBLE_EQ(lens->currentRadius(), 12);

    lens->setEmphasized(true);
    lens->setRadius(28);
    const QColor emphasized = lens->fillColor();
    // Equal colours would have equal alphas, and strictlyBetween() could then never hold for the
    // colour midway.
    ASSERT_NE(emphasized.rgba(), calm.rgba());
    ASSERT_FALSE(lens->findChildren<QVariantAnimation*>().isEmpty());
    // Half the time gone, an ease-out cubic has covered 7/8 of the way.
    seekLens(lens, 60);
    // 1 - (1 - 0.5)^3 = 0.875, so the radius is 12 + 14 = 26 here.
    EXPECT_NEAR(lens->currentRadius(), 12 + 16 * 0.875, 0.01);
    const QColor mid = lens->currentFillColor();
    EXPECT_TRUE(strictlyBetween(mid.alpha(), calm.alpha(), emphasized.alpha()))
        << mid.name(QColor::HexArgb).toStdString();
    EXPECT_TRUE(QTest::qWaitFor([&] { return lens->currentRadius() == 28; }, 1000));
    EXPECT_EQ(lens->currentFillColor().rgba(), emphasized.rgba());

    // High contrast brings the 2-wide primary side in over time.
    AppMediaData contrast;
    contrast.highContrast = true;
    AppMediaData::publish(&scene.window.widget, contrast);
    const QColor primary = AppTheme::of(lens)->scheme.primary;
    // sideColor() is the target and changes at once, while currentSideColor() starts at alpha 0
    // and is still on its way at 30 ms.
    EXPECT_EQ(lens->sideColor().rgba(), primary.rgba());
    seekLens(lens, 30);
    EXPECT_TRUE(strictlyBetween(lens->currentSideColor().alpha(), 0, primary.alpha()))
        << lens->currentSideColor().alpha();
    EXPECT_TRUE(QTest::qWaitFor([&] { return lens->currentSideColor().rgba() == primary.rgba(); }, 1000));
    // Read without a further wait: the fill has to have arrived by the time the side has.
    EXPECT_EQ(lens->currentFillColor().rgba(), AppTheme::of(lens)->scheme.secondaryContainer.rgba());
}

TEST(AppGlassSelectionLensTest, ReducedMotionChangesAtOnce) {
    // Nothing here waits or processes events. Each value is read straight after the call that
    // changes it, so a lens that still animated would be caught near its old value.
    LensScene scene(false);
    AppGlassSelectionLens* lens = scene.lens;
    lens->setEmphasized(true);
    lens->setRadius(28);
    EXPECT_DOUBLE_EQ(lens->currentRadius(), 28);
    EXPECT_EQ(lens->currentFillColor(), lens->fillColor());
    AppMediaData contrast;
    contrast.highContrast = true;
    contrast.disableAnimations = true;
    AppMediaData::publish(&scene.window.widget, contrast);
    EXPECT_EQ(lens->currentSideColor().rgba(), AppTheme::of(lens)->scheme.primary.rgba());
    EXPECT_EQ(lens->currentFillColor().rgba(), AppTheme::of(lens)->scheme.secondaryContainer.rgba());
}

}  // namespace
}  // namespace verdane
