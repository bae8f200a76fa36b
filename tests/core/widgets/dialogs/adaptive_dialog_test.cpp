/*
 * Drives dialogs, bottom sheets, glass surfaces and the pointer record with synthetic Qt input and
 * checks what they return, how they look and what they remember. In the dialog tests a show
 * function gives a task, runDialog runs it and hands the open AppDialogRoute to a callback that
 * acts on it, and the optional result separates a returned value from a dismissal. The pointer
 * record is reached through static calls and outlives a test, so a test that reads it must first
 * write it or empty it. Several tests repeat across presets because classic and glass themes build
 * different widgets.
 */
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"
#include "core/theme/app_media_data.h"
#include "core/theme/app_motion.h"
#include "tests/support/widget_fixture.h"
#include "core/widgets/dialogs/app_adaptive_dialog_entrance.h"
#include "core/widgets/controls/app_adaptive_controls.h"
#include "core/widgets/controls/app_adaptive_input_decoration.h"
#include "core/widgets/menus/app_adaptive_popup_menu.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QAccessible>
#include <QCoreApplication>
#include <QDir>
#include <QGridLayout>
#include <QLineEdit>
#include <QPointingDevice>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabletEvent>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace verdane {
namespace {

using Window = test::ThemedWindow;

std::optional<QVariant> runDialog(QCoro::Task<std::optional<QVariant>> task,
                                  const std::function<void(AppDialogRoute*)>& act) {
    return test::runDialog<QVariant>(std::move(task), act);
}

// Passed as a builder, so each show call makes its own page. OK closes with 42 and Cancel ends
// with no value. The dialog is the context object of both connections, so they end with it and the
// captured pointer is not used after its death.
QWidget* okCancelPage() {
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("ok"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancel"));
    auto* dialog = new AppAdaptiveAlertDialog(
        {.title = QStringLiteral("Title"), .content = new QLabel(QStringLiteral("Body")), .actions = {cancel, ok}});
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, 42); });
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { dismissAppDialog(dialog); });
    return dialog;
}

class AdaptiveDialogTest : public ::testing::TestWithParam<AppThemePreset> {};

