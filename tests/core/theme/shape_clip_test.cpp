/*
 * Draws rounded containers over a plain background and reads pixels back to check that children
 * are cut to the shape, then checks how radii and colours move to new values. Two tables hide the
 * concrete widget types behind std::function, so one test body runs over several kinds of
 * container. Each test builds its own themed window, and state that changes over time is read only
 * after the event loop has run, because painting and easing both need it. The last test is plain
 * arithmetic on label heights.
 */
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/theme/app_color_transition.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_theme_surface.h"
#include "core/widgets/controls/app_association_chip.h"
#include "tests/support/surface_fixture.h"

#include <QLabel>
#include <QVBoxLayout>

#include <functional>

namespace verdane {
namespace {

using test::colouredWidget;
using test::shotOf;
using test::ThemedWindow;

// The two colours lie far apart in red and blue, so a mix is easy to tell from either: half of
// each gives about (125, 35, 130).
const QColor behindColour(20, 40, 230);
const QColor childColour(230, 30, 30);

struct Container {
    const char* name;
    // Wraps `child` so that it fills the container up to its edges.
    std::function<QWidget*(QWidget* child, QWidget* parent)> make;
};

// All entries use radius 24 and leave no padding, so the child reaches into the corners. The
// corner scan in the test relies on that same 24.
std::vector<Container> containers() {
    return {
        {"glass surface",
         [](QWidget* child, QWidget* parent) {
             auto* surface = new AppGlassSurface(parent);
             surface->setBorderRadius(AppCornerRadii::all(24));
             surface->setChild(child);
             return surface;
         }},
        {"content panel",
         [](QWidget* child, QWidget* parent) {
             return new AppAdaptiveContentPanel(child, {.padding = {}, .radii = AppCornerRadii::all(24)}, parent);
         }},
        {"selector tile",
         [](QWidget* child, QWidget* parent) {
             return new AppAdaptiveSelectorTile(child, {.onTap = [] {}, .padding = {}, .radius = 24}, parent);
         }},
    };
}

TEST(AppShapeClipTest, ChildrenAreCutToTheShapeWithSmoothCorners) {
    for (AppThemePreset preset : {AppThemePreset::classicLight, AppThemePreset::liquidGlassDark}) {
        for (const Container& c : containers()) {
            SCOPED_TRACE(std::string(c.name) + " " + storageValue(preset).toStdString());
            ThemedWindow window(preset);
            QWidget* behind = colouredWidget(behindColour, &window.widget);
            // Large enough to lie under the whole container, which ends at (280, 200), so every
            // cut corner has this colour behind it.
            behind->setGeometry(0, 0, 400, 300);
            behind->show();
            QWidget* view = c.make(colouredWidget(childColour), behind);
            view->setGeometry(40, 40, 240, 160);
            view->show();
            QTest::qWait(100);  // the capture of what lies behind is taken after the first paint
            const QImage shot = shotOf(view);

            // Without this check a container that never painted its child would pass the corner
            // checks below.
            EXPECT_EQ(shot.pixelColor(view->width() / 2, view->height() / 2).rgb(), childColour.rgb());
            // Each corner shows what lies behind, not the child.
            for (const QPoint& corner : {QPoint(0, 0), QPoint(view->width() - 1, 0), QPoint(0, view->height() - 1),
                                         QPoint(view->width() - 1, view->height() - 1)}) {
                EXPECT_EQ(shot.pixelColor(corner).rgb(), behindColour.rgb()) << corner.x() << "," << corner.y();
            }
            // In the top-left corner the edge blends the two: anti-aliased.
            int blended = 0;
            // With a radius of 24 the whole top-left arc falls inside this square.
            for (int y = 0; y < 24; ++y) {
                for (int x = 0; x < 24; ++x) {
                    const QColor pixel = shot.pixelColor(x, y);
                    // Counts 1 for a pixel far from both colours that still has more red than the
                    // background and more blue than the child. The channel checks keep out dark
                    // seams: black is far from both colours but fails on red, 0 against 20.
                    blended += test::colourDistance(pixel, behindColour) > 60 &&
                               test::colourDistance(pixel, childColour) > 60 && pixel.red() > behindColour.red() &&
                               pixel.blue() > childColour.blue();
                }
            }
            // A hard-edged cut would leave only the two pure colours here and count 0.
            EXPECT_GE(blended, 4);
            // HasFailure covers the whole test so far, so after one failing combination the images
            // of later ones are saved too, even if they pass.
            if (::testing::Test::HasFailure())
                shot.save(QStringLiteral("/tmp/clip-%1-%2.png").arg(QLatin1String(c.name), storageValue(preset)));
        }
    }
}

TEST(AppShapeClipTest, PaddedContentLeavesWhatLiesBehindUncaptured) {
    ThemedWindow window(AppThemePreset::classicLight);
    auto* panel = new AppAdaptiveContentPanel(new QLabel(QStringLiteral("Inside")), {}, &window.widget);
    panel->setGeometry(20, 20, 240, 120);
    panel->show();
    QTest::qWait(50);
    auto* overlay = panel->findChild<AppShapeClipOverlay*>();
    ASSERT_NE(overlay, nullptr);
    // The default padding keeps the label away from the corners, so there is nothing to cut and
    // the backdrop stays inactive.
    EXPECT_TRUE(overlay->exposedCorners().isEmpty());
    EXPECT_FALSE(overlay->backdrop()->active());
    // A child added later still lies under the clip.
    auto* late = colouredWidget(childColour, panel);
    // Placed at the panel's own origin, past the padding, so it covers the top-left corner.
    late->setGeometry(0, 0, 60, 60);
    late->show();
    QTest::qWait(100);
    EXPECT_FALSE(overlay->exposedCorners().isEmpty());
    EXPECT_TRUE(overlay->backdrop()->active());
    // Compares against the child's colour only, since this test sets no known colour behind the
    // panel.
    EXPECT_NE(shotOf(panel).pixelColor(0, 0).rgb(), childColour.rgb());
}

// `change` and `current` cast without checking, so they may only be given a widget made by the
// same entry.
struct RadiusChange {
    const char* name;
    std::function<QWidget*(QWidget* parent)> make;
    std::function<void(QWidget*)> change;  // from 10 to 30
    std::function<double(QWidget*)> current;
};

std::vector<RadiusChange> radiusChanges() {
    return {
        {"glass surface",
         [](QWidget* parent) {
             auto* s = new AppGlassSurface(parent);
             s->setBorderRadius(AppCornerRadii::all(10));
             return s;
         },
         [](QWidget* w) { static_cast<AppGlassSurface*>(w)->setBorderRadius(AppCornerRadii::all(30)); },
         [](QWidget* w) { return static_cast<AppGlassSurface*>(w)->currentBorderRadius().topLeft; }},
        {"content panel",
         [](QWidget* parent) {
             return new AppAdaptiveContentPanel(nullptr, {.radii = AppCornerRadii::all(10)}, parent);
         },
         [](QWidget* w) { static_cast<AppAdaptiveContentPanel*>(w)->setRadii(AppCornerRadii::all(30)); },
         [](QWidget* w) { return static_cast<AppAdaptiveContentPanel*>(w)->currentRadii().bottomRight; }},
        {"selector tile", [](QWidget* parent) { return new AppAdaptiveSelectorTile(nullptr, {.radius = 10}, parent); },
         [](QWidget* w) { static_cast<AppAdaptiveSelectorTile*>(w)->setRadius(30); },
         [](QWidget* w) { return static_cast<AppAdaptiveSelectorTile*>(w)->currentRadius(); }},
    };
}

TEST(AppShapeTransitionTest, RadiusChangesEaseInOrSwitchAtOnceWithMotionReduced) {
    for (bool reduced : {false, true}) {
        for (const RadiusChange& c : radiusChanges()) {
            SCOPED_TRACE(std::string(c.name) + (reduced ? " reduced" : " animated"));
            ThemedWindow window(AppThemePreset::classicLight);
            // Published before the view is made, so the setting already holds when its radius
            // changes.
            AppElegantMotionScope::publish(&window.widget, !reduced);
            QWidget* view = c.make(&window.widget);
            view->setGeometry(20, 20, 200, 100);
            view->show();
            QTest::qWait(20);
            c.change(view);
            if (reduced) {
                // Read with no turn of the event loop since the change, so the new radius must be
                // set within the call itself.
                EXPECT_DOUBLE_EQ(c.current(view), 30);
                continue;
            }
            // The same immediate read must still give the old radius here; a jump would show up as
            // 30.
            EXPECT_DOUBLE_EQ(c.current(view), 10);
            // Part way the radius lies between the two.
            ASSERT_TRUE(QTest::qWaitFor([&] { return c.current(view) > 11; }, 1000));
            EXPECT_LT(c.current(view), 30);
            // Exact equality: the easing has to finish on the target itself, not merely close to
            // it.
            EXPECT_TRUE(QTest::qWaitFor([&] { return c.current(view) == 30; }, 1000));
        }
    }
}

// A change made once motion is reduced lands at once, even while an earlier
// one is still easing, and stays.
TEST(AppShapeTransitionTest, ChangeAfterMotionIsReducedLandsAtOnceMidway) {
    ThemedWindow window(AppThemePreset::classicLight);
    AppElegantMotionScope::publish(&window.widget, true);
    auto* owner = new QWidget(&window.widget);
    owner->show();
    auto* colour = new AppColorTransition(owner, std::chrono::milliseconds{600});
    auto* radii = new AppRadiiTransition(owner, std::chrono::milliseconds{600});
    colour->setTarget(Qt::black);
    radii->setTarget(AppCornerRadii::all(0));
    colour->setTarget(Qt::white);
    radii->setTarget(AppCornerRadii::all(40));
    // Waits until both have left their starting values, so the next change meets each of them
    // midway.
    ASSERT_TRUE(QTest::qWaitFor([&] { return colour->current() != Qt::black && radii->current().topLeft > 0; }, 1000));

    AppElegantMotionScope::publish(&window.widget, false);
    colour->setTarget(Qt::red);
    radii->setTarget(AppCornerRadii::all(8));
    // The second wait catches a leftover step: the 600 ms easing towards white and 40 would still
    // be running and would overwrite red and 8.
    for (int wait : {0, 100}) {
        QTest::qWait(wait);
        EXPECT_EQ(colour->current(), QColor(Qt::red)) << wait;
        EXPECT_DOUBLE_EQ(radii->current().topLeft, 8) << wait;
    }
}

TEST(AppShapeTransitionTest, ChipShapeAndColoursFollowAFamilySwitchOverTime) {
    ThemedWindow window(AppThemePreset::classicLight);
    auto* chip = new AppAssociationChip(QStringLiteral("Goal"), AppColorSwatch::green(), false, {}, &window.widget);
    chip->move(20, 20);
    chip->show();
    QTest::qWait(20);
    EXPECT_DOUBLE_EQ(chip->currentRadius(), 12);
    AppTheme::apply(&window.widget, AppThemeFactory::build(AppThemePreset::liquidGlassLight));
    // The whole change is only from 12 to 14, so 12.2 is a tenth of the way.
    ASSERT_TRUE(QTest::qWaitFor([&] { return chip->currentRadius() > 12.2; }, 1000));
    EXPECT_LT(chip->currentRadius(), 14);
    EXPECT_TRUE(QTest::qWaitFor([&] { return chip->currentRadius() == 14; }, 1000));
}

TEST(AppAssociationChipTest, LabelLinesAreOnePointThreeTimesTheTextSize) {
    ThemedWindow window(AppThemePreset::classicLight);
    struct Case {
        bool dense;
        QMargins padding;
    };
    for (const Case& c : {Case{true, {8, 3, 8, 3}}, Case{false, {10, 4, 10, 4}}}) {
        const double line = AppAssociationChip::labelLineHeight(&window.widget, c.dense);
        EXPECT_DOUBLE_EQ(line, (c.dense ? 11 : 12) * 1.3);
        // Lives on the stack although it has a parent: it is destroyed before the window, and so
        // takes itself off the parent's child list in time.
        AppAssociationChip one(QStringLiteral("Seed"), AppColorSwatch::blue(), c.dense, {}, &window.widget);
        // Dense: 11 * 1.3 = 14.3, rounded up to 15, plus 3 + 3 gives 21. Otherwise 15.6 becomes
        // 16, plus 4 + 4 gives 24.
        EXPECT_EQ(one.sizeHint().height(), c.padding.top() + c.padding.bottom() + int(std::ceil(line)));
        // A narrow chip wraps the label: every further line adds the same box.
        AppAssociationChip wrapped(QStringLiteral("kind words to every person met today"), AppColorSwatch::blue(),
                                   c.dense, {}, &window.widget);
        const int narrow = 60;
        const int height = wrapped.heightForWidth(narrow);
        // Works the line count back out of the height. Rounding up adds less than one pixel, under
        // a tenth of a line, so the nearest whole number is the true count.
        const int lines = int(std::lround((height - c.padding.top() - c.padding.bottom()) / line));
        EXPECT_GE(lines, 3);
        // The sum is rounded up once, not line by line: three dense lines take 42.9, so 43 and a
        // height of 49, where rounding each line would give 45 and 51.
        EXPECT_EQ(height, c.padding.top() + c.padding.bottom() + int(std::ceil(lines * line)));
    }
}

}  // namespace
}  // namespace verdane
