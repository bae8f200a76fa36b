// Renders the settings pages to <build>/gallery/settings-*.png for a reviewer,
// in the classic light and dark and the frosted-glass light and dark presets:
// the hub, personalization (narrow and with the feature menu), the appearance
// dialog, text and notification settings, account security with the counting
// cancellation dialog, the plugins page in both forms, and About.
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/theme/app_theme_controller.h"
#include "features/auth/presentation/account_security_page.h"
#include "features/settings/presentation/pages/integrated_intelligence_page.h"
#include "tests/features/settings/settings_fixture.h"
#include "tests/support/gallery.h"
#include "tests/support/manual_timers.h"

#include <QCheckBox>
#include <QPainter>

namespace verdane::test {
namespace {

using namespace std::chrono_literals;

// Drives the settings pages through four theme presets and saves a picture of each state of
// interest; apart from a few presence checks, the image files are the result. For each preset the
// test builds the fixture anew, shows a route, clicks its way to the wanted state and calls shoot,
// which joins the window and the visible dialog routes into one image. A shot records whatever the
// earlier steps left open, so the order of clicks, closes and shots matters.
class SettingsGalleryTest : public SettingsFixture {
protected:
    void shoot(const QString& name) {
        // The condition is never true, so the wait runs to its limit instead of ending early,
        // which gives the window time to change before it is grabbed.
        spinUntil([] { return false; }, 300);
        QImage composed = window->grab().toImage();
        // The dialog routes are windows of their own: paint them over the page.
        QPainter painter(&composed);
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* route = qobject_cast<AppDialogRoute*>(top); route && route->isVisible()) {
                // Drawn at the window's top left corner whatever the route's own position, so the
                // picture is right only while a route covers the window from that corner.
                painter.drawImage(QPoint(0, 0), route->grab().toImage());
            }
        }
        // The painter has to let go of the image before it is saved.
        painter.end();
        EXPECT_TRUE(composed.save(galleryFolder() + QStringLiteral("/settings-") + name + QStringLiteral(".png")))
            << name.toStdString();
    }
    void closeDialogs() {
        // topLevelWidgets returns a list of its own, so rejecting a route does not change the list
        // being walked.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* route = qobject_cast<AppDialogRoute*>(top); route && route->isVisible()) {
                route->reject();
            }
        }
        spinUntil([] { return false; }, 300);
    }
};

TEST_F(SettingsGalleryTest, RendersTheSettingsPages) {
    // With an empty folder name the paths would begin at "/settings-", in the root of the file
    // system.
    ASSERT_FALSE(galleryFolder().isEmpty());
    const std::pair<AppThemePreset, const char*> presets[] = {{AppThemePreset::classicLight, "light"},
                                                              {AppThemePreset::classicDark, "dark"},
                                                              {AppThemePreset::liquidGlassLight, "glass"},
                                                              {AppThemePreset::liquidGlassDark, "glass-dark"}};
    for (const auto& [preset, suffix] : presets) {
        SCOPED_TRACE(suffix);
        const QString tail = QLatin1Char('-') + QLatin1String(suffix);
        auto timers = std::make_shared<ManualTimers>();
        // Called by hand for each preset, the first included, and once more by GoogleTest at the
        // end, so the fixture's TearDown has to bear repeated calls. The new storage must be in
        // place before open.
        TearDown();
        storage = std::make_shared<FaultyStorage>();
        open({initialAppThemePresetProvider.overrideWithValue(std::make_shared<AppThemePreset>(preset))});
        await(storage->real().set(QStringLiteral("user_guest_practice_home_mode"), QStringLiteral("STANDARD")));

        show(QStringLiteral("/settings"), {480, 900}, preset);
        shoot(QStringLiteral("hub") + tail);
        click(QStringLiteral("text-settings-entry"));
        // Following the system is on at first and hides the size slider; switching it off brings
        // the slider into the picture.
        click(QStringLiteral("text-follow-system"));
        shoot(QStringLiteral("text") + tail);
        // The text page lies over the hub and has to go before the hub's notification row is
        // clicked.
        AppPageRoute::of(pushedPage())->close();
        settle();
        click(QStringLiteral("notification-management-entry"));
        shoot(QStringLiteral("notifications") + tail);

        show(QStringLiteral("/settings/personalization"), {480, 900}, preset);
        shoot(QStringLiteral("personalization") + tail);
        click(QStringLiteral("settings-appearance-entry"));
        shoot(QStringLiteral("appearance-dialog") + tail);
        closeDialogs();
        show(QStringLiteral("/settings/personalization"), {1200, 800}, preset);
        shoot(QStringLiteral("personalization-expanded") + tail);

        show(QStringLiteral("/plugins"), {480, 700}, preset);
        ASSERT_TRUE(spinUntil([&] { return find(QStringLiteral("practice-plugin-switch")) != nullptr; }));
        shoot(QStringLiteral("plugins") + tail);
        pushSettingsPageForTest(new IntegratedIntelligencePage(*container));
        shoot(QStringLiteral("ai-integrations") + tail);

        show(QStringLiteral("/about"), {480, 800}, preset);
        shoot(QStringLiteral("about") + tail);

        show(QStringLiteral("/settings"), {480, 800}, preset);
        pushSettingsPageForTest(new AccountSecurityPage(*container, timers));
        shoot(QStringLiteral("account-security") + tail);
        click(QStringLiteral("account-security-cancel-account"));
        auto* acknowledge = find<QCheckBox>(QStringLiteral("cancel-account-acknowledge"));
        ASSERT_TRUE(acknowledge);
        // QCheckBox takes clicks only on its indicator and label, so the centre of a wide box can
        // miss; 10 pixels from the left edge aims at the indicator.
        QTest::mouseClick(acknowledge, Qt::LeftButton, {}, QPoint(10, acknowledge->height() / 2));
        // The page was given these timers, so three seconds pass for it here without any waiting.
        timers->advance(3s);
        shoot(QStringLiteral("account-cancel-dialog") + tail);
        closeDialogs();
    }
}

}  // namespace
}  // namespace verdane::test