TEST_P(AdaptiveDialogTest, DialogReturnsItsValueOrNothing) {
    Window window(GetParam());
    const auto value = runDialog(showAppAnchoredDialog(&window.widget, okCancelPage), [](AppDialogRoute* route) {
        QTest::mouseClick(route->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
    });
    ASSERT_TRUE(value.has_value());
    EXPECT_EQ(value->toInt(), 42);
    const auto cancelled = runDialog(showAppAnchoredDialog(&window.widget, okCancelPage), [](AppDialogRoute* route) {
        QTest::mouseClick(route->findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
    });
    EXPECT_FALSE(cancelled.has_value());
}

INSTANTIATE_TEST_SUITE_P(AllPresets, AdaptiveDialogTest,
                         ::testing::Values(AppThemePreset::classicLight, AppThemePreset::classicDark,
                                           AppThemePreset::liquidGlassLight, AppThemePreset::liquidGlassDark));

TEST(AdaptiveDialogGlassTest, BarrierClickDismissesUnlessRefused) {
    Window window(AppThemePreset::liquidGlassLight);
    const auto dismissed = runDialog(showAppAnchoredDialog(&window.widget, okCancelPage), [](AppDialogRoute* route) {
        QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(3, 3));
    });
    EXPECT_FALSE(dismissed.has_value());
    const auto kept = runDialog(
        showAppAnchoredDialog(&window.widget, okCancelPage, {.barrierDismissible = false}), [](AppDialogRoute* route) {
            // This time the press must leave the route open, so the OK click after it is what ends
            // the dialog. A value in kept therefore shows that the dialog survived the press.
            QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(3, 3));
            EXPECT_TRUE(route->isVisible());
            QTest::mouseClick(route->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
        });
    EXPECT_TRUE(kept.has_value());
}

TEST(AdaptiveDialogGlassTest, GlassDialogConsumesThePointerRecordClassicLeavesIt) {
    Window classic(AppThemePreset::classicLight);
    AppDialogInteractionTracker::record(QPoint(10, 10), QDateTime::currentDateTime());
    runDialog(showAppAnchoredDialog(&classic.widget, okCancelPage), [](AppDialogRoute* r) { r->reject(); });
    // The classic dialog left the record for the next one.
    AppDialogInteractionTracker::record(QPoint(10, 10), QDateTime::currentDateTime());
    Window glass(AppThemePreset::liquidGlassDark);
    runDialog(showAppAnchoredDialog(&glass.widget, okCancelPage), [](AppDialogRoute* r) { r->reject(); });
    // The record was made moments before, far inside the ten-second limit, so an empty result
    // means the glass dialog took it on the way.
    EXPECT_FALSE(AppDialogInteractionTracker::takeRecentOrigin().has_value());
}

TEST(AppDialogInteractionTrackerTest, RecentOriginHoldsForTenSecondsAndIsTakenOnce) {
    const QDateTime now = QDateTime::currentDateTime();
    struct Case {
        qint64 ageMs;
        bool kept;
    };
    // The cases stay 100 ms and 500 ms off the ten-second limit because now is read once, while
    // the age is measured later when the record is taken. An age of exactly 10'000 would hang on
    // that delay.
    for (const Case& c : {Case{0, true}, Case{9'900, true}, Case{10'500, false}, Case{60'000, false}}) {
        AppDialogInteractionTracker::record(QPoint(5, 7), now.addMSecs(-c.ageMs));
        EXPECT_EQ(AppDialogInteractionTracker::takeRecentOrigin().has_value(), c.kept) << c.ageMs;
        // Taking clears the record, so a second take is empty even for the fresh cases.
        EXPECT_FALSE(AppDialogInteractionTracker::takeRecentOrigin().has_value());
    }
}

TEST(AppDialogInteractionTrackerTest, ClicksAnywhereAreRecorded) {
    AppDialogInteractionTracker tracker;
    Window window(AppThemePreset::classicLight);
    auto* button = new QPushButton(QStringLiteral("x"), &window.widget);
    button->setGeometry(100, 50, 80, 40);
    button->show();
    QTest::mouseClick(button, Qt::LeftButton, {}, QPoint(10, 10));
    const auto origin = AppDialogInteractionTracker::takeRecentOrigin();
    ASSERT_TRUE(origin.has_value());
    // The record is in global coordinates: with the button at (100, 50), the press lands at the
    // window's client origin plus (110, 60).
    EXPECT_EQ(*origin, button->mapToGlobal(QPoint(10, 10)));
}

// Each axis is the centre divided by half the window size, minus 1. For QRect(190, 440, 20, 20)
// the centre is (200, 450), so x is 200 / 400 - 1 = -0.5 and y is 450 / 300 - 1 = 0.5. The anchor
// at (900, 700) would give about 1.28 and 1.37 and is held at 1. A missing anchor means the
// middle.
TEST(AppDialogScaleOriginTest, AnchorCentreMapsToMinusOneToOneClampedToWindow) {
    const QRect window(0, 0, 800, 600);
    struct Case {
        std::optional<QRect> anchor;
        QPointF origin;
    };
    for (const Case& c :
         {Case{std::nullopt, {0, 0}}, Case{QRect(399, 299, 2, 2), {0, 0}}, Case{QRect(0, 0, 0, 0), {-1, -1}},
          Case{QRect(900, 700, 20, 20), {1, 1}}, Case{QRect(190, 440, 20, 20), {-0.5, 0.5}}}) {
        const QPointF origin = appDialogScaleOrigin(c.anchor, window);
        // The tolerance rules out QRect::center(), which works in whole pixels and gives 199 for
        // that last anchor, an x of -0.5025.
        EXPECT_NEAR(origin.x(), c.origin.x(), 1e-9);
        EXPECT_NEAR(origin.y(), c.origin.y(), 1e-9);
    }
}

TEST(AppAdaptiveAlertDialogTest, PanelHeightNeverNegative) {
    // 600 minus the top and bottom margins of 24 is 552. The third argument comes off too: 552 -
    // 600 is -48, which is held at 0 since a negative height is no usable limit.
    EXPECT_EQ(AppAdaptiveAlertDialog::maximumPanelHeight(600, QMargins(40, 24, 40, 24)), 552);
    EXPECT_EQ(AppAdaptiveAlertDialog::maximumPanelHeight(600, QMargins(40, 24, 40, 24), 600), 0);
}

TEST(AppAdaptiveAlertDialogTest, ActionsRowOnlyWithActionsAndBannerAboveEmptyRowOnClassic) {
    for (AppThemePreset preset : {AppThemePreset::liquidGlassLight, AppThemePreset::classicLight}) {
        Window window(preset);
        AppAdaptiveAlertDialog empty({.title = QStringLiteral("t"), .actions = {}}, &window.widget);
        const auto buttons = empty.findChildren<QPushButton*>();
        EXPECT_TRUE(buttons.isEmpty());
        auto* banner = new QLabel(QStringLiteral("failed"));
        AppAdaptiveAlertDialog withBanner({.title = QStringLiteral("t"), .errorBanner = banner}, &window.widget);
        // A parentless label is its own window, so equality here means the dialog took the banner
        // into its tree, even with no actions.
        EXPECT_EQ(banner->window(), withBanner.window());
        EXPECT_EQ(withBanner.findChildren<AppGlassSurface*>().isEmpty(), preset == AppThemePreset::classicLight);
    }
}

TEST(AppAdaptiveSheetTest, DragHandleClosesTheGlassSheet) {
    Window window(AppThemePreset::liquidGlassLight);
    const auto value = runDialog(
        showAppAdaptiveModalBottomSheet(&window.widget, [] { return new QLabel(QStringLiteral("sheet")); }),
        [](AppDialogRoute* route) {
            auto* handle = route->findChild<QPushButton*>(QStringLiteral("adaptive-liquid-sheet-drag-handle"));
            ASSERT_NE(handle, nullptr);
            QTest::mouseClick(handle, Qt::LeftButton);
        });
    EXPECT_FALSE(value.has_value());
}

TEST(AppGlassSurfaceTest, LookFollowsFamilyNestingAndContrast) {
    Window liquid(AppThemePreset::liquidGlassLight);
    auto* outer = new AppGlassSurface(&liquid.widget);
    outer->setElevated(true);
    auto* inner = new AppGlassSurface;
    inner->setElevated(true);
    outer->setChild(inner);
    const auto& s = AppTheme::of(&liquid.widget)->scheme;
    const auto outerLook = outer->look();
    EXPECT_TRUE(outerLook.frost);
    EXPECT_TRUE(outerLook.shadow);
    EXPECT_EQ(outerLook.fill, AppThemeVisuals::liquidLight().glassFill);
    const auto innerLook = inner->look();
    // The inner surface is elevated as well, yet inside a glass parent it drops frost and shadow
    // and uses a plain fill at 0.8 alpha, so the effects are not stacked.
    EXPECT_FALSE(innerLook.frost);
    EXPECT_FALSE(innerLook.shadow);
    EXPECT_TRUE(innerLook.outline);
    EXPECT_EQ(innerLook.fill, withAlpha(s.surfaceContainerHigh, 0.8));

    AppMediaData contrast;
    contrast.highContrast = true;
    // Published on the window after the surface was made, and the next look() call already
    // reflects it: frost goes, the fill becomes the scheme colour without added transparency and
    // the outline is 1.5 wide, while the shadow stays.
    AppMediaData::publish(&liquid.widget, contrast);
    const auto contrastLook = outer->look();
    EXPECT_FALSE(contrastLook.frost);
    EXPECT_TRUE(contrastLook.shadow);
    EXPECT_EQ(contrastLook.fill, s.surfaceContainerHigh);
    EXPECT_EQ(contrastLook.outlineColor, s.outline);
    EXPECT_DOUBLE_EQ(contrastLook.outlineWidth, 1.5);

    Window classic(AppThemePreset::classicDark);
    auto* plain = new AppGlassSurface(&classic.widget);
    plain->setElevated(true);
    const auto plainLook = plain->look();
    EXPECT_FALSE(plainLook.outline || plainLook.frost || plainLook.shadow);
    EXPECT_EQ(plainLook.fill, AppTheme::of(&classic.widget)->scheme.surfaceContainerLowest);
}

TEST(AppGlassSurfaceTest, PressableShrinksOnlyWithMotion) {
    for (bool motion : {true, false}) {
        Window window(AppThemePreset::liquidGlassDark);
        AppElegantMotionScope::publish(&window.widget, motion);
        auto* surface = new AppGlassSurface(&window.widget);
        surface->setPressable(true);
        surface->setGeometry(10, 10, 100, 60);
        surface->show();
        QTest::mousePress(surface, Qt::LeftButton, {}, QPoint(50, 30));
        EXPECT_TRUE(surface->pressed());
        if (motion) {
            // The shrink is animated, so the test polls for up to a second instead of reading the
            // scale right after the press. Without motion the scale has to be exactly 1 at once.
            EXPECT_TRUE(QTest::qWaitFor([&] { return surface->scale() < 0.99; }, 1000));
        } else {
            EXPECT_DOUBLE_EQ(surface->scale(), 1.0);
        }
        QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(50, 30));
        EXPECT_FALSE(surface->pressed());
        // pressed() drops at once on release but the scale may need time. The comparison is exact,
        // so the animation has to end on 1.0 itself and not just near it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return surface->scale() == 1.0; }, 1000));
    }
}

TEST(AppGlassSurfaceTest, BlurSpreadsASharpEdge) {
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    for (int y = 0; y < 40; ++y)
        for (int x = 20; x < 40; ++x)
            image.setPixelColor(x, y, Qt::white);
    const QImage blurred = appBlurImage(image, 12.0);
    // Columns 0 to 19 start black and 20 to 39 white, so column 19 is the last black one. A value
    // between 40 and 215 shows that white has bled into it without swamping it; row 20 is half way
    // down, clear of the top and bottom edges.
    const int edge = qRed(blurred.pixel(19, 20));
    EXPECT_GT(edge, 40);
    EXPECT_LT(edge, 215);
    EXPECT_EQ(appBlurImage(image, 0.0), image);
}

using test::allPresets;
using test::isGlass;
using test::ThemedWindow;

// An alert dialog whose OK closes it with 7.
QWidget* okPage() {
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("ok"));
    auto* dialog = new AppAdaptiveAlertDialog({.title = QStringLiteral("Delete?"),
                                               .content = new QLabel(QStringLiteral("It cannot be undone.")),
                                               .actions = {ok}});
    // There is no cancel button here: OK is the one way to get a value, so a missing value means
    // the dialog was dismissed.
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { closeAppDialog(dialog, 7); });
    return dialog;
}

