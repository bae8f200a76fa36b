/*
 * Checks how glass surfaces and the selection lens react to theme, contrast, motion settings and
 * presses. Frost is observed by counting named child objects, the lens by comparing its target
 * values with its current animated ones, and presses by watching the surface's scale. Settings are
 * published on the window and have to reach the widgets below it, both when these are created and
 * when the settings change later. Animations are either moved to a chosen time or awaited with a
 * time limit.
 */
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/theme/app_media_data.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_theme_surface.h"
#include "tests/support/surface_fixture.h"

#include <QLabel>
#include <QPointingDevice>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace verdane {
namespace {

using test::ThemedWindow;

// Compared with object names, so renaming the layer object would make the counts below zero.
const QString frostKey = QStringLiteral("liquid-glass-frost");

// The search covers descendants at any depth but not root itself, so a count on the window
// includes the layers of all surfaces inside it.
int frostLayers(const QObject* root) { return int(root->findChildren<QObject*>(frostKey).size()); }

// The parent owns the returned surface; callers must not delete it after the window has gone.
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
        // Published before the surface is created, so this covers the settings found at creation;
        // live changes are tested separately.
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
    // The count includes the inner surface, so one layer in total confirms that nesting does not
    // frost twice.
    EXPECT_EQ(frostLayers(outer), 1);
    EXPECT_EQ(outer->findChild<QObject*>(frostKey)->parent(), outer);

    // High contrast takes the frost away and gives it back when it ends.
    AppMediaData media;
    media.highContrast = true;
    AppMediaData::publish(&window.widget, media);
    // No events are processed between publishing and counting, so the layer has to be gone by the
    // time publish returns; deferred deletion would still be counted here.
    EXPECT_EQ(frostLayers(outer), 0);
    AppMediaData::publish(&window.widget, AppMediaData{});
    EXPECT_EQ(frostLayers(outer), 1);

    // A switch to a classic preset drops it.
    AppTheme::apply(&window.widget, AppThemeFactory::build(AppThemePreset::classicDark));
    EXPECT_EQ(frostLayers(&window.widget), 0);
    AppTheme::apply(&window.widget, AppThemeFactory::build(AppThemePreset::liquidGlassLight));
    EXPECT_EQ(frostLayers(&window.widget), 1);
}

// Whether `value` lies strictly between `from` and `to`.
bool strictlyBetween(double value, double from, double to) {
    return std::min(from, to) < value && value < std::max(from, to);
}

// The motion setting is published before the lens is shown or changed, so the first change already
// obeys it.
struct LensScene {
    ThemedWindow window;
    AppGlassSelectionLens* lens = new AppGlassSelectionLens(&window.widget);
    explicit LensScene(bool motion) : window(AppThemePreset::liquidGlassLight, {300, 200}) {
        AppElegantMotionScope::publish(&window.widget, motion);
        lens->setRadius(12);
        lens->setGeometry(20, 20, 160, 48);
        lens->show();
    }
};

// Moves the lens's running animations to `ms` after their start.
void seekLens(AppGlassSelectionLens* lens, int ms) {
    for (QVariantAnimation* animation : lens->findChildren<QVariantAnimation*>()) {
        EXPECT_EQ(animation->duration(), 120);
        // Setting the time on a finished animation would replay an old value over the current one,
        // so only running ones are moved.
        if (animation->state() == QAbstractAnimation::Running)
            animation->setCurrentTime(ms);
    }
}

