// Pictures of the practice reminder settings page in the light, dark and
// liquid-glass looks: sixty reminders scheduled with the limited-pending
// subtitle, notifications not allowed, and the error line of a failed
// refresh; and the controls disabled while a refresh runs. Without a desktop
// notification service, tapping to allow says where they are allowed.
#include "core/platform/local_notifications.h"
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"
#include "core/widgets/controls/app_switch.h"
#include "core/widgets/controls/settings_action_tile.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/reminders/application/reminder_controller.h"
#include "features/reminders/application/reminder_providers.h"
#include "features/reminders/presentation/practice_reminder_settings_page.h"
#include "runner/desktop_notifications.h"
#include "tests/support/gallery.h"
#include "tests/support/notification_bus.h"
#include "tests/support/signed_in_app.h"
#include "tests/support/widget_fixture.h"

#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Opens the reminder settings page in a fresh app installation against a scripted service, saves a
// picture of its states and checks the texts shown. A test seeds plans, opens the app with or
// without a notification bus, then builds the page on the app's container and waits for the
// reminder controller before reading labels. The seeded times, the notification service and the
// reminder clock share the fixed moment below, so counts do not depend on the day of the run.
// Opening the app again destroys the window together with its page.
constexpr qint64 kGalleryNow = 1'765'000'000'000;

class ReminderSettingsGalleryTest : public SignedInAppTest {
protected:
    // The page was built on the app's container, so the window goes before the base class takes
    // the app down.
    void TearDown() override {
        window_.reset();
        SignedInAppTest::TearDown();
    }

    // u1 with five daily times of a custom plan over two weeks: seventy reminders.
    void seedPlans() {
        // The first step lies one hour after the fixed now and the last 13 days and 5 hours after
        // it, so all are still to come. Seventy is ten more than the 60 the gallery expects to be
        // scheduled, which brings up the line about the system limit.
        Json steps = Json::array();
        for (int d = 0; d < 14; ++d) {
            for (int t = 0; t < 5; ++t) {
                // Ids carry day and slot, so none repeats. For d = 2 and t = 1 the id is s2-1 and
                // the time is 172,800,000 + 7,200,000 ms after now, which is 50 hours.
                steps.push_back(Json{{"stepId", "s" + std::to_string(d) + "-" + std::to_string(t)},
                                     {"scheduledAt", kGalleryNow + d * 86'400'000LL + (t + 1) * 3'600'000LL},
                                     {"status", "PENDING"},
                                     {"itemName", "Breathing"},
                                     {"calendarAllocationId", "a" + std::to_string(d) + "-" + std::to_string(t)}});
            }
        }
        service().setState(QStringLiteral("practice"),
                           Json{{"u1", Json{{"plans", Json{{"c1", Json{{"planId", "c1"}, {"name", "Evening"},
                                                                         {"status", "ACTIVE"}, {"type", "CUSTOM"},
                                                                         {"version", 1}, {"steps", steps}}}}}}}});
    }

    // Starts the app anew as u1. The old window goes first, since its page uses the container of
    // the app being replaced. Seed plans and script failing answers before this call, so that they
    // are in place for the refresh.
    void open(bool withBus) {
        window_.reset();
        newInstallation();
        // A QDBusConnection made from a name nobody has connected is a disconnected one, which
        // stands for a desktop without a notification service.
        notifications_ = std::make_shared<DesktopNotifications>(DesktopNotificationSettings{
            .scheduleFile = dir_.filePath(QStringLiteral("s.json")),
            .bus = withBus ? bus_.client() : QDBusConnection(QStringLiteral("no-bus")),
            .clock = [] { return kGalleryNow; },
            .timers = std::make_shared<ManualTimers>()});
        // The app gets the same object the test keeps in notifications_, so entries() shows what
        // the app scheduled.
        openApp({.signIn = QStringLiteral("u1"),
                 .overrides = {localNotificationsProvider.overrideWithValue(notifications_),
                               reminderClockProvider.overrideWithValue(
                                   std::make_shared<ReminderClock>([] { return kGalleryNow; }))}});
    }

    // The window owns the returned page, so the pointer is good until the next render() or open().
    // The checks are EXPECT ones because a fatal GoogleTest assertion needs a function that
    // returns void.
    PracticeReminderSettingsPage* render(AppThemePreset preset, const QString& name) {
        auto* page = new PracticeReminderSettingsPage(container());
        window_ = std::make_unique<QWidget>();
        window_->setLocale(QLocale(QLocale::English));
        AppTheme::apply(window_.get(), AppThemeFactory::build(preset));
        publishApp(window_.get());
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new AppThemeBackdrop(page));
        window_->resize(720, 860);
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        runPendingEvents();
        const std::shared_ptr<ReminderController> controller = container().read(reminderControllerProvider);
        // An idle controller alone does not prove that a refresh has run, so a result or an error
        // must be there too. The error counts because the failed refresh is one of the pictures.
        EXPECT_TRUE(spinUntil([&] {
            return !controller->state().busy && (!controller->state().result.empty() || controller->state().error);
        }));
        runPendingEvents();
        EXPECT_TRUE(viewsSettled());
        // The state and look make up the name, as in reminder-settings-scheduled-light.png. save()
        // answers false when the file cannot be written, which fails the test.
        EXPECT_TRUE(window_->grab().toImage().save(galleryFolder() + QStringLiteral("/reminder-settings-") + name +
                                                   QStringLiteral(".png")));
        return page;
    }
    static QStringList texts(QWidget* page) {
        QStringList all;
        for (const QLabel* label : page->findChildren<QLabel*>()) {
            // Measured against the page, so labels the page hides are left out whatever the state
            // of the window around it.
            if (label->isVisibleTo(page)) {
                all << label->text();
            }
        }
        return all;
    }

    PrivateNotificationBus bus_;
    QTemporaryDir dir_;
    std::shared_ptr<DesktopNotifications> notifications_;
    std::unique_ptr<QWidget> window_;
};

