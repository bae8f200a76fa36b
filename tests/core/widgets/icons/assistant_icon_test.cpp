/*
 * Checks the assistant icon from its shimmer arithmetic and font glyph up to the pixels it paints,
 * and then the glow border drawn around a processing child. The widget tests publish the motion
 * setting on the window, and the icon or border below it starts or stops its AssistantMotion
 * accordingly. Pixel checks turn motion off first, because a moving frame would make the counts
 * depend on timing. Tests of running motion turn it on again and let the event loop advance the
 * value.
 */
#include "core/icons/verdane_icons.h"
#include "core/theme/app_motion.h"
#include "core/widgets/icons/animated_assistant_icon.h"
#include "tests/support/widget_fixture.h"

#include <QRawFont>
#include <QFontMetrics>
#include <QLabel>
#include <QVBoxLayout>

namespace verdane {
namespace {

using test::ThemedWindow;

// The band waits at x = -3 until v = 0.6, crosses to 3 by v = 0.9 and stays there. At v = 0.69 it
// has covered 0.09 / 0.3 = 30 % of the 6 units, so x = -3 + 1.8 = -1.2. The glow follows its own
// curve and is already at half strength there.
TEST(AssistantShimmerFrameTest, BandRestsOffTheEdgesAndGlowsInTheMiddle) {
    struct Case {
        double v, x, glow;
    };
    for (const Case& c : {Case{0, -3, 0}, Case{0.5, -3, 0}, Case{0.6, -3, 0}, Case{0.75, 0, 1}, Case{0.9, 3, 0},
                          Case{1.0, 3, 0}, Case{0.69, -1.2, 0.5}}) {
        const auto frame = AssistantShimmerFrame::at(c.v);
        EXPECT_NEAR(frame.x, c.x, 1e-9) << c.v;
        EXPECT_NEAR(frame.glow, c.glow, 1e-9) << c.v;
    }
}

TEST(VerdaneAssistantFontTest, TheShippedFontDrawsTheAssistantGlyph) {
    const QFont font = verdaneIconFont(verdaneAssistantIcon, 24);
    // QFont::family() only repeats the requested name, even if no such font was loaded; the raw
    // font below tells which one was really chosen.
    EXPECT_EQ(font.family(), QStringLiteral("VerdaneAssistant"));
    // The font's own glyphs, not those of the fallback fonts registered beside it.
    const QRawFont raw = QRawFont::fromFont(font);
    EXPECT_EQ(raw.familyName(), QStringLiteral("VerdaneAssistant"));
    EXPECT_TRUE(raw.supportsCharacter(char32_t(0xF56B)));
    // The counter-check: a font that claimed to support every character would pass the line above
    // as well.
    EXPECT_FALSE(raw.supportsCharacter(char32_t(taskAltCodePoint)));
}

// A fixed pixel format lets two grabs be compared value by value.
QImage grabOf(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

TEST(AnimatedAssistantIconTest, MotionOffShowsTheFirstFrameAndTurningItOnResumes) {
    for (AppThemePreset preset : {AppThemePreset::classicLight, AppThemePreset::liquidGlassDark}) {
        ThemedWindow window(preset, {200, 100});
        // Published before the icon is created, so the icon has to read the setting while it is
        // being set up and not wait for a change.
        AppElegantMotionScope::publish(&window.widget, false);
        auto* icon = new AnimatedAssistantIcon(verdaneAssistantIcon, 40, &window.widget);
        icon->move(60, 30);
        icon->show();
        AssistantMotion* motion = icon->effect()->motion();
        // A motion running by mistake would have left 0.0 by now; without the wait the value check
        // would prove nothing.
        QTest::qWait(100);
        EXPECT_FALSE(motion->running());
        EXPECT_DOUBLE_EQ(motion->value(), 0.0);

        AppElegantMotionScope::publish(&window.widget, true);
        EXPECT_TRUE(motion->running());
        // running() changes at once, but the value moves only when the event loop runs, hence the
        // wait of up to a second.
        EXPECT_TRUE(QTest::qWaitFor([&] { return motion->value() > 0.0; }, 1000));
        // Reducing motion later freezes the frame that is showing.
        AppElegantMotionScope::publish(&window.widget, false);
        const double frozen = motion->value();
        QTest::qWait(80);
        EXPECT_FALSE(motion->running());
        EXPECT_DOUBLE_EQ(motion->value(), frozen);
        // Hidden (an offstage page), it stops too.
        AppElegantMotionScope::publish(&window.widget, true);
        EXPECT_TRUE(motion->running());
        icon->hide();
        EXPECT_FALSE(motion->running());
    }
}

TEST(AnimatedAssistantIconTest, ClassicPaintsTheRainbowLiquidThePlainIconAtTheFirstFrame) {
    for (AppThemePreset preset : {AppThemePreset::classicLight, AppThemePreset::liquidGlassLight}) {
        ThemedWindow window(preset, {200, 100});
        AppElegantMotionScope::publish(&window.widget, false);
        auto* icon = new AnimatedAssistantIcon(VerdaneIcon{0xE65F}, 48, &window.widget);
        icon->move(60, 20);
        icon->show();
        QTest::qWait(20);
        const QImage image = grabOf(&window.widget);
        const QColor onSurface = AppTheme::of(&window.widget)->scheme.onSurface;
        // The loops cover exactly the icon's 48-pixel square at (60, 20). Pixels close to the
        // surface colour are skipped as background, and the remaining ones are sorted by
        // saturation and by closeness to the text colour.
        int painted = 0, rainbowLike = 0, plain = 0;
        for (int y = 20; y < 68; ++y) {
            for (int x = 60; x < 108; ++x) {
                const QColor c = image.pixelColor(x, y);
                const QColor bg = AppTheme::of(&window.widget)->scheme.surface;
                if (std::abs(c.red() - bg.red()) + std::abs(c.green() - bg.green()) + std::abs(c.blue() - bg.blue()) <
                    30)
                    continue;
                ++painted;
                if (c.saturation() > 100)
                    ++rainbowLike;
                if (std::abs(c.red() - onSurface.red()) + std::abs(c.green() - onSurface.green()) +
                        std::abs(c.blue() - onSurface.blue()) <
                    40)
                    ++plain;
            }
        }
        // A blank icon would satisfy the check for no rainbow pixels, so enough painted pixels are
        // required first.
        ASSERT_GT(painted, 50) << storageValue(preset).toStdString();
        if (preset == AppThemePreset::classicLight) {
            EXPECT_GT(rainbowLike, painted / 2);
        } else {
            EXPECT_EQ(rainbowLike, 0);
            // Only a quarter has to match the text colour, because antialiased edges blend into
            // the background.
            EXPECT_GT(plain, painted / 4);
        }
    }
}

TEST(AnimatedAssistantIconTest, TheOutlinedBulbIsTurnedOtherIconsUpright) {
    EXPECT_TRUE(AnimatedAssistantIcon(VerdaneIcon{wbIncandescentCodePoint}, 22).turned());
    EXPECT_FALSE(AnimatedAssistantIcon(verdaneAssistantIcon, 22).turned());
    // The same code point taken from the assistant font stays upright, so the turn depends on the
    // font as well as on the code point.
    EXPECT_FALSE(AnimatedAssistantIcon(VerdaneIcon{wbIncandescentCodePoint, VerdaneIconFont::assistant}, 22).turned());
}

TEST(AiProcessingBorderTest, GlowsOnlyWhileActiveOutsideTheShapeAndWithin24) {
    ThemedWindow window(AppThemePreset::classicLight, {300, 200});
    // With motion off the glow stands still, and the two grabs differ only by the active state.
    AppElegantMotionScope::publish(&window.widget, false);
    auto* child = new QLabel;
    child->setFixedSize(160, 80);
    child->setAutoFillBackground(true);
    auto* border = new AiProcessingBorder(child, 28, &window.widget);
    border->move(70, 60);
    border->show();
    QTest::qWait(20);
    const QImage before = grabOf(&window.widget);
    EXPECT_FALSE(border->motion()->running());
    border->setActive(true);
    QTest::qWait(20);
    const QImage after = grabOf(&window.widget);
    int changedOutside = 0, changedFar = 0, changedInside = 0;
    const QRect inner(70, 60, 160, 80);
    for (int y = 0; y < after.height(); ++y) {
        for (int x = 0; x < after.width(); ++x) {
            if (after.pixel(x, y) == before.pixel(x, y))
                continue;
            // Shrunk by the radius of 28, the child's middle is 104 by 24 pixels and must stay
            // untouched. Grown by 25, the reach of 24 plus one pixel for antialiasing, the area
            // spans x 45 to 254 and y 35 to 164. Changes between the two, the rim of the child
            // included, count as changedOutside.
            if (inner.adjusted(28, 28, -28, -28).contains(x, y))
                ++changedInside;
            else if (!inner.adjusted(-25, -25, 25, 25).contains(x, y))
                ++changedFar;
            else
                ++changedOutside;
        }
    }
    EXPECT_GT(changedOutside, 100);
    EXPECT_EQ(changedFar, 0);
    EXPECT_EQ(changedInside, 0);
    // With motion on, activating starts the glow's turn at once.
    AppElegantMotionScope::publish(&window.widget, true);
    // The border is still active here, so publishing motion is enough to start it.
    EXPECT_TRUE(border->motion()->running());
    border->setActive(false);
    EXPECT_FALSE(border->motion()->running());
}

}  // namespace
}  // namespace verdane