TEST(AppGlassSelectionLensTest, ColourShapeAndSideEaseOutOverTheLensDuration) {
    LensScene scene(true);
    AppGlassSelectionLens* lens = scene.lens;
    // fillColor() is the target and currentFillColor() what is shown at the moment; at rest they
    // agree.
    const QColor calm = lens->currentFillColor();
    EXPECT_EQ(calm, lens->fillColor());
    EXPECT_DOUBLE_EQ(lens->currentRadius(), 12);

    lens->setEmphasized(true);
    lens->setRadius(28);
    const QColor emphasized = lens->fillColor();
    // If the two fills were equal, the check for an in-between colour could not succeed.
    ASSERT_NE(emphasized.rgba(), calm.rgba());
    ASSERT_FALSE(lens->findChildren<QVariantAnimation*>().isEmpty());
    // Half the time gone, an ease-out cubic has covered 7/8 of the way.
    seekLens(lens, 60);
    // An ease-out cubic at half time gives 1 - 0.5^3 = 0.875, so the radius is 12 + 16 x 0.875 =
    // 26.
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
    // The target switches at once; only the shown colour takes time.
    EXPECT_EQ(lens->sideColor().rgba(), primary.rgba());
    // A quarter of the 120 ms: the eased progress is 1 - 0.75^3, about 0.58, so the side is
    // visible but not yet at full strength.
    seekLens(lens, 30);
    EXPECT_TRUE(strictlyBetween(lens->currentSideColor().alpha(), 0, primary.alpha()))
        << lens->currentSideColor().alpha();
    EXPECT_TRUE(QTest::qWaitFor([&] { return lens->currentSideColor().rgba() == primary.rgba(); }, 1000));
    // High contrast also replaces the emphasised fill with an opaque-role colour from the scheme,
    // reached by the time the side has settled.
    EXPECT_EQ(lens->currentFillColor().rgba(), AppTheme::of(lens)->scheme.secondaryContainer.rgba());
}

TEST(AppGlassSelectionLensTest, ReducedMotionChangesAtOnce) {
    LensScene scene(false);
    AppGlassSelectionLens* lens = scene.lens;
    lens->setEmphasized(true);
    lens->setRadius(28);
    // No events are processed first: with motion off the new radius has to be in place when the
    // setter returns.
    EXPECT_DOUBLE_EQ(lens->currentRadius(), 28);
    EXPECT_EQ(lens->currentFillColor(), lens->fillColor());
    AppMediaData contrast;
    contrast.highContrast = true;
    // Motion is already off through the published flag, so both reasons for reduction hold here.
    contrast.disableAnimations = true;
    AppMediaData::publish(&scene.window.widget, contrast);
    EXPECT_EQ(lens->currentSideColor().rgba(), AppTheme::of(lens)->scheme.primary.rgba());
    EXPECT_EQ(lens->currentFillColor().rgba(), AppTheme::of(lens)->scheme.secondaryContainer.rgba());
}

// A pressable surface whose content, a tool button inside a plain widget,
// takes the presses itself; the content arrives after the surface is pressable.
struct PressScene {
    ThemedWindow window;
    AppGlassSurface* surface = new AppGlassSurface(&window.widget);
    QToolButton* button = new QToolButton;
    int clicks = 0;
    explicit PressScene(bool motion) : window(AppThemePreset::liquidGlassLight, {300, 200}) {
        AppElegantMotionScope::publish(&window.widget, motion);
        // Called before the content is set, so presses on widgets that arrive later have to be
        // noticed as well.
        surface->setPressable(true);
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        column->addWidget(button);
        button->setText(QStringLiteral("Add"));
        button->setFixedSize(56, 56);
        QObject::connect(button, &QToolButton::clicked, [this] { ++clicks; });
        surface->setChild(content);
        surface->setGeometry(20, 20, 120, 100);
        surface->show();
        // Presses are only sent once the window is on screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window.widget));
    }
    // The middle of the 56 x 56 button. The event goes to the button and not to the surface, as a
    // real press on the content would.
    void press() { QTest::mousePress(button, Qt::LeftButton, {}, QPoint(28, 28)); }
    bool shrunk() {
        // A full press scales to 0.985. The value is the end of an animation, so it is awaited and
        // compared with a small tolerance.
        return QTest::qWaitFor([&] { return std::abs(surface->scale() - 0.985) < 1e-9; }, 1000);
    }
    bool restored() {
        // Both parts matter: the scale could be back at 1.0 while the surface still believed it
        // was pressed.
        return QTest::qWaitFor([&] { return surface->scale() == 1.0; }, 1000) && !surface->pressed();
    }
};