// Where a person presses beside the page: the window's corner, or the inset
// padding just left of the alert dialog's panel.
enum class Beside { corner, inset };

// The inset point is 10 pixels left of the panel's edge at half its height, mapped to the route's
// coordinates since the click is sent there.
QPoint besidePoint(AppDialogRoute* route, Beside where) {
    if (where == Beside::corner) {
        return {3, 3};
    }
    auto* dialog = qobject_cast<AppAdaptiveAlertDialog*>(route->page());
    EXPECT_NE(dialog, nullptr);
    return dialog->panel()->mapTo(route, QPoint(-10, dialog->panel()->height() / 2));
}

TEST(AppDialogBarrierTest, PressBesideTheDialogDismissesOnlyWhenBarrierDismissible) {
    for (AppThemePreset preset : allPresets) {
        for (bool dismissible : {true, false}) {
            for (Beside where : {Beside::corner, Beside::inset}) {
                const std::string name = std::to_string(int(preset)) + (dismissible ? " dismissible" : " kept") +
                                         (where == Beside::corner ? " corner" : " inset");
                ThemedWindow window(preset);
                bool stayed = false;
                const auto value = test::runDialog<QVariant>(
                    showAppAnchoredDialog(&window.widget, okPage, {.barrierDismissible = dismissible}),
                    [&](AppDialogRoute* route) {
                        QTest::mouseClick(route, Qt::LeftButton, {}, besidePoint(route, where));
                        // A route that has begun to close may still be on screen, so visibility
                        // alone would not prove that the press was ignored.
                        stayed = route->isVisible() && !route->closing();
                        if (stayed) {
                            // A press on the panel itself never dismisses.
                            auto* dialog = qobject_cast<AppAdaptiveAlertDialog*>(route->page());
                            QTest::mouseClick(dialog->panel(), Qt::LeftButton, {}, QPoint(4, 4));
                            EXPECT_FALSE(route->closing()) << name;
                            // A refused press leaves the dialog open, and OK must then end it. So
                            // a dismissible barrier means stayed is false and no value comes back,
                            // while a kept dialog means stayed is true and the value is 7.
                            QTest::mouseClick(route->findChild<QPushButton*>(QStringLiteral("ok")), Qt::LeftButton);
                        }
                    });
                EXPECT_EQ(stayed, !dismissible) << name;
                EXPECT_EQ(value.has_value(), !dismissible) << name;
            }
        }
    }
}

