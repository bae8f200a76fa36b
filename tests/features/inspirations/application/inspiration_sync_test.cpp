// The background delivery of queued drafts on a manual clock, against the test service.
#include "features/inspirations/application/inspiration_sync.h"
#include "features/inspirations/application/inspiration_sync_binding.h"
#include "features/inspirations/presentation/inspiration_sync_coordinator.h"
#include "tests/features/inspirations/inspiration_fixture.h"
#include "tests/support/manual_timers.h"

namespace verdane::test {
namespace {

using namespace std::chrono_literals;

// Runs InspirationSync on a manual clock and follows it by counting the POSTs that reach the test
// service. A test queues drafts, scripts how the service fails, starts the sync with resume() and
// moves the clock, mostly through step(), which returns once the expected POST has arrived and the
// pass is over. The sync reads the time from the same timers_ that it schedules on, so retryAt()
// can be compared exactly with timers_->now(). The wake test leaves the clock alone and hands
// responses straight to InspirationSyncWake.
class InspirationSyncTest : public InspirationTest {
protected:
    void SetUp() override {
        InspirationTest::SetUp();
        timers_ = std::make_shared<ManualTimers>();
        sync_ = std::make_unique<InspirationSync>(drafts(), timers_, [this] { return timers_->now().count(); });
    }
    void TearDown() override {
        // The sync goes first because it works on the fixture's drafts and its clock callback
        // points back into this object.
        sync_.reset();
        InspirationTest::TearDown();
    }

    // The draft has to be stored before it can be queued, since queueDraft() gets nothing but its
    // id. The id is also part of the text, so two drafts never carry the same content.
    void queue(const QString& localId) {
        await(drafts()->saveDraft(QStringLiteral("text ") + localId, localId, std::nullopt, {}, {}));
        await(drafts()->queueDraft(localId));
    }
    // Counts every POST of the test so far, dropped ones included, so the number given to step()
    // is a running total and not the posts of that step.
    qsizetype posts() { return service().requests(QStringLiteral("POST"), QStringLiteral("/api/inspirations")).size(); }
    // Runs the timers due now and waits for the pass to settle.
    void step(std::chrono::milliseconds by, qsizetype expectedPosts) {
        timers_->advance(by);
        // The posts are awaited first: passRunning() can still be false before the pass has begun,
        // and asking it alone could end the wait too early.
        ASSERT_TRUE(spinUntil([&] { return posts() == expectedPosts; })) << posts();
        ASSERT_TRUE(spinUntil([&] { return !sync_->passRunning(); }));
    }
    // The script is used up after the given number of POSTs; later ones get the service's normal
    // answer.
    void offline(int times) {
        service().script({.method = QStringLiteral("POST"),
                          .path = QStringLiteral("/api/inspirations"),
                          .times = times,
                          .body = QByteArray("x"),
                          .dropAfterBytes = 0});
    }

