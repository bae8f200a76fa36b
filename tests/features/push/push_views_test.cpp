// The push settings page and the push coordinator in the app's container:
// pictures of the page (unavailable, two devices with the review), the
// disabled controls while a synchronisation runs, and opened pushes reaching
// their target once or the inbox.
#include "core/theme/app_theme.h"
#include "core/theme/app_theme_surface.h"
#include "core/widgets/controls/app_switch.h"
#include "core/widgets/refresh/refresh_snack_bar.h"
#include "features/push/presentation/push_coordinator.h"
#include "features/push/presentation/push_settings_page.h"
#include "features/push/presentation/push_target_pages.h"
#include "tests/features/push/push_fixture.h"
#include "tests/support/gallery.h"
#include "tests/support/widget_fixture.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

using namespace std::chrono_literals;

// Records what the coordinator asks for without opening pages: the overridden target pages append
// to opened, in call order, so a test can check which page was asked for, how often and in what
// sequence.
class PushViewsTest : public PushAppTest {
protected:
    // Overrides the provider before the app starts. A target is written as type, space and id,
    // such as "MESSAGE_THREAD t1", and the inbox as "inbox". The callbacks capture the fixture, so
    // they must not be called after it is gone.
    void openWithPages(const QString& user = QStringLiteral("u1")) {
        openPushApp(user, true,
                    {pushTargetPagesProvider.overrideWithValue(std::make_shared<PushTargetPages>(PushTargetPages{
                        .target = [this](QWidget*, ProviderContainer&, QString type,
                                         QString id) { opened << type + QLatin1Char(' ') + id; },
                        .inbox = [this](QWidget*, ProviderContainer&) { opened << QStringLiteral("inbox"); },
                        .unreadChanged = [this](ProviderContainer&) { ++unreadChanges; },
                    }))});
    }

    // A notification of the service, and an event whose payload names it.
    void notification(const char* id, const char* targetType, const char* targetId) {
        // Scripts the target the service itself holds for the notification. An event made by
        // event() names target t1 whatever is scripted here, so a test creates a mismatch by
        // passing another type or id.
        service().script({.path = QStringLiteral("/api/notifications/%1").arg(QLatin1String(id)),
                          .envelope = Envelope{.data = Json{{"id", id}, {"targetType", targetType}, {"targetId", targetId}}}});
        // Accepts the request that marks the notification read, so a test can count the
        // acknowledgements of one id by this path.
        service().script({.method = "POST", .path = QStringLiteral("/api/notifications/%1/read").arg(QLatin1String(id)),
                          .envelope = Envelope{}});
    }
    static Json event(const char* kind, const char* notificationId, const char* deliveryId, qint64 expiresAt,
                      const char* targetType = "MESSAGE_THREAD") {
        // The payload is JSON dumped to a string inside the outer object, not a nested object, so
        // the receiver has to parse it a second time.
        return Json{{"event", kind},
                    {"payload", json::dump(Json{{"schemaVersion", 1},
                                                {"expiresAt", expiresAt},
                                                {"targetType", targetType},
                                                {"notificationId", notificationId},
                                                {"deliveryId", deliveryId},
                                                {"targetId", "t1"}})
                                    .toStdString()}};
    }
    void push(const Json& value) {
        // Calls into the app over the push channel, as the platform side would. The tests wait for
        // the coordinator's idle() afterwards, before they look at opened or at the service's
        // requests.
        await(messenger_->invokeApp(kPushChannel, QStringLiteral("pushEvent"), channelValueFromJson(value)));
    }

    std::unique_ptr<PushCoordinator> coordinator() {
        // The coordinator gets the fixture's manual timers and a clock that stands still at kNow,
        // so expiry and timer behaviour do not depend on how long the test takes.
        auto made = std::make_unique<PushCoordinator>(container(), nullptr, nullptr, timers_, [] { return kNow; });
        // Advancing by nothing gives work that is due at once its turn, without moving on to any
        // later timer.
        timers_->advance(0ms);
        return made;
    }

    // The coordinator's present. An event expiring at kNow + 60'000 is still valid, while one
    // expiring at exactly kNow already counts as expired.
    static constexpr qint64 kNow = 1'765'000'000'000;
    std::shared_ptr<ManualTimers> timers_ = std::make_shared<ManualTimers>();
    QStringList opened;
    int unreadChanges = 0;
};

