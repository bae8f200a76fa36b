// When the offline sync coordinator starts the account's sync runs, and what
// reloads when records leave the queue. Runs are counted by the engine's own
// end-of-run signal; time moves on a test clock.
#include "core/network/api/network_availability.h"
#include "core/network/api/network_availability_probe.h"
#include "features/offline_records/application/offline_providers.h"
#include "features/offline_records/application/offline_queue_left_hooks.h"
#include "features/offline_records/application/offline_sync_engine.h"
#include "features/offline_records/presentation/offline_sync_coordinator.h"
#include "tests/support/manual_timers.h"
#include "tests/support/offline_queue_records.h"
#include "tests/support/signed_in_app.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace verdane::test {
namespace {

// Counts how often the two kinds of hook ran. It is held by shared_ptr and copied into the hook
// lambdas, so they never point into the fixture.
struct QueueLeftLog {
    int anyRecord = 0;
    int practiceEntry = 0;
};

class OfflineSyncCoordinatorTest : public SignedInAppTest {
protected:
    void SetUp() override {
        SignedInAppTest::SetUp();
        // The hooks must be filled before openApp, which takes them as an override.
        auto hooks = std::make_shared<OfflineQueueLeftHooks>();
        hooks->anyRecord.push_back([log = left](ProviderContainer&) { ++log->anyRecord; });
        hooks->practiceEntry.push_back([log = left](ProviderContainer&) { ++log->practiceEntry; });
        // The probe gets the same manual timers as the coordinator, so one advance moves both and
        // their delays can be compared on one clock.
        openApp({.overrides = {offlineQueueLeftHooksProvider.overrideWithValue(hooks),
                               networkProbeTimersProvider.overrideWithValue(timers)}});
        signIn("u1");
        // Connected after signIn, so that the engine read here belongs to u1. A run counts when it
        // ends, even if the service refused it.
        QObject::connect(container().read(offlineSyncEngineProvider).get(), &OfflineSyncEngine::runFinished,
                         [this] { ++runs; });
    }
    void TearDown() override {
        // The coordinator works on the app's container, so it has to go before the base class
        // takes the app down.
        coordinator.reset();
        SignedInAppTest::TearDown();
    }
    // Not part of SetUp, so that a test can fill the queue first and let the coordinator find it
    // there.
    void start() {
        coordinator = std::make_unique<OfflineSyncCoordinator>(container(), nullptr, nullptr, timers);
        settle();
    }
    OfflineQueueStore& queue() { return *container().read(offlineQueueStoreProvider); }
    // Lets the queue reads the coordinator started finish and what they
    // decided happen: each round waits for the database to do what was asked
    // of it before, then runs what that queued.
    void settle() {
        // One round is not enough when the events it runs ask the database for something again;
        // the later rounds wait for that too.
        for (int round = 0; round < 3; ++round) {
            await(queue().list());
            runPendingEvents();
        }
    }
    void setOnline(bool online) { container().read(networkAvailabilityProvider)->setState(online); }
    // Record times come from the real clock while delays run on the manual timers, so advancing
    // the timers does not age a record.
    qint64 now() const { return QDateTime::currentMSecsSinceEpoch(); }

    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    std::shared_ptr<QueueLeftLog> left = std::make_shared<QueueLeftLog>();
    std::unique_ptr<OfflineSyncCoordinator> coordinator;
    int runs = 0;
};

TEST_F(OfflineSyncCoordinatorTest, SyncsEveryThirtySecondsOnlyInTheForeground) {
    start();
    timers->advance(30s);
    ASSERT_TRUE(spinUntil([&] { return runs == 1; }));
    coordinator->setLifecycleState(Qt::ApplicationInactive);
    // Two more periods of 30 seconds pass in the background. The count must still be 1 afterwards.
    timers->advance(60s);
    settle();
    EXPECT_EQ(runs, 1) << "the timer fires in the background but starts nothing";
    coordinator->setLifecycleState(Qt::ApplicationActive);
    ASSERT_TRUE(spinUntil([&] { return runs == 2; })) << "a resume syncs at once";
}

TEST_F(OfflineSyncCoordinatorTest, SyncsOnceWhenTheNetworkComesBack) {
    start();
    setOnline(true);
    settle();
    EXPECT_EQ(runs, 0) << "online while already online is no return";
    // Off and on follow each other without settling between them, and the return must still be
    // noticed.
    setOnline(false);
    setOnline(true);
    ASSERT_TRUE(spinUntil([&] { return runs == 1; }));
    setOnline(true);
    settle();
    EXPECT_EQ(runs, 1);

    // The same off and on that started a run above must start none while the app is inactive.
    coordinator->setLifecycleState(Qt::ApplicationInactive);
    setOnline(false);
    setOnline(true);
    settle();
    EXPECT_EQ(runs, 1) << "no sync in the background";
}

TEST_F(OfflineSyncCoordinatorTest, TheProbeFindsTheServiceBackWithinSecondsAndTheSyncFollows) {
    start();
    setOnline(false);
    settle();
    EXPECT_EQ(runs, 0);
    // Nothing in this test sets the state back to online, so the value checked below can only come
    // from the probe.
    timers->advance(NetworkAvailabilityProbe::interval);
    ASSERT_TRUE(spinUntil([&] { return runs == 1; })) << "the probe's answer is the network's return";
    EXPECT_TRUE(container().read(networkAvailabilityProvider)->value());
    EXPECT_LT(timers->now(), 2s) << "long before the 30 s timer";
    EXPECT_EQ(service().requests(QStringLiteral("GET"), QStringLiteral("/api/sync/changes")).size(), 1);
}

TEST_F(OfflineSyncCoordinatorTest, NewRecordsAreSyncedOnce700MillisecondsAfterTheLastChangeOfCount) {
    // The service stays unreachable, so the records stay queued.
    service().script({.path = "/api/seeds/all",
                      .status = 503,
                      .envelope = Envelope{.code = 503, .message = "busy", .errorCode = "UNAVAILABLE"}});
    start();
    // Kept so that the rewrite of g-1 further down carries the same creation time and differs only
    // in its name.
    const qint64 created = now();
    queueOfflineGoal(queue(), "g-1", created);
    settle();
    // The wait begun by g-1 has used 400 of its 700 ms when g-2 and g-3 start it again. At 400 +
    // 699 = 1099 ms there is still no run; the last millisecond brings it to 1100 and the run
    // starts.
    timers->advance(400ms);
    queueOfflineGoal(queue(), "g-2", now());
    queueOfflineGoal(queue(), "g-3", now());
    settle();
    timers->advance(699ms);
    settle();
    EXPECT_EQ(runs, 0);
    timers->advance(1ms);
    ASSERT_TRUE(spinUntil([&] { return runs == 1; }));

    // Rewriting a queued record keeps the count: no sync.
    queueOfflineGoal(queue(), "g-1", created, "Read weekly");
    settle();
    // A wait of 700 ms would show up as a second entry, so the periodic timer standing alone
    // proves that the rewrite scheduled nothing.
    EXPECT_TRUE(timers->pendingDelays() == std::vector<std::chrono::milliseconds>{30s});
}

TEST_F(OfflineSyncCoordinatorTest, AQueueFoundAtStartIsSyncedAfter700Milliseconds) {
    // Queued before start, so the coordinator sees no change of count, just a queue that is not
    // empty. At 700 ms the 30 second timer cannot be the cause of the run.
    queueOfflineGoal(queue(), "g-1", now());
    start();
    timers->advance(700ms);
    ASSERT_TRUE(spinUntil([&] { return runs == 1; }));
}

TEST_F(OfflineSyncCoordinatorTest, RecordsLeavingTheQueueReloadTheViewsThatShowThem) {
    queueOfflineAction(queue(), "a-1", now());
    const Json entry{{"entryId", "p-1"}, {"createdAt", now()}, {"type", "STANDARD"}};
    await(queue().saveDraft(entry, entry, "p-1", OfflineEntityType::practiceEntry));
    start();
    // The two records found by the first reading are the starting point and do not count as having
    // left.
    EXPECT_EQ(left->anyRecord, 0);

    // Deleting a-1 runs just the general hook (1 and 0). Deleting p-1 runs both (2 and 1), so a
    // practice entry also counts as a record of any kind.
    await(queue().deleteDraft("a-1"));
    ASSERT_TRUE(spinUntil([&] { return left->anyRecord == 1; }));
    EXPECT_EQ(left->practiceEntry, 0);
    await(queue().deleteDraft("p-1"));
    ASSERT_TRUE(spinUntil([&] { return left->anyRecord == 2; }));
    EXPECT_EQ(left->practiceEntry, 1) << "a practice entry left: plans, calendar and execution status reload";
    EXPECT_EQ(runs, 0) << "an emptied queue starts no sync";
}

}  // namespace
}  // namespace verdane::test