    std::shared_ptr<ManualTimers> timers_;
    std::unique_ptr<InspirationSync> sync_;
};

TEST(InspirationSyncBackoff, GrowsToThirtySeconds) {
    // The wait starts at 3 s and doubles with each failure. The fifth would be 48 s, so it is held
    // at 30 s, as are later ones.
    const std::pair<int, std::chrono::milliseconds> cases[] = {{1, 3s},  {2, 6s},  {3, 12s},
                                                               {4, 24s}, {5, 30s}, {9, 30s}};
    for (const auto& [failures, wait] : cases) {
        EXPECT_EQ(InspirationSync::backoff(failures), wait) << failures;
    }
}

TEST_F(InspirationSyncTest, OfflineDraftsWaitForTheConnectionAndGoAtOnceWhenItReturns) {
    queue(QStringLiteral("a"));
    queue(QStringLiteral("b"));
    offline(2);
    sync_->resume();
    step(0ms, 2);
    EXPECT_TRUE(sync_->waitingForConnection());
    // 3000 is backoff(1) in milliseconds: each draft has failed once, and each keeps its own retry
    // time.
    EXPECT_EQ(sync_->retryAt(QStringLiteral("a")), timers_->now().count() + 3000);
    EXPECT_EQ(sync_->retryAt(QStringLiteral("b")), timers_->now().count() + 3000);

    sync_->connectionAvailable();
    // The clock does not move here, so the 3 s wait is still running and the two new posts are due
    // to connectionAvailable() alone. Two dropped plus two delivered make 4.
    step(0ms, 4);
    EXPECT_FALSE(sync_->waitingForConnection());
    EXPECT_EQ(syncState(QStringLiteral("a")), QStringLiteral("none"));
    EXPECT_EQ(syncState(QStringLiteral("b")), QStringLiteral("none"));
    EXPECT_EQ(serviceRecords().size(), 2u);
}

TEST_F(InspirationSyncTest, AFailingDraftBacksOffAndAResumeKeepsItsCount) {
    queue(QStringLiteral("a"));
    // Covers every post of this test: the first, three retries in the loop and one after the
    // resume.
    offline(5);
    sync_->resume();
    step(0ms, 1);
    for (const auto& [wait, posted] : {std::pair{3s, 2}, {6s, 3}, {12s, 4}}) {
        // Stops 1 ms short of the retry and runs the pending events, so that a post sent too early
        // would show in the count. step() then adds the missing millisecond.
        timers_->advance(wait - 1ms);
        runPendingEvents();
        EXPECT_EQ(posts(), posted - 1) << "early at " << wait.count();
        step(1ms, posted);
    }
    EXPECT_EQ(sync_->failures(QStringLiteral("a")), 4);
    // After four failures the next wait would be 24 s, yet the resume posts at once. That post is
    // the fifth failure, hence 30000; a count reset by the resume would give 3000.
    sync_->pause();
    sync_->resume();
    step(0ms, 5);
    EXPECT_EQ(sync_->retryAt(QStringLiteral("a")), timers_->now().count() + 30000);
}

TEST_F(InspirationSyncTest, LeavingTheForegroundCancelsTheRequestWithoutCountingIt) {
    queue(QStringLiteral("a"));
    service().script({.method = QStringLiteral("POST"),
                      .path = QStringLiteral("/api/inspirations"),
                      .times = 1,
                      .envelope = Envelope{.data = nullptr},
                      .delayMs = 2000});
    sync_->resume();
    // step() would not do here: it waits for the pass to end, and this pass must still be waiting
    // for its delayed answer when pause() is called.
    timers_->advance(0ms);
    ASSERT_TRUE(spinUntil([&] { return posts() == 1; }));
    sync_->pause();
    ASSERT_TRUE(spinUntil([&] { return !sync_->passRunning(); }));
    // A cancelled request leaves no failure, no retry time and a draft that is still queued, so a
    // later pass can pick it up.
    EXPECT_EQ(sync_->failures(QStringLiteral("a")), 0);
    EXPECT_FALSE(sync_->retryAt(QStringLiteral("a")));
    EXPECT_EQ(syncState(QStringLiteral("a")), QStringLiteral("queued"));
}

TEST_F(InspirationSyncTest, OnlyACode200OfTheBoundUserWakesTheSync) {
    int woken = 0;
    InspirationSyncWake wake(QStringLiteral("u1"), [&] { ++woken; });
    struct Case {
        const char* name;
        QString user;
        Json body;
        int woken;
    };
    // Both conditions must hold: the user noted in the request's options is the bound one, and the
    // body's code is the number 200. The text "200" does not count.
    const Case cases[] = {
        {"same user, code 200", QStringLiteral("u1"), Json{{"code", 200}}, 1},
        {"another user", QStringLiteral("u2"), Json{{"code", 200}}, 0},
        {"same user, code 500", QStringLiteral("u1"), Json{{"code", 500}}, 0},
        {"same user, code as text", QStringLiteral("u1"), Json{{"code", "200"}}, 0},
    };
    for (const Case& c : cases) {
        woken = 0;
        HttpResponse response;
        response.requestOptions.extra.insert(QStringLiteral("expectedUserId"), c.user);
        response.data = c.body;
        await(wake.onResponse(response));
        EXPECT_EQ(woken, c.woken) << c.name;
    }
}

}  // namespace
}  // namespace verdane::test
