// The reminder controller and coordinator in the app's container against the
// test service, scheduling on the desktop facility over a private bus with a
// stand-in notification service: what is scheduled for the signed-in
// account, the switch, a sign-out, and when the coordinator refreshes.
#include "core/database/account_document_store.h"
#include "core/platform/local_notifications.h"
#include "features/messages/application/communication_providers.h"
#include "features/offline_records/application/offline_providers.h"
#include "features/offline_records/infrastructure/offline_queue_store.h"
#include "features/practice/application/practice_providers.h"
#include "features/reminders/application/reminder_controller.h"
#include "features/reminders/application/reminder_providers.h"
#include "features/reminders/presentation/reminder_coordinator.h"
#include "runner/desktop_notifications.h"
#include "tests/support/notification_bus.h"
#include "tests/support/signed_in_app.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

using namespace std::chrono_literals;

// 13:46:40 on 6 December 2025 in UTC+8. Both the notification facility and the reminder clock are
// given this value.
constexpr qint64 kControllerNow = 1'765'000'000'000;

// SetUp() prepares the bus and a practice state for u1, and open() then starts the app. The two
// are separate so that a test can put other plans on the service before the app reads any.
class ReminderControllerTest : public SignedInAppTest {
protected:
    void SetUp() override {
        SignedInAppTest::SetUp();
        // A failed fatal assertion in SetUp() makes gtest skip the test body, so no test runs
        // without a working bus.
        ASSERT_TRUE(bus_.ok());
        ASSERT_TRUE(bus_.serve());
        Json steps = Json::array();
        // Three steps due one, two and three hours from now. All lie ahead and are pending, so u1
        // has exactly three reminders.
        for (int i = 0; i < 3; ++i) {
            steps.push_back(Json{{"stepId", "s" + std::to_string(i)},
                                 {"scheduledAt", kControllerNow + (i + 1) * 3'600'000},
                                 {"status", "PENDING"},
                                 {"itemName", "Breathing"}});
        }
        service().setState(QStringLiteral("practice"),
                           Json{{"u1", Json{{"plans", Json{{"c1", Json{{"planId", "c1"},
                                                                         {"name", "Evening"},
                                                                         {"status", "ACTIVE"},
                                                                         {"type", "CUSTOM"},
                                                                         {"version", 1},
                                                                         {"steps", steps}}}}}}}});
    }

    // Replaces the app's notification facility and its reminder clock. Both must give the same
    // time: otherwise a step that the controller takes as still ahead could already have passed
    // for the facility.
    void open(const QString& user = QStringLiteral("u1")) {
        notifications_ = std::make_shared<DesktopNotifications>(DesktopNotificationSettings{
            .scheduleFile = dir_.filePath(QStringLiteral("s.json")),
            .bus = bus_.client(),
            .clock = [] { return kControllerNow; },
            .timers = timers_});
        openApp({.signIn = user,
                 .overrides = {localNotificationsProvider.overrideWithValue(notifications_),
                               reminderClockProvider.overrideWithValue(
                                   std::make_shared<ReminderClock>([] { return kControllerNow; }))}});
    }
    std::shared_ptr<ReminderController> controller() { return container().read(reminderControllerProvider); }
    // Reads the facility's own entries and not the controller's result, so the tests see what is
    // really scheduled and not only what was reported.
    std::vector<int> scheduledIds() const {
        std::vector<int> ids;
        for (const DesktopNotifications::Entry& entry : notifications_->entries()) {
            ids.push_back(entry.id);
        }
        return ids;
    }

    PrivateNotificationBus bus_;
    QTemporaryDir dir_;
    std::shared_ptr<ManualTimers> timers_ = std::make_shared<ManualTimers>();
    std::shared_ptr<DesktopNotifications> notifications_;
};

TEST_F(ReminderControllerTest, SchedulesTheSignedInAccountsRemindersAndFollowsTheSwitch) {
    open();
    await(controller()->synchronize());
    const ReminderState state = controller()->state();
    EXPECT_FALSE(state.error.has_value()) << state.error.value_or(QString()).toStdString();
    EXPECT_EQ(state.permission["notifications"], true);
    EXPECT_EQ(state.result["scheduled"], 3);
    // The ids are handed out in sequence from the start of the reserved block, 740000.
    EXPECT_EQ(scheduledIds(), (std::vector<int>{740000, 740001, 740002}));
    EXPECT_EQ(notifications_->entries()[0].title, QStringLiteral("Evening"));
    EXPECT_NE(notifications_->entries()[0].payload.indexOf(QStringLiteral("\"userId\":\"u1\"")), -1);
    // The account that the reminders belong to is kept in the preferences; the sign-out test below
    // checks that it changes there as well.
    EXPECT_EQ(container().read(sharedPreferencesProvider)->getString(ReminderController::ownerKey), QStringLiteral("u1"));

    await(controller()->setEnabled(false));
    EXPECT_FALSE(controller()->state().enabled);
    EXPECT_EQ(controller()->state().result["scheduled"], 0);
    EXPECT_TRUE(scheduledIds().empty());
    // Switching back on schedules the three again by itself, with no call to synchronize() in
    // between.
    await(controller()->setEnabled(true));
    EXPECT_EQ(scheduledIds().size(), 3u);
}

