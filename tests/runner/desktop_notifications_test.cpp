// The desktop notification facility against a stand-in notification service
// on a private session bus: what Notify is asked, a click reaching the tap
// callback, cancelling, the schedule re-armed by a new process, and an entry
// far overdue dropped instead of shown late.
#include "runner/desktop_notifications.h"

#include "tests/support/async.h"
#include "tests/support/manual_timers.h"
#include "tests/support/notification_bus.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

using namespace std::chrono_literals;

// Base of the fake wall clock, in milliseconds. Due times are written as offsets from it, so an
// entry at kStart + 90'000 falls due once the manual timers have moved on 90 seconds.
constexpr qint64 kStart = 1'765'000'000'000;

class DesktopNotificationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so no test runs without its bus.
        ASSERT_TRUE(bus_.ok()) << "dbus-daemon did not start";
        ASSERT_TRUE(bus_.serve());
    }

    // Each call builds a new instance over the same schedule file, bus and timers, which is how a
    // test plays a restart of the app. Clock and timers both follow timers_, so they cannot drift
    // apart. The clock captures the fixture, so an instance must not outlive it.
    std::unique_ptr<DesktopNotifications> facility() {
        return std::make_unique<DesktopNotifications>(DesktopNotificationSettings{
            .scheduleFile = file(),
            .bus = bus_.client(),
            .clock = [this] { return kStart + qint64(timers_->now().count()); },
            .timers = timers_,
        });
    }
    QString file() const { return dir_.filePath(QStringLiteral("scheduled_notifications.json")); }
    void advance(std::chrono::milliseconds step) {
        timers_->advance(step);
        runPendingEvents();
    }

    PrivateNotificationBus bus_;
    QTemporaryDir dir_;
    std::shared_ptr<ManualTimers> timers_ = std::make_shared<ManualTimers>();
};

TEST_F(DesktopNotificationsTest, ShowsAtItsTimeAndHandsTheClickedPayloadBack) {
    auto notifications = facility();
    QStringList tapped;
    await(notifications->initialize([&tapped](QString payload) { tapped << payload; }));
    EXPECT_TRUE(await(notifications->available()));
    await(notifications->schedule(740000, QStringLiteral("Morning"), QStringLiteral("Time to record"),
                                  kStart + 90'000, QStringLiteral("{\"planId\":\"p1\"}")));
    // Stops at 89'000 ms, one second short of the due time; the next step lands exactly on 90'000,
    // so the boundary itself counts as due.
    advance(89s);
    EXPECT_TRUE(bus_.server().shown.empty()) << "not before its time";
    advance(1s);
    ASSERT_TRUE(spinUntil([&] { return bus_.server().shown.size() == 1; }));
    const FakeNotificationServer::Shown shown = bus_.server().shown[0];
    EXPECT_EQ(shown.appName, QStringLiteral("Verdane"));
    EXPECT_EQ(shown.summary, QStringLiteral("Morning"));
    EXPECT_EQ(shown.body, QStringLiteral("Time to record"));
    ASSERT_FALSE(shown.actions.isEmpty());
    EXPECT_EQ(shown.actions[0], QStringLiteral("default"));
    EXPECT_TRUE(notifications->entries().empty());

    // The server can list a notification before the client has handled the reply carrying its id.
    // Pending events run first, so that the click's id can be matched to the payload.
    runPendingEvents();
    bus_.click(shown.id);
    ASSERT_TRUE(spinUntil([&] { return !tapped.isEmpty(); }));
    EXPECT_EQ(tapped, QStringList{QStringLiteral("{\"planId\":\"p1\"}")});
}

TEST_F(DesktopNotificationsTest, CancelledEntriesNeverShowAndTheScheduleOutlivesTheProcess) {
    {
        auto notifications = facility();
        // Each change in a turn of its own: one write each, landing in their order.
        await(notifications->schedule(740000, QStringLiteral("a"), QStringLiteral("b"), kStart + 60'000, {}));
        runPendingEvents();
        await(notifications->schedule(740001, QStringLiteral("c"), QStringLiteral("d"), kStart + 120'000, {}));
        runPendingEvents();
        await(notifications->cancel(740000));
        runPendingEvents();
        // An unknown id must complete without an error and leave the other entry alone.
        await(notifications->cancel(740059));  // never scheduled
    }
    auto restarted = facility();
    ASSERT_EQ(restarted->entries().size(), 1u) << "re-armed from the file";
    // Three minutes pass both due times, 60 s and 120 s, so the cancelled entry would show up here
    // too if it had survived in the file.
    advance(3min);
    ASSERT_TRUE(spinUntil([&] { return bus_.server().shown.size() == 1; }));
    EXPECT_EQ(bus_.server().shown[0].summary, QStringLiteral("c"));
}

TEST_F(DesktopNotificationsTest, AnEntryFarOverdueIsDroppedAndADamagedFileReadsAsEmpty) {
    {
        auto notifications = facility();
        await(notifications->schedule(740000, QStringLiteral("late"), {}, kStart + 1'000, {}));
        // Due at 1'200'000 ms. After the 961 s jump below, the first entry is 960 s late while
        // this one is still 239 s ahead.
        await(notifications->schedule(740001, QStringLiteral("soon"), {}, kStart + 20 * 60'000, {}));
    }
    // The app comes back 16 minutes after the first one was due, while the machine slept.
    timers_->advance(16min + 1s);
    auto restarted = facility();
    // A zero step lets work that is already due run, before five more minutes carry the clock past
    // the second entry.
    advance(0ms);
    advance(5min);
    ASSERT_TRUE(spinUntil([&] { return bus_.server().shown.size() == 1; }));
    EXPECT_EQ(bus_.server().shown[0].summary, QStringLiteral("soon"));
    restarted.reset();  // its last writes land before the file is damaged

    QFile damaged(file());
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("[{\"id\":");
    damaged.close();
    EXPECT_TRUE(facility()->entries().empty());
}

TEST(DesktopNotificationsWithoutBusTest, ReportsItselfUnavailable) {
    QTemporaryDir dir;
    // Qt gives a disconnected connection for a name that was never registered, so no bus daemon or
    // fixture is needed.
    DesktopNotifications notifications(DesktopNotificationSettings{
        .scheduleFile = dir.filePath(QStringLiteral("s.json")), .bus = QDBusConnection(QStringLiteral("no-bus"))});
    EXPECT_FALSE(await(notifications.available()));
}

}  // namespace
}  // namespace verdane::test
