/*
 * Presses several tappable views and checks, from screenshots, how their ink ripple covers them. A
 * table supplies a factory and a ripple accessor per view, so the same steps run on each: place
 * it, take a shot at rest, press, then compare pixels at the press point, the far end and the
 * corners. The growing and fading test drives the ripple by explicit advances, while the reduced
 * motion and inert tests expect no circle at all. The shot at rest has to be taken after focus,
 * hover and colour transitions have settled, or the later comparisons would pick those up as well.
 */
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/ripples/app_ink_ripple.h"
#include "core/theme/app_motion.h"
#include "core/widgets/controls/app_selection_button.h"
#include "core/widgets/controls/search_date_field.h"
#include "core/widgets/controls/settings_action_tile.h"
#include "tests/support/surface_fixture.h"

#include <QLabel>
#include <QLineF>

#include <functional>

namespace verdane {
namespace {

using test::shotOf;
using test::ThemedWindow;

// The two functions of a row belong together: the accessor casts to the concrete type its own
// factory creates, so using it on another row's view would be undefined.
struct RippleView {
    const char* name;
    // Makes the tappable view under `parent`.
    std::function<QWidget*(QWidget* parent)> make;
    std::function<AppInkRipple*(QWidget*)> ripple;
};

std::vector<RippleView> rippleViews() {
    return {
        {"selector tile",
         [](QWidget* parent) {
             // The empty handler is there to make the tile tappable; a tile without one is inert,
             // as the last test shows.
             return new AppAdaptiveSelectorTile(new QLabel(QStringLiteral("Seed")), {.onTap = [] {}}, parent);
         },
         [](QWidget* w) { return static_cast<AppAdaptiveSelectorTile*>(w)->ripple(); }},
        {"search date field",
         [](QWidget* parent) {
             return new SearchDateField(
                 true, std::nullopt, [] {}, parent);
         },
         [](QWidget* w) { return static_cast<SearchDateField*>(w)->ripple(); }},
        {"settings action tile",
         [](QWidget* parent) {
             return new SettingsActionTile(
                 {0xE894}, QStringLiteral("Language"), QStringLiteral("English"), [] {}, parent);
         },
         [](QWidget* w) { return static_cast<SettingsActionTile*>(w)->ripple(); }},
        {"selection button",
         [](QWidget* parent) {
             return new AppSelectionButton(
                 QStringLiteral("Choice"), false, [] {}, {}, parent);
         },
         [](QWidget* w) { return static_cast<AppSelectionButton*>(w)->ripple(); }},
    };
}

// The four corner pixels: outside every rounded shape.
std::vector<QPoint> cornersOf(const QWidget* view) {
    // The last pixel of a row or column is at size - 1; the size itself would lie outside the
    // image.
    return {{0, 0}, {view->width() - 1, 0}, {0, view->height() - 1}, {view->width() - 1, view->height() - 1}};
}

QWidget* placed(QWidget* view) {
    // This size fixes the test points used below: the origin at (8, 36) and the far point at (272,
    // 36), 264 px apart.
    view->setGeometry(20, 20, 280, 72);
    view->show();
    return view;
}

TEST(AppInkRippleTest, GrowsFromThePressPointInsideTheShapeAndFadesAfterRelease) {
    for (AppThemePreset preset : {AppThemePreset::liquidGlassLight, AppThemePreset::classicDark}) {
        for (const RippleView& v : rippleViews()) {
            SCOPED_TRACE(std::string(v.name) + " " + storageValue(preset).toStdString());
            ThemedWindow window(preset);
            QWidget* view = placed(v.make(&window.widget));
            AppInkRipple* ripple = v.ripple(view);
            // Has to come before the first tap, so that this tap's ripple also runs on the stepped
            // clock and can be ended by the advance below.
            ripple->useSteppedClock();
            const QPoint origin(8, view->height() / 2);
            const QPoint far(view->width() - 8, view->height() / 2);
            // A first tap gives the view focus and hover; the shots compare with that.
            QTest::mouseClick(view, Qt::LeftButton, {}, origin);
            ripple->advance(AppInkRipple::fadeDuration);
            ASSERT_FALSE(ripple->active());
            QTest::qWait(250);  // colour transitions settle
            const QImage before = shotOf(view);

            QTest::mousePress(view, Qt::LeftButton, {}, origin);
            EXPECT_EQ(ripple->origin(), QPointF(origin));
            // A tenth of the growing time, to catch the circle when it has left its origin but not
            // yet filled the shape.
            ripple->advance(AppInkRipple::growDuration / 10);
            ASSERT_GT(ripple->radius(), 6);
            const double radius = ripple->radius();
            const QImage growing = shotOf(view);
            ASSERT_LT(radius, ripple->targetRadius());
            EXPECT_FALSE(test::sameRgb(before, growing, origin)) << "the circle covers its origin";
            // The far point can be checked only while the circle is clear of it, with 2 px to
            // spare for the soft edge: at radius 200 it is compared, at 263 it is skipped, since
            // 265 is more than 264.
            if (radius + 2 < QLineF(origin, far).length()) {
                EXPECT_TRUE(test::sameRgb(before, growing, far)) << "not yet reached at radius " << radius;
            }

            // Held: the circle covers the whole shape and nothing outside it.
            ripple->advance(AppInkRipple::growDuration);
            ASSERT_GE(ripple->radius(), ripple->targetRadius() - 0.01);
            const QImage covered = shotOf(view);
            EXPECT_FALSE(test::sameRgb(before, covered, far));
            // The corners show that the circle is clipped to the rounded shape, as its full radius
            // would reach over them.
            for (const QPoint& corner : cornersOf(view)) {
                EXPECT_TRUE(test::sameRgb(before, covered, corner)) << corner.x() << "," << corner.y();
            }

            QTest::mouseRelease(view, Qt::LeftButton, {}, origin);
            EXPECT_TRUE(ripple->active()) << "it fades instead of vanishing";
            ripple->advance(AppInkRipple::fadeDuration / 2);
            EXPECT_TRUE(ripple->active()) << "half-way through the fade";
            EXPECT_LT(ripple->opacity(), 1.0);
            // More than the half that remains, so the fade must be over, and the view has to look
            // as it did before the press.
            ripple->advance(AppInkRipple::fadeDuration);
            ASSERT_FALSE(ripple->active());
            EXPECT_TRUE(test::sameRgb(before, shotOf(view), origin));
        }
    }
}

TEST(AppInkRippleTest, ReducedMotionShowsOnlyThePressedTint) {
    for (const RippleView& v : rippleViews()) {
        SCOPED_TRACE(v.name);
        ThemedWindow window(AppThemePreset::liquidGlassDark);
        AppElegantMotionScope::publish(&window.widget, false);
        QWidget* view = placed(v.make(&window.widget));
        AppInkRipple* ripple = v.ripple(view);
        const QPoint origin(8, view->height() / 2);
        const QPoint far(view->width() - 8, view->height() / 2);
        // Gives the view focus and hover first, so that the shots differ by the press and nothing
        // else.
        QTest::mouseClick(view, Qt::LeftButton, {}, origin);
        QTest::qWait(50);
        const QImage before = shotOf(view);

        QTest::mousePress(view, Qt::LeftButton, {}, origin);
        // The press is registered although no circle runs; the tint depends on this state, not on
        // the animation.
        EXPECT_TRUE(ripple->held());
        EXPECT_FALSE(ripple->active());
        EXPECT_EQ(ripple->radius(), 0);
        // The tint covers the shape at once, the far end as much as the origin.
        const QImage pressed = shotOf(view);
        EXPECT_FALSE(test::sameRgb(before, pressed, origin));
        EXPECT_FALSE(test::sameRgb(before, pressed, far));
        for (const QPoint& corner : cornersOf(view)) {
            EXPECT_TRUE(test::sameRgb(before, pressed, corner));
        }
        QTest::mouseRelease(view, Qt::LeftButton, {}, origin);
        EXPECT_FALSE(ripple->held());
        // Compared straight after the release, so the tint has to go as abruptly as it came.
        EXPECT_TRUE(test::sameRgb(before, shotOf(view), far));
    }
}

// The three views are built with no handler to call, which is what makes them ignore the press.
TEST(AppInkRippleTest, InertViewsNeitherRippleNorTint) {
    ThemedWindow window(AppThemePreset::classicLight);
    auto* tile = static_cast<AppAdaptiveSelectorTile*>(
        placed(new AppAdaptiveSelectorTile(new QLabel(QStringLiteral("Seed")), {}, &window.widget)));
    auto* settings = new SettingsActionTile({0xE88E}, QStringLiteral("Version"), std::nullopt, {}, &window.widget);
    settings->setGeometry(20, 120, 280, 72);
    settings->show();
    auto* disabled = new AppSelectionButton(QStringLiteral("Disabled"), true, {}, {}, &window.widget);
    disabled->setGeometry(20, 220, 200, 48);
    disabled->show();
    struct Inert {
        QWidget* view;
        AppInkRipple* ripple;
    };
    for (const Inert& c :
         std::vector<Inert>{{tile, tile->ripple()}, {settings, settings->ripple()}, {disabled, disabled->ripple()}}) {
        const QPoint origin(10, c.view->height() / 2);
        QTest::qWait(20);
        const QImage before = shotOf(c.view);
        QTest::mousePress(c.view, Qt::LeftButton, {}, origin);
        // Time for a delayed tint or transition to appear, which a shot taken at once would miss.
        QTest::qWait(100);
        EXPECT_FALSE(c.ripple->held());
        EXPECT_FALSE(c.ripple->active());
        // Compares the whole image, not single points, so a change anywhere in the view fails the
        // test.
        EXPECT_EQ(shotOf(c.view), before) << c.view->objectName().toStdString();
        QTest::mouseRelease(c.view, Qt::LeftButton, {}, origin);
    }
    EXPECT_FALSE(tile->pressed());
}

}  // namespace
}  // namespace verdane