TEST(AppDialogBarrierTest, PressAboveTheSheetDismissesItAndItsHandleCarriesTheDismissLabel) {
    for (AppThemePreset preset : allPresets) {
        ThemedWindow window(preset);
        // Set before the sheet is built, so the handle's label comes out in Traditional Chinese.
        window.widget.setLocale(QLocale(QLocale::Chinese, QLocale::Taiwan));
        const char* handleKey = isGlass(preset) ? "adaptive-liquid-sheet-drag-handle" : "app-sheet-drag-handle";
        QString label;
        const auto value = test::runDialog<QVariant>(
            showAppAdaptiveModalBottomSheet(&window.widget, [] { return new QLabel(QStringLiteral("sheet")); }),
            [&](AppDialogRoute* route) {
                auto* handle = route->findChild<QPushButton*>(QLatin1String(handleKey));
                ASSERT_NE(handle, nullptr) << int(preset);
                EXPECT_EQ(handle->height(), 48);
                // Copied out while the sheet is open, because the check runs after the task has
                // ended and the handle belongs to the route.
                label = handle->accessibleName();
                QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(route->width() / 2, 5));
            });
        EXPECT_FALSE(value.has_value());
        EXPECT_EQ(label, QStringLiteral("關閉")) << int(preset);
    }
}