TEST(AppGlassSurfacePressTest, ShrinksWhileItsContentHoldsThePressAndRestoresOnRelease) {
    PressScene scene(true);
    scene.press();
    EXPECT_TRUE(scene.button->isDown());  // the press still reaches the content
    EXPECT_TRUE(scene.surface->pressed());
    EXPECT_TRUE(scene.shrunk()) << scene.surface->scale();
    QTest::mouseRelease(scene.button, Qt::LeftButton, {}, QPoint(28, 28));
    EXPECT_EQ(scene.clicks, 1);
    EXPECT_TRUE(scene.restored()) << scene.surface->scale();

    // A press on the surface itself, beside the content, shrinks it too.
    QTest::mousePress(scene.surface, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(scene.shrunk());
    QTest::mouseRelease(scene.surface, Qt::LeftButton, {}, QPoint(4, 4));
    EXPECT_TRUE(scene.restored());
}

TEST(AppGlassSurfacePressTest, CancelsRestoreTheScale) {
    // Declared before the cases because the touch lambda holds it by reference.
    const std::unique_ptr<QPointingDevice> touch(QTest::createTouchDevice());
    struct Case {
        const char* name;
        std::function<void(PressScene&)> cancel;
    };
    const Case cases[] = {
        {"content hidden", [](PressScene& s) { s.button->hide(); }},
        {"surface hidden", [](PressScene& s) { s.surface->hide(); }},
        {"window deactivated",
         [](PressScene& s) {
             // Sent directly to the button, so the window need not really lose focus for the test.
             QEvent deactivate(QEvent::WindowDeactivate);
             QApplication::sendEvent(s.button, &deactivate);
         }},
        {"touch cancel",
         [&](PressScene& s) {
             QTouchEvent cancel(QEvent::TouchCancel, touch.get());
             QApplication::sendEvent(s.button, &cancel);
         }},
        {"content deleted", [](PressScene& s) { delete s.button; }},
    };
    // Each case gets a new scene, since hiding or deleting parts leaves the old one unusable.
    // After the deletion the scene's button pointer dangles, so only the surface is examined from
    // there on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PressScene scene(true);
        scene.press();
        // The surface must be fully shrunk first; otherwise the later check for a scale of 1.0
        // could pass without anything having been restored.
        ASSERT_TRUE(scene.shrunk());
        c.cancel(scene);
        EXPECT_TRUE(scene.restored()) << scene.surface->scale();
    }
}

TEST(AppGlassSurfacePressTest, NoShrinkWithMotionReducedOrWhenNotPressable) {
    PressScene reduced(false);
    reduced.press();
    // The press is still tracked with reduced motion; only its visible effect is dropped.
    EXPECT_TRUE(reduced.surface->pressed());
    // Leaves time for an unwanted animation to show itself before the scale is checked.
    QTest::qWait(150);
    EXPECT_DOUBLE_EQ(reduced.surface->scale(), 1.0);
    QTest::mouseRelease(reduced.button, Qt::LeftButton, {}, QPoint(28, 28));
    EXPECT_FALSE(reduced.surface->pressed());

    PressScene plain(true);
    // Switched off after the content was attached, so the watching of content presses has to stop
    // too. The click must still get through.
    plain.surface->setPressable(false);
    plain.press();
    EXPECT_FALSE(plain.surface->pressed());
    QTest::mouseRelease(plain.button, Qt::LeftButton, {}, QPoint(28, 28));
    EXPECT_EQ(plain.clicks, 1);
}

TEST(AppGlassSurfacePressTest, GlassFloatingActionButtonShrinksUnderItsHitTarget) {
    ThemedWindow window(AppThemePreset::liquidGlassDark);
    int presses = 0;
    auto* fab = new AppAdaptiveFloatingActionButton(
        VerdaneIcon{0xE145}, [&] { ++presses; }, {}, {}, &window.widget);
    fab->show();
    auto* surface = qobject_cast<AppGlassSurface*>(fab->button());
    ASSERT_NE(surface, nullptr);
    // The presses are taken by a separate tool button, so the surface has to react to a press it
    // does not receive itself.
    auto* hit = fab->findChild<QToolButton*>(QStringLiteral("adaptive-liquid-fab-hit-target"));
    ASSERT_NE(hit, nullptr);
    QTest::mousePress(hit, Qt::LeftButton);
    // Any clear shrinking is enough here, so the limit of 0.99 is met before the animation reaches
    // its end.
    EXPECT_TRUE(QTest::qWaitFor([&] { return surface->scale() < 0.99; }, 1000));
    QTest::mouseRelease(hit, Qt::LeftButton);
    EXPECT_EQ(presses, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return surface->scale() == 1.0; }, 1000));
}

}  // namespace
}  // namespace verdane