// Steps without their item's name take it from the item's learning document,
// or from a later step of the same item when that lookup fails; an entry
// waiting offline for an occurrence leaves that occurrence without a reminder.
TEST_F(ReminderControllerTest, NamesItemsAndLeavesOutEntriesWaitingOffline) {
    const auto pending = [](const char* id, int hours, const char* version, std::optional<const char*> name) {
        Json step{{"stepId", id},
                  {"scheduledAt", kControllerNow + hours * 3'600'000},
                  {"status", "PENDING"},
                  {"itemVersionId", version}};
        if (name) {
            step["itemName"] = *name;
        }
        return step;
    };
    // Only v1 has an item document. So s0 is named by the lookup, s1 takes "Named later" from s2,
    // which shares its version v2, and s3 finds no name at all. s2 is the step waiting offline: it
    // gets no reminder of its own but still lends its name.
    const Json steps = Json::array({pending("s0", 1, "v1", std::nullopt), pending("s1", 2, "v2", std::nullopt),
                                    pending("s2", 3, "v2", "Named later"), pending("s3", 4, "v3", std::nullopt)});
    service().setState(QStringLiteral("practice"),
                       Json{{"u1", Json{{"plans", Json{{"c1", Json{{"planId", "c1"},
                                                                     {"name", "Evening"},
                                                                     {"status", "ACTIVE"},
                                                                     {"type", "CUSTOM"},
                                                                     {"version", 1},
                                                                     {"steps", steps}}}}},
                                        {"items", Json{{"v1", Json{{"name", "Looked up"}}}}}}}});
    open();
    // The queue store comes from the app's container, so the draft can be saved only after open().
    // It must be there before synchronize(), which reads it to leave out s2.
    await(container().read(offlineQueueStoreProvider)
              ->saveDraft(Json{{"entryId", "e1"}, {"createdAt", kControllerNow}, {"occurrenceId", "s2"}}, Json::object(),
                          QStringLiteral("e1"),
                          OfflineEntityType::practiceEntry));
    await(controller()->synchronize());
    ASSERT_FALSE(controller()->state().error.has_value()) << controller()->state().error->toStdString();
    QStringList bodies;
    for (const DesktopNotifications::Entry& entry : notifications_->entries()) {
        bodies << entry.body;
    }
    // Four steps less s2. The bodies come in order of time, so the indexes below stand for s0, s1
    // and s3.
    ASSERT_EQ(bodies.size(), 3) << bodies.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(bodies[0].contains(QStringLiteral("Looked up"))) << bodies[0].toStdString();
    EXPECT_TRUE(bodies[1].contains(QStringLiteral("Named later"))) << bodies[1].toStdString();
    EXPECT_TRUE(bodies[2].contains(QStringLiteral("Evening"))) << "no name found: the plan's";
    for (const DesktopNotifications::Entry& entry : notifications_->entries()) {
        // The quotes are part of the search, so only a whole JSON text "s2" matches and not a
        // longer id that contains it.
        EXPECT_FALSE(entry.payload.contains(QStringLiteral("\"s2\""))) << "waits offline as done";
    }
}

TEST_F(ReminderControllerTest, ASignOutCancelsThePreviousAccountsReminders) {
    open();
    await(controller()->synchronize());
    ASSERT_EQ(scheduledIds().size(), 3u);
    signOut();
    // Without an account this run has nothing to schedule. It must still remove the entries of u1
    // and take its name out of the stored owner.
    await(controller()->synchronize());
    EXPECT_TRUE(scheduledIds().empty());
    EXPECT_EQ(container().read(sharedPreferencesProvider)->getString(ReminderController::ownerKey), QString());

    // The plans of u1 are still on the service, so a controller that kept using the previous
    // account would schedule three reminders here.
    signIn(QStringLiteral("u2"));
    await(controller()->synchronize());
    EXPECT_TRUE(scheduledIds().empty()) << "u2 has no plans; nothing of u1 came back";
}

