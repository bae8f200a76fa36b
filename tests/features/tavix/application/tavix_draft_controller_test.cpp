// The draft controller on test timers: debounced writes, flushes when the app
// leaves the foreground or the page goes, and failures kept off the page.
#include "features/tavix/application/tavix_draft_controller.h"

#include "core/diagnostics/diagnostic_store.h"
#include "features/tavix/infrastructure/tavix_draft_store.h"
#include "tests/support/async.h"
#include "tests/support/faulty_storage.h"
#include "tests/support/manual_timers.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

using namespace std::chrono_literals;

// Runs the draft controller over a TavixDraftStore, a storage that can be told to fail and timers
// moved by hand, so no test waits for the debounce. An update is staged in the store at once and
// written later; flush, dispose and leaving the foreground write it early, and clear drops it.
// Tests advance the timers first and then call settle, because a timer that fires only starts the
// write. After that, mutations tells how often something was written, and storedData what.
class TavixDraftControllerTest : public ::testing::Test {
protected:
    std::shared_ptr<FaultyStorage> storage = std::make_shared<FaultyStorage>();
    std::shared_ptr<TavixDraftStore> store = std::make_shared<TavixDraftStore>(storage, QStringLiteral("u1"));
    std::shared_ptr<ManualTimers> timers = std::make_shared<ManualTimers>();
    std::shared_ptr<DiagnosticStore> diagnostics = std::make_shared<DiagnosticStore>();
    // Has to name the same user and draft as the store and controller(); otherwise the failing
    // keys would miss the controller's reads and writes.
    const QString key = TavixDraftStore::storageKey(QStringLiteral("u1"), QStringLiteral("d"));

    std::unique_ptr<TavixDraftController> controller() {
        return std::make_unique<TavixDraftController>(store, QStringLiteral("d"), timers, diagnostics);
    }
    // Reads the storage past the store, so a value that is staged but not yet written does not
    // appear. No entry gives nullopt.
    std::optional<Json> storedData() {
        const std::optional<QString> text = await(storage->real().get<QString>(key));
        if (!text) {
            return std::nullopt;
        }
        return (*json::parse(*text))["data"];
    }
    // Waits for the writes started so far: a read of an unseen draft queues behind them.
    void settle() {
        runPendingEvents();
        // The name is new on each call, since a draft the store already knows could be answered
        // without waiting for the queue.
        await(store->load(QStringLiteral("unseen-%1").arg(++settles_)));
    }
    int settles_ = 0;
};

TEST_F(TavixDraftControllerTest, UpdatesAreWrittenOnce200MsAfterTheLast) {
    auto drafts = controller();
    drafts->update(Json{{"n", 1}});
    timers->advance(100ms);
    drafts->update(Json{{"n", 2}});
    timers->advance(100ms);
    drafts->update(Json{{"n", 3}});
    EXPECT_EQ(await(store->load(QStringLiteral("d"))), (Json{{"n", 3}})) << "staged at once";
    // Each update starts the 200 ms again. The updates come at 0, 100 and 200 ms, so the write is
    // due at 400: this step reaches 399, and the last millisecond sets it off.
    timers->advance(199ms);
    settle();
    EXPECT_TRUE(storage->mutations.isEmpty());
    timers->advance(1ms);
    settle();
    EXPECT_EQ(storage->mutations, QStringList{key});
    EXPECT_EQ(storedData(), (Json{{"n", 3}}));
}

TEST_F(TavixDraftControllerTest, LeavingTheForegroundWritesAtOnce) {
    auto drafts = controller();
    drafts->update(Json{{"n", 1}});
    // Becoming active is a change of state too, but must not flush; only the change to inactive
    // below does.
    drafts->didChangeAppLifecycleState(Qt::ApplicationActive);
    settle();
    EXPECT_TRUE(storage->mutations.isEmpty());
    drafts->didChangeAppLifecycleState(Qt::ApplicationInactive);
    settle();
    EXPECT_EQ(storedData(), (Json{{"n", 1}}));
}

TEST_F(TavixDraftControllerTest, DisposeFlushesOnceAndIgnoresLaterUpdates) {
    auto drafts = controller();
    drafts->update(Json{{"n", 1}});
    drafts->dispose();
    drafts->dispose();
    settle();
    EXPECT_EQ(storage->mutations.size(), 1);
    drafts->update(Json{{"n", 2}});
    // Far beyond the 200 ms, so a write started by the late update would show.
    timers->advance(1s);
    settle();
    EXPECT_EQ(storedData(), (Json{{"n", 1}}));
}

TEST_F(TavixDraftControllerTest, ClearCancelsThePendingWrite) {
    auto drafts = controller();
    // Something is stored first, so the test shows that clear removes the saved draft as well as
    // the pending one.
    await(store->save(QStringLiteral("d"), Json{{"n", 0}}));
    drafts->update(Json{{"n", 1}});
    await(drafts->clear());
    timers->advance(1s);
    settle();
    EXPECT_EQ(storedData(), std::nullopt);
    EXPECT_FALSE(drafts->hasPendingWrite());
}

TEST_F(TavixDraftControllerTest, AFailedWriteIsRecordedAndRetriedByTheNextFlush) {
    auto drafts = controller();
    storage->failingWrites << key;
    drafts->update(Json{{"n", 1}});
    // The failure does not reach the caller: flush completes normally, and the diagnostics hold
    // one event for it.
    EXPECT_NO_THROW(await(drafts->flush()));
    EXPECT_EQ(diagnostics->events().size(), 1);
    EXPECT_EQ(diagnostics->events().first().code, QStringLiteral("CLIENT_LOCAL_ERROR"));
    storage->failingWrites.clear();
    // No update comes in between, so the value written here is the one kept from the failed
    // attempt.
    await(drafts->flush());
    EXPECT_EQ(storedData(), (Json{{"n", 1}}));
}

TEST_F(TavixDraftControllerTest, AFailedReadLoadsNone) {
    storage->failingReads << key;
    auto drafts = controller();
    // await would pass an exception on, so this also shows that a failed read ends as no draft and
    // not as an error.
    EXPECT_EQ(await(drafts->load()), std::nullopt);
}

}  // namespace
}  // namespace verdane::test
