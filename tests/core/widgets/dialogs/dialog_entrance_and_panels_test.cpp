/*
 * Checks how dialog content and its route animate, and how the field label and the content panel
 * differ between the glass and classic presets. The dialog cases publish their motion settings on
 * a window, open a route through runDialog and sample it inside the callback while it is open.
 * Samples go into locals captured by reference, and most assertions follow once runDialog has
 * returned. The transitions run in real time, so the waits between samples are part of what is
 * tested. The remaining cases build their widget directly and read its state or its rendered
 * pixels.
 */
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/dialogs/app_adaptive_dialog_entrance.h"
#include "core/theme/app_media_data.h"
#include "core/theme/app_motion.h"
#include "core/theme/app_theme.h"
#include "tests/support/widget_fixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace verdane {
namespace {

using test::ThemedWindow;

// One row of the table below; the name is printed with each failed check, since all rows run in
// one test.
struct MotionCase {
    const char* name;
    AppThemePreset preset;
    bool motion;
    bool disableAnimations;
};

// A sheet route does not animate its content itself, so the entrance does.
TEST(AppAdaptiveDialogEntranceTest, AnimatesOnlyOnGlassInAPlainRouteWithMotion) {
    // Only the first row should animate. The others each have one reason to stay still: the app's
    // motion flag, the platform's setting, or the classic family.
    const std::vector<MotionCase> cases{
        {"glass with motion", AppThemePreset::liquidGlassLight, true, false},
        {"glass, motion off", AppThemePreset::liquidGlassDark, false, false},
        {"glass, platform disables animations", AppThemePreset::liquidGlassLight, true, true},
        {"classic", AppThemePreset::classicLight, true, false},
    };
    for (const MotionCase& c : cases) {
        ThemedWindow window(c.preset);
        // Both settings are published before the dialog opens, so they are in place when the
        // builder creates the entrance.
        AppElegantMotionScope::publish(&window.widget, c.motion);
        if (c.disableAnimations) {
            AppMediaData media;
            media.disableAnimations = true;
            AppMediaData::publish(&window.widget, media);
        }
        AppAdaptiveDialogEntrance* entrance = nullptr;
        std::vector<double> scales;
        test::runDialog<QVariant>(showAppAdaptiveModalBottomSheet(&window.widget,
                                                                  [&] {
                                                                      // The builder hands the entrance to the caller
                                                                      // through the captured pointer, which the callback
                                                                      // needs for reading the scale.
                                                                      entrance = new AppAdaptiveDialogEntrance(
                                                                          new QLabel(QStringLiteral("content")));
                                                                      return entrance;
                                                                  }),
                                  [&](AppDialogRoute* route) {
                                      // The first sample falls about 60 ms after the callback
                                      // starts, while an animation should still be running, and
                                      // the second about 360 ms after, when it should have ended.
                                      QTest::qWait(60);
                                      scales.push_back(entrance->currentScale());
                                      QTest::qWait(300);
                                      scales.push_back(entrance->currentScale());
                                      route->reject();
                                  });
        // Comparing with the light glass preset alone is enough for these rows, because the dark
        // glass row has motion off and is expected to stay still anyway.
        const bool expected = c.preset == AppThemePreset::liquidGlassLight && c.motion && !c.disableAnimations;
        EXPECT_EQ(entrance != nullptr && entrance->animates(), expected) << c.name;
        // The size is asserted before indexing, so a callback that did not finish stops the test
        // here.
        ASSERT_EQ(scales.size(), 2u) << c.name;
        if (expected) {
            // A running entrance must be below full size yet no smaller than 0.98; a value of
            // exactly 1.0 would mean that it had not started or was already over.
            EXPECT_GE(scales[0], 0.98) << c.name;
            EXPECT_LT(scales[0], 1.0) << c.name;
        } else {
            EXPECT_DOUBLE_EQ(scales[0], 1.0) << c.name;
        }
        EXPECT_DOUBLE_EQ(scales[1], 1.0) << c.name;
    }
}

TEST(AppAdaptiveDialogEntranceTest, InsideAnAnchoredDialogTheRouteAnimatesInstead) {
    ThemedWindow window(AppThemePreset::liquidGlassLight);
    AppAdaptiveDialogEntrance* entrance = nullptr;
    // The starting values are ones the final checks reject: 1 is not below 1, 0 is not 1, and
    // false is not true. A callback that never ran therefore cannot pass.
    double firstValue = 1, laterValue = 0;
    bool layerEffect = false;
    test::runDialog<QVariant>(
        showAppAnchoredDialog(&window.widget,
                              [&] {
                                  entrance = new AppAdaptiveDialogEntrance(new QLabel(QStringLiteral("x")));
                                  return entrance;
                              }),
        [&](AppDialogRoute* route) {
            firstValue = route->transitionValue();
            // The effect is looked for on the page's parent, the layer that the route moves, and
            // not on the page or the entrance inside it.
            layerEffect = route->page()->parentWidget()->graphicsEffect() != nullptr;
            QTest::qWait(400);
            laterValue = route->transitionValue();
            route->reject();
        });
    EXPECT_FALSE(entrance->animates());
    EXPECT_LT(firstValue, 1.0);
    EXPECT_TRUE(layerEffect);
    EXPECT_DOUBLE_EQ(laterValue, 1.0);
}

TEST(AppAnchoredDialogTransitionTest, MotionOffShowsAndHidesAtOnce) {
    for (bool motion : {true, false}) {
        ThemedWindow window(AppThemePreset::liquidGlassDark);
        AppElegantMotionScope::publish(&window.widget, motion);
        double opened = 0;
        bool visibleAfterClose = false;
        // A QPointer turns null if the route is deleted, so the wait below can accept either a
        // deleted or a hidden route as closed.
        QPointer<AppDialogRoute> closed;
        test::runDialog<QVariant>(showAppAnchoredDialog(&window.widget, [] { return new QLabel(QStringLiteral("x")); }),
                                  [&](AppDialogRoute* route) {
                                      opened = route->transitionValue();
                                      closed = route;
                                      route->reject();
                                      // Visibility is read straight after reject, with no event
                                      // loop in between, so it tells an immediate hide from one
                                      // that waits for a fade.
                                      visibleAfterClose = route->isVisible();
                                  });
        if (motion) {
            EXPECT_LT(opened, 1.0);
            EXPECT_TRUE(visibleAfterClose);  // fading out
            EXPECT_TRUE(QTest::qWaitFor([&] { return !closed || !closed->isVisible(); }, 1000));
        } else {
            EXPECT_DOUBLE_EQ(opened, 1.0);
            EXPECT_FALSE(visibleAfterClose);
        }
    }
}

TEST(AppScaleFadeEffectTest, ScalesAboutTheOriginAndFades) {
    QWidget host;
    host.resize(200, 100);
    host.setAutoFillBackground(false);
    auto* box = new QWidget(&host);
    box->setGeometry(0, 0, 200, 100);
    box->setAutoFillBackground(true);
    QPalette palette;
    palette.setColor(QPalette::Window, Qt::red);
    box->setPalette(palette);
    auto* effect = new AppScaleFadeEffect;
    box->setGraphicsEffect(effect);
    // Each call starts from a fresh transparent image, so nothing of the first frame remains in
    // the second. DrawChildren leaves out the host's own background, so alpha comes from the red
    // box alone.
    auto render = [&] {
        QImage image(200, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        host.render(&image, {}, {}, QWidget::DrawChildren);
        return image;
    };
    // Half size about the top-left corner: the far corner is left empty.
    effect->setFrame(0.5, QPointF(0, 0), 1.0);
    // At half scale about (0, 0) the 200 by 100 box covers 100 by 50, so (10, 10) is still painted
    // and (190, 90) is not.
    QImage image = render();
    EXPECT_EQ(qAlpha(image.pixel(10, 10)), 255);
    EXPECT_EQ(qAlpha(image.pixel(190, 90)), 0);
    // Faded to a half.
    effect->setFrame(1.0, QPointF(100, 50), 0.5);
    image = render();
    // Half of 255 is 127.5, hence 128 with a small allowance for rounding. The scale is 1.0 here,
    // so the origin has no influence.
    EXPECT_NEAR(qAlpha(image.pixel(100, 50)), 128, 3);
}

TEST(AppAdaptiveFieldLabelTest, GlassShowsTheLabelAndRequiredMarkClassicLeavesItToTheField) {
    for (AppThemePreset preset : {AppThemePreset::liquidGlassLight, AppThemePreset::classicDark}) {
        ThemedWindow window(preset);
        // The label text contains markup characters on purpose: the label shows rich text, so they
        // must arrive escaped or they would be read as a tag.
        auto* field = new AppAdaptiveFieldLabel(QStringLiteral("Title <b>"), new QLineEdit, true, &window.widget);
        field->show();
        const bool glass = preset == AppThemePreset::liquidGlassLight;
        EXPECT_EQ(field->label()->isVisible(), glass);
        if (glass) {
            const QString html = field->label()->text();
            EXPECT_TRUE(html.contains(QStringLiteral("Title &lt;b&gt;")));
            EXPECT_TRUE(html.contains(QStringLiteral("> *</span>")));
            EXPECT_TRUE(html.contains(AppTheme::of(field)->scheme.error.name(QColor::HexArgb)));
        }
    }
    ThemedWindow window(AppThemePreset::liquidGlassDark);
    AppAdaptiveFieldLabel optional(QStringLiteral("Note"), new QLineEdit, false, &window.widget);
    EXPECT_FALSE(optional.label()->text().contains(QStringLiteral("*")));
}

TEST(AppAdaptiveContentPanelTest, GlassUsesTheContentCardColoursClassicTheCallersOrDefaults) {
    ThemedWindow glass(AppThemePreset::liquidGlassLight);
    // The same parameters go to both families. Yellow and blue are easy to tell from theme
    // colours, so it shows whether a panel used or ignored them.
    AppAdaptiveContentPanel::Params given{.fill = QColor(Qt::yellow), .border = AppBorderSide{QColor(Qt::blue), 2}};
    AppAdaptiveContentPanel glassPanel(nullptr, given, &glass.widget);
    const auto glassLook = glassPanel.look();
    EXPECT_TRUE(glassLook.superellipse);
    EXPECT_EQ(glassLook.fill, appThemeLiquidContentCardFill(&glass.widget));
    EXPECT_EQ(glassLook.borderColor, appThemeLiquidContentCardBorder(&glass.widget));

    ThemedWindow classic(AppThemePreset::classicLight);
    AppAdaptiveContentPanel custom(nullptr, given, &classic.widget);
    EXPECT_FALSE(custom.look().superellipse);
    EXPECT_EQ(custom.look().fill, QColor(Qt::yellow));
    EXPECT_EQ(custom.look().borderColor, QColor(Qt::blue));
    EXPECT_DOUBLE_EQ(custom.look().borderWidth, 2);
    // With no parameters the classic panel falls back to the scheme, with the outline variant at
    // 0.8 opacity for its border.
    AppAdaptiveContentPanel plain(nullptr, {}, &classic.widget);
    const AppColorScheme& s = AppTheme::of(&classic.widget)->scheme;
    EXPECT_EQ(plain.look().fill, s.surfaceContainerLowest);
    EXPECT_EQ(plain.look().borderColor, withAlpha(s.outlineVariant, 0.8));
}

}  // namespace
}  // namespace verdane