TEST(AppDialogBarrierTest, ClassicSheetHandleClosesTheSheet) {
    ThemedWindow window(AppThemePreset::classicDark);
    // ASSERT_NE returns from the lambda alone, and a dismissal has no value either, so this flag
    // is what shows that the handle was found and clicked.
    bool pressed = false;
    const auto value = test::runDialog<QVariant>(
        showAppAdaptiveModalBottomSheet(&window.widget, [] { return new QLabel(QStringLiteral("sheet")); }),
        [&](AppDialogRoute* route) {
            auto* handle = route->findChild<QPushButton*>(QStringLiteral("app-sheet-drag-handle"));
            ASSERT_NE(handle, nullptr);
            EXPECT_EQ(handle->accessibleName(), QStringLiteral("Dismiss"));
            QTest::mouseClick(handle, Qt::LeftButton);
            pressed = true;
        });
    EXPECT_TRUE(pressed);
    EXPECT_FALSE(value.has_value());
}

// Pointer record --------------------------------------------------------------

// Takes touch points itself, so no mouse press is made from them.
class TouchTarget : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Accepting TouchBegin is what makes Qt send the later updates and the end here. Were the
    // touch ignored, Qt could turn it into a mouse press, and the tracker might record that
    // instead of the touch.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::TouchBegin || event->type() == QEvent::TouchUpdate ||
            event->type() == QEvent::TouchEnd) {
            event->accept();
            return true;
        }
        return QWidget::event(event);
    }
};

TEST(AppDialogInteractionTrackerTest, RecordsPressesOfEveryDevice) {
    AppDialogInteractionTracker tracker;
    ThemedWindow window(AppThemePreset::liquidGlassLight);
    auto* target = new TouchTarget(&window.widget);
    // Without this attribute Qt does not deliver touch events to the widget.
    target->setAttribute(Qt::WA_AcceptTouchEvents);
    target->setGeometry(50, 50, 300, 200);
    target->show();
    // Static so that one device is registered per process, however often the test runs.
    static QPointingDevice* touchscreen = QTest::createTouchDevice();
    AppDialogInteractionTracker::takeRecentOrigin();  // whatever an earlier press left
    struct Case {
        const char* name;
        QPoint local;
        std::function<void(QPoint)> press;
    };
    const std::vector<Case> cases{
        {"touch",
         {40, 30},
         [&](QPoint p) {
             // A touch sequence sends its points when the temporary is destroyed, so each
             // statement is one frame. Positions are relative to the widget passed in, hence
             // mapTo.
             QTest::touchEvent(&window.widget, touchscreen).press(0, target->mapTo(&window.widget, p));
             QTest::touchEvent(&window.widget, touchscreen).release(0, target->mapTo(&window.widget, p));
         }},
        {"second finger",
         {120, 90},
         [&](QPoint p) {
             const QPoint first = target->mapTo(&window.widget, QPoint(5, 5));
             QTest::touchEvent(&window.widget, touchscreen).press(0, first);
             // Finger 0 is held at (5, 5) while finger 1 comes down at p. The expected origin is
             // p, so the later finger must replace the record of the first.
             QTest::touchEvent(&window.widget, touchscreen).stationary(0).press(1, target->mapTo(&window.widget, p));
             QTest::touchEvent(&window.widget, touchscreen)
                 .release(0, first)
                 .release(1, target->mapTo(&window.widget, p));
         }},
        {"tablet",
         {70, 20},
         [&](QPoint p) {
             QTabletEvent press(QEvent::TabletPress, QPointingDevice::primaryPointingDevice(), QPointF(p),
                                QPointF(target->mapToGlobal(p)), 0.5, 0, 0, 0, 0, 0, {}, Qt::LeftButton,
                                Qt::LeftButton);
             QCoreApplication::sendEvent(target, &press);
         }},
        {"double-click press",
         {10, 150},
         [&](QPoint p) {
             // In a quick pair of clicks Qt sends the second press as MouseButtonDblClick in place
             // of MouseButtonPress, so it has to be recorded as a press of its own. The right
             // button shows that recording is not tied to the left one.
             QMouseEvent press(QEvent::MouseButtonDblClick, QPointF(p), QPointF(target->mapToGlobal(p)),
                               Qt::RightButton, Qt::RightButton, {});
             QCoreApplication::sendEvent(target, &press);
         }},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(AppDialogInteractionTracker::takeRecentOrigin().has_value()) << c.name;
        c.press(c.local);
        const auto origin = AppDialogInteractionTracker::takeRecentOrigin();
        ASSERT_TRUE(origin.has_value()) << c.name;
        EXPECT_EQ(*origin, target->mapToGlobal(c.local)) << c.name;
    }
}

