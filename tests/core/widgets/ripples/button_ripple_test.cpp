/*
 * Presses real buttons in themed windows and checks the ripple overlay that is attached to them.
 * The usual path is to place a button, run the event loop briefly, fetch its ripple, then press
 * and release while comparing the ripple's state with the pixels the overlay paints. Where the
 * course of growing and fading matters, the ripple is switched to a stepped clock first, so that
 * time passes by explicit advances. Buttons with a ripple of their own, disabled buttons and
 * reduced motion are the exceptions tested after that.
 */
#include "core/widgets/ripples/app_button_ripples.h"
#include "core/widgets/ripples/app_ink_ripple.h"
#include "core/theme/app_motion.h"
#include "tests/support/surface_fixture.h"

#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>

#include <functional>

namespace verdane {
namespace {

using test::shotOf;
using test::ThemedWindow;

// A push button that paints a ripple of its own.
class OwnRippleButton : public QPushButton {
public:
    // The ripple exists from construction on, so it is already there when the button is shown and
    // could be given an overlay.
    explicit OwnRippleButton(QWidget* parent)
        : QPushButton(QStringLiteral("Own"), parent), ripple_(new AppInkRipple(this)) {}
    AppInkRipple* ripple() const { return ripple_; }

private:
    AppInkRipple* ripple_;
};

struct ButtonKind {
    const char* name;
    std::function<QAbstractButton*(QWidget* parent)> make;
    QSize size;
    // Where the press lands, inside the painted shape.
    QPoint press;
    // Outside the shape: the overlay never paints there.
    QPoint outside;
};

// The shapes differ in what counts as outside. For the push and tool button it is the corner
// pixel; for the check box and radio button it is the far right at x = 190, still inside the 200
// px wide widget but away from the indicator pressed at x = 8.
std::vector<ButtonKind> buttonKinds() {
    return {
        {"push button",
         [](QWidget* p) { return new QPushButton(QStringLiteral("Save"), p); },
         {160, 48},
         {20, 24},
         {0, 0}},
        {"tool button",
         [](QWidget* p) {
             auto* b = new QToolButton(p);
             b->setText(QStringLiteral("+"));
             return b;
         },
         {48, 48},
         {10, 24},
         {0, 0}},
        {"check box",
         [](QWidget* p) { return new QCheckBox(QStringLiteral("Remind me"), p); },
         {200, 48},
         {8, 24},
         {190, 24}},
        {"radio button",
         [](QWidget* p) { return new QRadioButton(QStringLiteral("Daily"), p); },
         {200, 48},
         {8, 24},
         {190, 24}},
    };
}

// Geometry comes before showing, so the button is first shown at its final size. Returns the base
// type, which is why callers that need a push button cast it back.
QAbstractButton* placed(QAbstractButton* button, QSize size) {
    button->setGeometry(QRect(QPoint(30, 30), size));
    button->show();
    return button;
}

// What the ripple overlay alone paints over the button.
QImage overlayPaint(QAbstractButton* button) {
    // Searches direct children only, so an overlay nested deeper would not be mistaken for the
    // button's own.
    auto* overlay = button->findChild<QWidget*>(QStringLiteral("app-button-ripple"), Qt::FindDirectChildrenOnly);
    // Records a failure without stopping; the null check below then leaves the image transparent
    // instead of crashing the test.
    EXPECT_NE(overlay, nullptr);
    QImage image(button->size(), QImage::Format_ARGB32_Premultiplied);
    // With a transparent start and no render flags, neither window background nor children are
    // drawn, so a non-zero alpha can come from the overlay's painting alone.
    image.fill(Qt::transparent);
    if (overlay)
        overlay->render(&image, {}, {}, QWidget::RenderFlags());
    return image;
}

TEST(AppButtonRipplesTest, StandardButtonsRippleWhilePressedAndFadeAfterRelease) {
    for (AppThemePreset preset : {AppThemePreset::classicLight, AppThemePreset::liquidGlassDark}) {
        for (const ButtonKind& kind : buttonKinds()) {
            SCOPED_TRACE(std::string(kind.name) + " " + storageValue(preset).toStdString());
            ThemedWindow window(preset);
            QAbstractButton* button = placed(kind.make(&window.widget), kind.size);
            // Lets pending events run before the ripple is looked up.
            QTest::qWait(10);
            AppInkRipple* ripple = appButtonRipple(button);
            ASSERT_NE(ripple, nullptr);
            // From here the ripple moves by the advances below and not by real time, which makes
            // the radius and the end of the fade exact.
            ripple->useSteppedClock();
            EXPECT_EQ(qAlpha(overlayPaint(button).pixel(kind.press)), 0) << "nothing painted at rest";

            QTest::mousePress(button, Qt::LeftButton, {}, kind.press);
            // Held follows the mouse button, active the visible circle. They part ways after the
            // release, and under reduced motion.
            EXPECT_TRUE(ripple->held());
            EXPECT_TRUE(ripple->active());
            EXPECT_EQ(ripple->origin(), QPointF(kind.press));
            // The whole growing time in one step, so the circle must have reached its target. The
            // small tolerance below allows for rounding.
            ripple->advance(AppInkRipple::growDuration);
            ASSERT_GE(ripple->radius(), ripple->targetRadius() - 0.01);
            const QImage held = overlayPaint(button);
            EXPECT_GT(qAlpha(held.pixel(kind.press)), 0);
            EXPECT_EQ(qAlpha(held.pixel(kind.outside)), 0) << "clipped to the shape";

            QTest::mouseRelease(button, Qt::LeftButton, {}, kind.press);
            EXPECT_TRUE(ripple->active()) << "it fades instead of vanishing";
            // The full fading time, after which nothing may be left on the overlay.
            ripple->advance(AppInkRipple::fadeDuration);
            ASSERT_FALSE(ripple->active());
            EXPECT_EQ(qAlpha(overlayPaint(button).pixel(kind.press)), 0);
        }
    }
}

TEST(AppButtonRipplesTest, TheOverlayFollowsTheButtonAndLetsClicksThrough) {
    ThemedWindow window(AppThemePreset::classicDark);
    auto* button =
        static_cast<QPushButton*>(placed(new QPushButton(QStringLiteral("Save"), &window.widget), {120, 48}));
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    QTest::qWait(10);
    auto* overlay = button->findChild<QWidget*>(QStringLiteral("app-button-ripple"));
    ASSERT_NE(overlay, nullptr);
    button->resize(240, 56);
    // Checked right after the resize, with no event loop pass between, so the overlay has to
    // follow within the resize event.
    EXPECT_EQ(overlay->geometry(), button->rect());
    // x = 200 lies beyond the former width of 120, in the part the overlay has just grown over.
    // The click must still reach the button.
    QTest::mouseClick(button, Qt::LeftButton, {}, {200, 28});
    EXPECT_EQ(clicks, 1);
    // Polishing again (a new style sheet) attaches nothing more.
    button->setStyleSheet(QStringLiteral("QPushButton { padding: 2px; }"));
    EXPECT_EQ(button->findChildren<QWidget*>(QStringLiteral("app-button-ripple")).size(), 1);
}

TEST(AppButtonRipplesTest, ViewsWithTheirOwnRippleAndDisabledButtonsGetNoSecondOne) {
    ThemedWindow window(AppThemePreset::liquidGlassLight);
    auto* own = new OwnRippleButton(&window.widget);
    placed(own, {160, 48});
    auto* disabled =
        static_cast<QPushButton*>(placed(new QPushButton(QStringLiteral("Off"), &window.widget), {160, 48}));
    disabled->move(30, 120);
    disabled->setEnabled(false);
    QTest::qWait(10);
    // Null is the answer for a button that brings its own ripple, and no overlay child may exist
    // either.
    EXPECT_EQ(appButtonRipple(own), nullptr);
    EXPECT_EQ(own->findChild<QWidget*>(QStringLiteral("app-button-ripple")), nullptr);
    QTest::mousePress(own, Qt::LeftButton, {}, {20, 24});
    // The button's own ripple must still work; otherwise skipping the overlay would leave it with
    // none.
    EXPECT_TRUE(own->ripple()->active());
    QTest::mouseRelease(own, Qt::LeftButton, {}, {20, 24});

    AppInkRipple* ripple = appButtonRipple(disabled);
    // A disabled button does get a ripple attached, but a press must not start it.
    ASSERT_NE(ripple, nullptr);
    QTest::mousePress(disabled, Qt::LeftButton, {}, {20, 24});
    EXPECT_FALSE(ripple->held());
    EXPECT_FALSE(ripple->active());
    QTest::mouseRelease(disabled, Qt::LeftButton, {}, {20, 24});
}

TEST(AppButtonRipplesTest, ReducedMotionLeavesThePressedTintOnly) {
    struct Case {
        const char* name;
        std::function<QAbstractButton*(QWidget*)> make;
        QPoint press;
        // Tells which side shows the press without a circle: the overlay for the check box, the
        // style sheet for the push button. Both at once would tint twice.
        bool overlayTints;  // false: the style sheet's pressed tint is the one
    };
    const std::vector<Case> cases{
        {"push button", [](QWidget* p) { return new QPushButton(QStringLiteral("Save"), p); }, {20, 24}, false},
        {"check box", [](QWidget* p) { return new QCheckBox(QStringLiteral("Remind me"), p); }, {8, 24}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ThemedWindow window(AppThemePreset::classicLight);
        // Published before the button is made, so it finds motion disabled from its first press.
        AppElegantMotionScope::publish(&window.widget, false);
        QAbstractButton* button = placed(c.make(&window.widget), {200, 48});
        QTest::qWait(10);
        AppInkRipple* ripple = appButtonRipple(button);
        ASSERT_NE(ripple, nullptr);
        const QImage before = shotOf(button);
        QTest::mousePress(button, Qt::LeftButton, {}, c.press);
        EXPECT_TRUE(ripple->held());
        EXPECT_FALSE(ripple->active()) << "no circle";
        // Compares two truths: whether the overlay painted anything at the press point, and
        // whether this kind expects it to.
        EXPECT_EQ(qAlpha(overlayPaint(button).pixel(c.press)) > 0, c.overlayTints);
        // Either way the press shows, once.
        EXPECT_FALSE(test::sameRgb(before, shotOf(button), c.press));
        QTest::mouseRelease(button, Qt::LeftButton, {}, c.press);
        // Without motion there is no fade, so the overlay must be empty right after the release.
        EXPECT_EQ(qAlpha(overlayPaint(button).pixel(c.press)), 0);
    }
}

}  // namespace
}  // namespace verdane