TEST_F(ReminderControllerTest, TheCoordinatorRefreshesOnceAfterABurstAndNotInTheBackground) {
    open();
    int refreshes = 0;
    bool wasBusy = false;
    QObject context;
    controller()->listen(&context, [&](const ReminderState& state) {
        // Counts the changes from idle to busy. The state can be reported several times during one
        // refresh, and counting each busy report would make one refresh look like several.
        if (state.busy && !wasBusy) {
            ++refreshes;
        }
        wasBusy = state.busy;
    });
    // The coordinator shares the test's manual timers, so its debounce and its 300 s tick advance
    // only when the test says so. The refresh itself runs on the event loop, hence a spinUntil()
    // after each advance.
    auto coordinator = std::make_unique<ReminderCoordinator>(container(), nullptr, nullptr, timers_);
    timers_->advance(0ms);
    ASSERT_TRUE(spinUntil([&] { return refreshes == 1 && !wasBusy; })) << "the first frame";
    // What the first refresh set off settles first (its own reads give a new plan list once).
    int settled = -1;
    // The start value of -1 forces at least one pass. Each pass moves 3 s, longer than the
    // one-second debounce, and the loop ends when a pass has brought no further refresh. Without
    // this a late refresh from the start would be counted with the burst.
    while (settled != refreshes) {
        settled = refreshes;
        timers_->advance(3s);
        ASSERT_TRUE(spinUntil([&] { return !wasBusy; }));
        runPendingEvents();
    }
    for (int i = 0; i < 3; ++i) {
        container().invalidate(practiceRemotePlansProvider);
        // Waits for the reloaded list before going on, so that the three invalidations give
        // separate changes and do not merge into one.
        ASSERT_TRUE(spinUntil([&] { return container().read(practicePlansProvider)->state().hasValue() &&
                                           !container().read(practicePlansProvider)->state().isLoading(); }));
        // Three steps of 150 ms make 450 ms, still less than the one-second debounce, so no
        // refresh may have started by the check below.
        timers_->advance(150ms);
    }
    runPendingEvents();
    EXPECT_EQ(refreshes, settled) << "nothing before the debounce ends";
    // The new lists arrive as their reads finish; the refresh follows a second after the last.
    for (int i = 0; i < 20 && refreshes == settled; ++i) {
        timers_->advance(1s);
        // The result is ignored: a miss only means that another second is tried, up to 20 in all.
        // The loop stops at the first refresh so that a second one would still show up in the
        // check after it.
        spinUntil([&] { return refreshes > settled; }, 200);
    }
    ASSERT_TRUE(spinUntil([&] { return !wasBusy; }));
    // Time for a second refresh to appear, if the burst had left one pending. Without it the exact
    // count below could pass too early.
    timers_->advance(3s);
    runPendingEvents();
    ASSERT_TRUE(spinUntil([&] { return !wasBusy; }));
    EXPECT_EQ(refreshes, settled + 1) << "one refresh for the burst";
    settled = refreshes;

    coordinator->setLifecycleState(Qt::ApplicationInactive);
    // Long enough for two ticks of 300 s.
    timers_->advance(600s);
    runPendingEvents();
    EXPECT_LE(refreshes, settled + 1) << "the 300 s tick does nothing in the background";
    // The resume check starts from the count actually reached, so it holds whether or not the one
    // refresh allowed above took place.
    const int background = refreshes;
    coordinator->setLifecycleState(Qt::ApplicationActive);
    // No timer is advanced after the change to active, so this refresh cannot come from the
    // debounce or the tick.
    EXPECT_TRUE(spinUntil([&] { return refreshes == background + 1; })) << "resuming refreshes at once";
}

TEST_F(ReminderControllerTest, EachCoordinatorRefreshReadsTheUnreadCountAgain) {
    open();
    const auto unread = [this] { return container().read(notificationUnreadProvider)->state(); };
    // The first read has to finish before an answer is scripted. The count of 7 is given out once
    // only, and a read still under way could use it up before the coordinator exists.
    ASSERT_TRUE(spinUntil([&] { return unread().hasValue() && !unread().isLoading(); }));
    ASSERT_EQ(unread().value(), 1) << "a new account's one unread notice";
    service().script({.path = QStringLiteral("/api/notifications/unread-count"),
                      .times = 1,
                      .envelope = Envelope{.data = Json{{"count", 7}}}});

    auto coordinator = std::make_unique<ReminderCoordinator>(container(), nullptr, nullptr, timers_);
    timers_->advance(0ms);
    EXPECT_TRUE(spinUntil([&] { return unread().hasValue() && unread().value() == 7; })) << "the first frame";
    // The new answer must be in place before the tick. Since 7 was served once, a change to 3
    // proves that the tick read the count again and did not repeat the old value.
    service().script({.path = QStringLiteral("/api/notifications/unread-count"),
                      .envelope = Envelope{.data = Json{{"count", 3}}}});
    timers_->advance(300s);
    EXPECT_TRUE(spinUntil([&] { return unread().hasValue() && unread().value() == 3; })) << "the 300 s tick";
}

}  // namespace
}  // namespace verdane::test