TEST_F(PushViewsTest, AnOpenedDeliveryOpensItsTargetOnceAndAMismatchTheInbox) {
    openWithPages();
    await(manager()->synchronize(true, true));
    auto coordinating = coordinator();
    notification("n1", "MESSAGE_THREAD", "t1");
    push(event("OPENED", "n1", "d1", kNow + 60'000));
    await(coordinating->idle());
    // The same user and delivery again. Its key, u1:d1, was remembered at the first opening, so
    // neither the page nor the read request may be repeated; the checks below still expect one of
    // each.
    push(event("OPENED", "n1", "d1", kNow + 60'000));
    await(coordinating->idle());
    EXPECT_EQ(opened, QStringList{QStringLiteral("MESSAGE_THREAD t1")}) << "a delivery opens its target once";
    EXPECT_EQ(service().requests(QStringLiteral("POST"), QStringLiteral("/api/notifications/n1/read")).size(), 1);
    EXPECT_EQ(coordinating->openedKeys(), QStringList{QStringLiteral("u1:d1")});

    // The service says AI_INVOCATION t9 while the event says MESSAGE_THREAD t1. The two disagree,
    // so the inbox opens in place of a target and the notification is not marked read.
    notification("n2", "AI_INVOCATION", "t9");
    push(event("OPENED", "n2", "d2", kNow + 60'000));
    await(coordinating->idle());
    EXPECT_EQ(opened.last(), QStringLiteral("inbox")) << "another target on the service";
    EXPECT_TRUE(service().requests(QStringLiteral("POST"), QStringLiteral("/api/notifications/n2/read")).isEmpty());

    // Taken before the expired push, so that the check after it compares a difference and does not
    // depend on how many requests the earlier steps sent.
    const qsizetype acks = service().requests(QStringLiteral("POST"), {}).size();
    // Expiry equal to the current time is the edge case: no time is left, so the inbox opens. No
    // answer is scripted for n3, and no POST may follow.
    push(event("OPENED", "n3", "d3", kNow));
    await(coordinating->idle());
    EXPECT_EQ(opened.last(), QStringLiteral("inbox")) << "an expired push";
    EXPECT_EQ(service().requests(QStringLiteral("POST"), {}).size(), acks) << "nothing acknowledged";
    // Arrival alone must not navigate, whether the payload is not even JSON, as here, or well
    // formed but expired, as in the next event.
    push(Json{{"event", "RECEIVED"}, {"payload", "broken"}});
    push(event("RECEIVED", "n3", "d3", kNow));
    await(coordinating->idle());
    // The three entries are the thread t1, the inbox for n2 and the inbox for n3; the two RECEIVED
    // events added none.
    EXPECT_EQ(opened.size(), 3);
}

TEST_F(PushViewsTest, TheThirtySecondTimerRefreshesOnlyWithLogoutWork) {
    openWithPages();
    auto coordinating = coordinator();
    runPendingEvents();
    // The first frame's synchronisation is still on the wire; one queued behind it ends after it.
    ASSERT_TRUE(spinUntil([&] {
        return !service().requests(QStringLiteral("GET"), QStringLiteral("/api/push/routes")).isEmpty();
    }));
    await(manager()->synchronize());
    // The baseline is read after the queued synchronisation has finished, otherwise a late route
    // read from the start would look like one caused by the timer.
    const qsizetype reads = service().requests(QStringLiteral("GET"), QStringLiteral("/api/push/routes")).size();
    // Ninety seconds leaves room for three turns of a thirty-second timer. Nobody has logged out
    // here, so none of them may read the routes.
    timers_->advance(90s);
    runPendingEvents();
    EXPECT_EQ(service().requests(QStringLiteral("GET"), QStringLiteral("/api/push/routes")).size(), reads);
    // Going inactive first makes the next call a real return to the foreground and not a repeat of
    // the active state.
    coordinating->setLifecycleState(Qt::ApplicationInactive);
    coordinating->setLifecycleState(Qt::ApplicationActive);
    EXPECT_TRUE(spinUntil([&] {
        return service().requests(QStringLiteral("GET"), QStringLiteral("/api/push/routes")).size() > reads;
    })) << "returning to the foreground refreshes";
}

class PushSettingsPageTest : public PushAppTest {
protected:
    void TearDown() override {
        // The page in the window was built on the app's container, so the window goes before the
        // base class takes its fixture down.
        window_.reset();
        PushAppTest::TearDown();
    }
    // Shows the view in a window of the preset until the next render, and saves its picture.
    QImage render(QWidget* view, AppThemePreset preset, const QString& name) {
        // Assigning the new window destroys the previous one together with the widgets it owns, so
        // a page from an earlier call must not be used after this.
        window_ = std::make_unique<QWidget>();
        QWidget& window = *window_;
        window.setLocale(QLocale(QLocale::English));
        AppTheme::apply(&window, AppThemeFactory::build(preset));
        publishApp(&window);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new AppThemeBackdrop(view));
        window.resize(720, 860);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        // The page's own synchronisation runs first.
        runPendingEvents();
        // Not being busy is also true before the page's synchronisation has begun, which is why
        // the pending events run first. The second pass below lets the page draw the finished
        // state before the picture is taken.
        EXPECT_TRUE(spinUntil([this] { return !manager()->state().busy; }, 20000));
        runPendingEvents();
        EXPECT_TRUE(viewsSettled());
        const QImage shot = window.grab().toImage();
        // The file is named from the caller's suffix, for example push-settings-devices-dark.png,
        // so a name used twice overwrites its picture.
        EXPECT_TRUE(shot.save(galleryFolder() + QStringLiteral("/push-settings-") + name + QStringLiteral(".png")));
        return shot;
    }
    void clearServiceDevices() {
        // Edits a copy and puts the whole state back, which keeps the other auth entries. Without
        // this, devices registered during one preset's round would be listed in the next.
        Json auth = service().state(QStringLiteral("auth"));
        auth.erase("pushDevices");
        auth.erase("pushAnswers");
        service().setState(QStringLiteral("auth"), auth);
    }
    std::unique_ptr<QWidget> window_;
    static QStringList labels(QWidget* page) {
        QStringList texts;
        for (const QLabel* label : page->findChildren<QLabel*>()) {
            // Asks whether the label would show if the page did, so texts in hidden parts are left
            // out even when the window itself is not on screen.
            if (label->isVisibleTo(page)) {
                texts << label->text();
            }
        }
        return texts;
    }
};

TEST_F(PushSettingsPageTest, WhileSynchronisingOnlyTheSystemSettingsButtonReacts) {
    openPushApp();
    await(manager()->synchronize(true, true));
    // Scripted after the first synchronisation, so the single delayed answer goes to the one the
    // page starts. The 400 ms keep the manager busy long enough to look at the controls.
    service().script({.path = "/api/push/routes", .times = 1, .delayMs = 400});
    auto* page = new PushSettingsPage(container());
    QWidget holder;
    publishApp(&holder);
    auto* layout = new QVBoxLayout(&holder);
    layout->addWidget(page);
    holder.show();
    ASSERT_TRUE(spinUntil([&] { return manager()->state().busy; }));
    runPendingEvents();
    // Rebuilds at once, so the controls are checked while the delayed answer is still outstanding
    // and not after a later scheduled render.
    page->rebuildNow();
    EXPECT_FALSE(page->findChild<AppSwitch*>()->isEnabled());
    EXPECT_FALSE(page->findChild<QPushButton*>(QStringLiteral("push-reload-button"))->isEnabled());
    EXPECT_TRUE(page->findChild<QPushButton*>(QStringLiteral("push-system-settings-button"))->isEnabled());
    // Lets the delayed synchronisation end before the holder and its page are destroyed.
    ASSERT_TRUE(spinUntil([&] { return !manager()->state().busy; }));
}

TEST_F(PushSettingsPageTest, WithoutAPushChannelOpeningTheSystemSettingsSaysWhy) {
    openPushApp(QStringLiteral("u1"), false);
    QWidget holder;
    holder.setLocale(QLocale(QLocale::English));
    publishApp(&holder);
    auto* page = new PushSettingsPage(container());
    (new QVBoxLayout(&holder))->addWidget(page);
    holder.show();
    ASSERT_TRUE(spinUntil([&] { return !manager()->state().busy; }));
    runPendingEvents();
    const auto shownBars = [&holder] {
        QStringList texts;
        for (const RefreshSnackBar* bar : holder.findChildren<RefreshSnackBar*>()) {
            if (bar->isVisible()) {
                texts << bar->text();
            }
        }
        return texts;
    };
    // No bar may be up before the click, so the one found afterwards was caused by the button and
    // not by the page's own synchronisation.
    ASSERT_TRUE(shownBars().isEmpty());
    page->findChild<QPushButton*>(QStringLiteral("push-system-settings-button"))->click();
    EXPECT_TRUE(spinUntil([&] {
        // Compares the whole list, so a second bar would fail the test as well as a wrong text.
        return shownBars() == QStringList{QStringLiteral("Remote notifications are not enabled for this installation.")};
    })) << shownBars().join(QLatin1Char('|')).toStdString();
}

// Adds no behaviour, but gives the pictures a suite name that a test filter can select separately.
class PushSettingsGalleryTest : public PushSettingsPageTest {};

TEST_F(PushSettingsGalleryTest, RendersUnavailableAndTwoDevicesWithTheReview) {
    ASSERT_FALSE(galleryFolder().isEmpty());
    const std::pair<AppThemePreset, const char*> presets[] = {{AppThemePreset::classicLight, "light"},
                                                              {AppThemePreset::classicDark, "dark"},
                                                              {AppThemePreset::liquidGlassLight, "glass"}};
    for (const auto& [preset, suffix] : presets) {
        SCOPED_TRACE(suffix);
        // Each preset starts from nothing: the old page goes before its installation and app are
        // replaced, then the service forgets the devices.
        window_.reset();
        newInstallation();
        clearServiceDevices();
        openPushApp(QStringLiteral("u1"), false);
        await(manager()->synchronize(true, true));
        auto* unavailable = new PushSettingsPage(container());
        render(unavailable, preset, QStringLiteral("unavailable-") + QLatin1String(suffix));
        EXPECT_TRUE(spinUntil([unavailable] {
            return labels(unavailable).contains(QStringLiteral("Remote notifications are not enabled for this installation."));
        }, 20000));

        window_.reset();
        newInstallation();
        clearServiceDevices();
        Json auth = service().state(QStringLiteral("auth"));
        // A second device of the same user, from another session and disabled, so that the page
        // has a row besides this installation's own.
        auth["pushDevices"]["other"] = Json{{"deviceId", "other"}, {"version", 3}, {"authSessionId", "s-old"},
                                            {"routeId", "wns-main"}, {"platform", "WINDOWS"}, {"enabled", false},
                                            {"userId", "u1"}, {"installationSecret", "x"}};
        service().setState(QStringLiteral("auth"), auth);
        openPushApp();
        await(manager()->synchronize(true, true));
        // The id exists once the synchronisation has registered this installation, and the path
        // scripted below needs it.
        const QString deviceId = json::toQt(record("identity").value()["deviceId"]);
        // Refuses the coming unregistration with a version conflict. That refusal leaves the case
        // open for the user, which the page shows as its review button.
        service().script({.method = "POST",
                          .path = QStringLiteral("/api/push/devices/%1/unregister").arg(deviceId),
                          .status = 409,
                          .envelope = Envelope{.code = 409, .message = "设备状态已变化，请重新读取",
                                               .errorCode = "PUSH_DEVICE_VERSION_STALE"}});
        await(manager()->synchronize(false));
        auto* devices = new PushSettingsPage(container());
        render(devices, preset, QStringLiteral("devices-") + QLatin1String(suffix));
        // The page may show its devices after the picture was taken.
        EXPECT_TRUE(spinUntil([devices] {
            return devices->findChild<QPushButton*>(QStringLiteral("push-review-button")) != nullptr &&
                   devices->findChild<QWidget*>(QStringLiteral("push-device-1")) != nullptr;
        }, 20000));
        // The disabled "other" device gives this status. This installation's device gives the one
        // below, because its unregistration was refused.
        EXPECT_TRUE(labels(devices).contains(QStringLiteral("Device unregistered or disabled")));
        EXPECT_TRUE(labels(devices).contains(QStringLiteral("Device registered")));
    }
}

}  // namespace
}  // namespace verdane::test