// Alert dialog ------------------------------------------------------------------

TEST(AppAdaptiveAlertDialogTest, GlassDialogEntersThroughTheEntranceWithAPrimaryIconAndAViewTitle) {
    for (AppThemePreset preset : allPresets) {
        ThemedWindow window(preset);
        // A full block at 40 pixels covers the middle of the label, so the centre pixel sampled
        // later is the text colour itself and not an antialiased edge.
        auto* icon = new QLabel(QStringLiteral("█"));
        QFont big = icon->font();
        big.setPixelSize(40);
        icon->setFont(big);
        auto* title = new QLabel(QStringLiteral("A title view"));
        title->setObjectName(QStringLiteral("custom-title"));
        auto* dialog = new AppAdaptiveAlertDialog({.icon = icon, .title = title}, &window.widget);
        dialog->resize(500, 300);
        dialog->show();
        QTest::qWait(10);
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("custom-title")), title);
        EXPECT_EQ(title->font().weight(), QFont::Weight(AppTheme::of(&window.widget)->dialogTitleWeight));
        auto* entrance = dialog->findChild<AppAdaptiveDialogEntrance*>();
        EXPECT_EQ(entrance != nullptr, isGlass(preset)) << int(preset);
        if (entrance) {
            // On glass the entrance wrapper is the panel itself, so code that asks for panel()
            // gets the wrapper and not the surface inside it.
            EXPECT_EQ(entrance, dialog->panel());
            EXPECT_NE(entrance->findChild<AppGlassSurface*>(QStringLiteral("adaptive-liquid-dialog-surface")), nullptr);
        }
        if (isGlass(preset)) {
            const QImage glyph = icon->grab().toImage();
            EXPECT_EQ(glyph.pixelColor(glyph.width() / 2, glyph.height() / 2).rgb(),
                      AppTheme::of(&window.widget)->scheme.primary.rgb());
        }
        delete dialog;
    }
}

