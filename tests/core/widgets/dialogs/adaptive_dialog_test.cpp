#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"
#include "core/theme/app_media_data.h"
#include "core/theme/app_motion.h"
#include "tests/support/widget_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace verdane {
namespace {

using Window = test::ThemedWindow;

std::optional<QVariant> runDialog(QCoro::Task<std::optional<QVariant>> task,
                                  const std::function<void(AppDialogRoute*)>& act) {
    return test::runDialog<QVariant>(std::move(task), act);
}

QWidget* okCancelPage() {
    auto* ok = new QPushButton(QStringLiteral("OK"));
    ok->setObjectName(QStringLiteral("ok"));
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancel"));
    auto* dialog = new AppAdaptiveAlertDialog({.title = QStringLiteral("Title"),
                                               .content = new QLabel(QStringLiteral("Body")),
                                               .actions = {cancel, ok}});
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
    const auto kept = runDialog(showAppAnchoredDialog(&window.widget, okCancelPage, {.barrierDismissible = false}),
                                [](AppDialogRoute* route) {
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
    EXPECT_FALSE(AppDialogInteractionTracker::takeRecentOrigin().has_value());
}

TEST(AppDialogInteractionTrackerTest, RecentOriginHoldsForTenSecondsAndIsTakenOnce) {
    const QDateTime now = QDateTime::currentDateTime();
    struct Case {
        qint64 ageMs;
        bool kept;
    };
    for (const Case& c : {Case{0, true}, Case{9'900, true}, Case{10'500, false}, Case{60'000, false}}) {
        AppDialogInteractionTracker::record(QPoint(5, 7), now.addMSecs(-c.ageMs));
        EXPECT_EQ(AppDialogInteractionTracker::takeRecentOrigin().has_value(), c.kept) << c.ageMs;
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
    EXPECT_EQ(*origin, button->mapToGlobal(QPoint(10, 10)));
}

TEST(AppDialogScaleOriginTest, AnchorCentreMapsToMinusOneToOneClampedToWindow) {
    const QRect window(0, 0, 800, 600);
    struct Case {
        std::optional<QRect> anchor;
        QPointF origin;
    };
    for (const Case& c : {Case{std::nullopt, {0, 0}}, Case{QRect(399, 299, 2, 2), {0, 0}},
                          Case{QRect(0, 0, 0, 0), {-1, -1}}, Case{QRect(900, 700, 20, 20), {1, 1}},
                          Case{QRect(190, 440, 20, 20), {-0.5, 0.5}}}) {
        const QPointF origin = appDialogScaleOrigin(c.anchor, window);
        EXPECT_NEAR(origin.x(), c.origin.x(), 1e-9);
        EXPECT_NEAR(origin.y(), c.origin.y(), 1e-9);
    }
}

TEST(AppAdaptiveAlertDialogTest, PanelHeightNeverNegative) {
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
        EXPECT_EQ(banner->window(), withBanner.window());
        EXPECT_EQ(withBanner.findChildren<AppGlassSurface*>().isEmpty(), preset == AppThemePreset::classicLight);
    }
}

TEST(AppAdaptiveSheetTest, DragHandleClosesTheGlassSheet) {
    Window window(AppThemePreset::liquidGlassLight);
    const auto value = runDialog(showAppAdaptiveModalBottomSheet(&window.widget, [] { return new QLabel(QStringLiteral("sheet")); }),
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
    EXPECT_FALSE(innerLook.frost);
    EXPECT_FALSE(innerLook.shadow);
    EXPECT_TRUE(innerLook.outline);
    EXPECT_EQ(innerLook.fill, withAlpha(s.surfaceContainerHigh, 0.8));

    AppMediaData contrast;
    contrast.highContrast = true;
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
            EXPECT_TRUE(QTest::qWaitFor([&] { return surface->scale() < 0.99; }, 1000));
        } else {
            EXPECT_DOUBLE_EQ(surface->scale(), 1.0);
        }
        QTest::mouseRelease(surface, Qt::LeftButton, {}, QPoint(50, 30));
        EXPECT_FALSE(surface->pressed());
        EXPECT_TRUE(QTest::qWaitFor([&] { return surface->scale() == 1.0; }, 1000));
    }
}

TEST(AppGlassSurfaceTest, BlurSpreadsASharpEdge) {
    QImage image(40, 40, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::black);
    for (int y = 0; y < 40; ++y)
        for (int x = 20; x < 40; ++x) image.setPixelColor(x, y, Qt::white);
    const QImage blurred = appBlurImage(image, 12.0);
    const int edge = qRed(blurred.pixel(19, 20));
    EXPECT_GT(edge, 40);
    EXPECT_LT(edge, 215);
    EXPECT_EQ(appBlurImage(image, 0.0), image);
}

}  // namespace
}  // namespace verdane