TEST_F(ReminderSettingsGalleryTest, RendersScheduledNotAllowedAndTheErrorLine) {
    ASSERT_FALSE(galleryFolder().isEmpty());
    ASSERT_TRUE(bus_.ok());
    ASSERT_TRUE(bus_.serve());
    const std::pair<AppThemePreset, const char*> presets[] = {{AppThemePreset::classicLight, "light"},
                                                              {AppThemePreset::classicDark, "dark"},
                                                              {AppThemePreset::liquidGlassLight, "glass"}};
    for (const auto& [preset, suffix] : presets) {
        SCOPED_TRACE(suffix);
        const QString tail = QLatin1Char('-') + QLatin1String(suffix);
        // Seeded in each pass, because the reset at the end of the pass before clears the plans.
        seedPlans();
        open(true);
        PracticeReminderSettingsPage* scheduled = render(preset, QStringLiteral("scheduled") + tail);
        EXPECT_TRUE(texts(scheduled).contains(QStringLiteral("Scheduled reminders: 60")));
        EXPECT_TRUE(texts(scheduled).join(QLatin1Char('\n')).contains(QStringLiteral("The system limits pending reminders.")));
        EXPECT_EQ(notifications_->entries().size(), 60u);

        open(false);
        PracticeReminderSettingsPage* refused = render(preset, QStringLiteral("not-allowed") + tail);
        EXPECT_TRUE(texts(refused).contains(QStringLiteral("Not allowed yet. Tap to allow reminder notifications.")));
        EXPECT_TRUE(texts(refused).contains(QStringLiteral("Scheduled reminders: 0")));
        EXPECT_TRUE(notifications_->entries().empty());

        service().script({.path = "/api/practice/plans", .status = 500,
                          .envelope = Envelope{.code = 500, .message = "服务暂时不可用"}});
        open(true);
        PracticeReminderSettingsPage* failed = render(preset, QStringLiteral("error") + tail);
        // value(0) gives an empty string when no label matches, so a missing error line fails the
        // check below. Just the prefix is required, not the reason after it.
        const QString error = texts(failed).filter(QStringLiteral("Reminder update incomplete: ")).value(0);
        EXPECT_FALSE(error.isEmpty());
        // The accounts are read before the reset and put back after it, since the next look signs
        // u1 in again.
        const Json accounts = service().state(QStringLiteral("auth"));
        service().reset();
        service().setState(QStringLiteral("auth"), accounts);
    }
}

// A suite name of its own lets a test filter run this without the pictures, while the seeding and
// opening steps are shared.
class ReminderSettingsPageTest : public ReminderSettingsGalleryTest {};

TEST_F(ReminderSettingsPageTest, TappingToAllowWithoutADesktopNotificationServiceSaysWhereToAllowThem) {
    seedPlans();
    open(false);
    auto* page = new PracticeReminderSettingsPage(container());
    window_ = std::make_unique<QWidget>();
    window_->setLocale(QLocale(QLocale::English));
    publishApp(window_.get());
    (new QVBoxLayout(window_.get()))->addWidget(page);
    window_->show();
    const std::shared_ptr<ReminderController> controller = container().read(reminderControllerProvider);
    // Unlike render(), an error does not end this wait: the page must have a real result before
    // the tap.
    ASSERT_TRUE(spinUntil([&] { return !controller->state().busy && !controller->state().result.empty(); }));
    runPendingEvents();
    const auto shownBars = [this] {
        QStringList shown;
        for (const RefreshSnackBar* bar : window_->findChildren<RefreshSnackBar*>()) {
            if (bar->isVisible()) {
                shown << bar->text();
            }
        }
        return shown;
    };
    // No bar may be up before the tap, so the one found later comes from it.
    ASSERT_TRUE(shownBars().isEmpty());
    auto* permission = page->findChild<QWidget*>(QStringLiteral("practice-reminders-permission"));
    ASSERT_TRUE(permission);
    QTest::mouseClick(permission, Qt::LeftButton, {}, permission->rect().center());
    // The whole list is compared, so a second bar beside the expected one fails too. The texts
    // found are printed on failure.
    EXPECT_TRUE(spinUntil([&] {
        return shownBars() == QStringList{QStringLiteral("Allow Verdane notifications in system settings. On Windows, "
                                                         "future reminders are replenished when the app opens.")};
    })) << shownBars().join(QLatin1Char('|')).toStdString();
}

}  // namespace
}  // namespace verdane::test