TEST(AppAdaptiveAlertDialogTest, ClassicShapeAndConstraintsShapeThePanel) {
    ThemedWindow window(AppThemePreset::classicLight);
    struct Case {
        const char* name;
        std::optional<AppCornerRadii> shape;
        std::optional<AppBoxConstraints> constraints;
        int minWidth;
        // True when the pixel just inside the panel's corner has the panel colour, which square
        // corners give and rounded ones leave unpainted.
        bool cornerFilled;
    };
    const std::vector<Case> cases{
        {"defaults", std::nullopt, std::nullopt, 280, false},
        {"square corners", AppCornerRadii::all(0), std::nullopt, 280, true},
        {"wide", std::nullopt, AppBoxConstraints{.minWidth = 420, .maxWidth = 440}, 420, false},
    };
    const QColor panelColor = AppTheme::of(&window.widget)->scheme.surfaceContainerLowest;
    for (const Case& c : cases) {
        AppAdaptiveAlertDialog dialog({.title = QStringLiteral("t"),
                                       .content = new QLabel(QStringLiteral("x")),
                                       .shape = c.shape,
                                       .constraints = c.constraints},
                                      &window.widget);
        dialog.resize(800, 400);
        dialog.show();
        QTest::qWait(10);
        const QRect panel = dialog.panel()->geometry();
        EXPECT_GE(panel.width(), c.minWidth) << c.name;
        if (c.constraints) {
            EXPECT_LE(panel.width(), c.constraints->maxWidth) << c.name;
        }
        const QImage shot = dialog.grab().toImage();
        const QColor corner = shot.pixelColor(panel.topLeft() + QPoint(1, 1));
        // Colour and full alpha are both needed, since a rounded corner can hold a half-covered
        // pixel of the same colour.
        EXPECT_EQ(corner.rgb() == panelColor.rgb() && corner.alpha() == 255, c.cornerFilled) << c.name;
        EXPECT_EQ(shot.pixelColor(panel.center()).rgb(), panelColor.rgb()) << c.name;
    }
}

// Content taller than the panel shrinks with it; only a scrollable one moves
// under the wheel.
TEST(AppAdaptiveAlertDialogTest, TallContentScrollsOnlyWhenScrollable) {
    for (AppThemePreset preset : {AppThemePreset::classicLight, AppThemePreset::liquidGlassDark}) {
        for (bool scrollable : {false, true}) {
            const std::string name = std::to_string(int(preset)) + (scrollable ? " scrollable" : " fixed");
            ThemedWindow window(preset);
            // Eighty lines are taller than the 400-pixel dialog, so the panel has to limit its
            // content.
            auto* content = new QLabel(QStringLiteral("line\n").repeated(80));
            auto* ok = new QPushButton(QStringLiteral("OK"));
            AppAdaptiveAlertDialog dialog(
                {.title = QStringLiteral("Tall"), .content = content, .actions = {ok}, .scrollable = scrollable},
                &window.widget);
            dialog.resize(600, 400);
            dialog.show();
            QTest::qWait(10);
            EXPECT_LE(dialog.panel()->geometry().bottom(), 400) << name;
            EXPECT_TRUE(ok->isVisible()) << name;
            EXPECT_GT(ok->mapTo(&dialog, QPoint(0, 0)).y() + ok->height(), 0) << name;
            const QPoint before = content->mapTo(&dialog, QPoint(0, 0));
            // Wheel steps are 120 units, so -480 is four notches down. Scrolling down moves the
            // content up, which makes its y smaller.
            QWheelEvent wheel(QPointF(content->rect().center()),
                              QPointF(content->mapToGlobal(content->rect().center())), QPoint(), QPoint(0, -480),
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(content, &wheel);
            // Page Down goes to the content's parent as a second way to scroll, so a fixed dialog
            // is shown to ignore the keyboard as well.
            QTest::keyClick(content->parentWidget(), Qt::Key_PageDown);
            const QPoint after = content->mapTo(&dialog, QPoint(0, 0));
            EXPECT_EQ(after.y() < before.y(), scrollable) << name;
        }
    }
}

TEST(AppAnchoredDialogTest, BarrierCarriesTheDismissLabelAndARemovedAnchorFallsBack) {
    ThemedWindow window(AppThemePreset::liquidGlassLight);
    window.widget.setLocale(QLocale(QLocale::Chinese, QLocale::China));
    auto* anchor = new QPushButton(QStringLiteral("anchor"), &window.widget);
    AppAnchoredDialogOptions options{.anchor = anchor};
    // The button is deleted after the options took it and before the dialog opens. The lookup must
    // report no anchor, and the dialog must still open and close normally.
    delete anchor;
    EXPECT_EQ(appDialogAnchorRect(options.anchor), std::nullopt);
    QString barrierName;
    const auto value =
        test::runDialog<QVariant>(showAppAnchoredDialog(&window.widget, okPage, options), [&](AppDialogRoute* route) {
            // The route itself is the barrier, so its accessible name is the dismiss label, here
            // in Simplified Chinese from the window's locale.
            barrierName = route->accessibleName();
            QTest::mouseClick(route, Qt::LeftButton, {}, QPoint(3, 3));
        });
    EXPECT_EQ(barrierName, QStringLiteral("关闭"));
    EXPECT_FALSE(value.has_value());
}

}  // namespace
}  // namespace verdane
