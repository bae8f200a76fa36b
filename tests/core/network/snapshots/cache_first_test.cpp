// Cache-first pages over real HTTPS and a real database: the stored recording
// is shown at once, the live read replaces it, and failures keep or drop what
// the page shows depending on what failed and for whom.
#include "core/error/app_exceptions.h"
#include "core/network/snapshots/cache_first.h"
#include "tests/core/network/snapshots/snapshot_fixture.h"

#include <QCoroTimer>
#include <QObject>

#include <chrono>

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

using Agents = std::shared_ptr<const Json>;
using Handle = CacheFirstHandle<Agents>;

// Serves both as the key given to load() and as the document key under which tests look up the
// recording.
const QString kPage = QStringLiteral("agents");

// The UserApi is taken by value so that the coroutine frame owns its copy while the request is
// pending. The result is a shared pointer, which lets a test tell the same object from an equal
// one.
QCoro::Task<Agents> readAgents(UserApi api) {
    auto pendingAgents = api.get(QStringLiteral("/agents"));
    Json agents = co_await std::move(pendingAgents);
    co_return std::make_shared<const Json>(std::move(agents));
}

// What a view would render, in short: "loading", "data 1", "error", "loading over 1", "error over 1".
QString describe(const AsyncValue<Agents>& value) {
    // An empty string means there is no value, so the branches below use it as a flag. Loading is
    // tested before error, and therefore a state that is both is described as loading.
    const QString shown = value.hasValue() ? QString::number((**value.valueOrNull())["n"].get<int>()) : QString();
    if (value.isLoading()) {
        return shown.isEmpty() ? QStringLiteral("loading") : QStringLiteral("loading over ") + shown;
    }
    if (value.hasError()) {
        return shown.isEmpty() ? QStringLiteral("error") : QStringLiteral("error over ") + shown;
    }
    return QStringLiteral("data ") + shown;
}

// Pages made by page() append to one shared history, so a test that looks at a later page clears
// it first. A load takes its account from `user` in two places: the handle's account callback and
// the UserApi that load() binds.
class CacheFirstTest : public SnapshotTest {
protected:
    std::shared_ptr<Handle> page() {
        // The callback captures the fixture and not a copy of the user, so assigning `user` later
        // moves an existing handle to the other account.
        auto handle = std::make_shared<Handle>([this] { return CacheFirstAccount{user, base, database}; });
        // Each change of what a view renders.
        handle->listen(&context, [this](const AsyncValue<Agents>& value) {
            // Repeated descriptions are collapsed. A value replaced by an equal one leaves no
            // trace here, which is why the test of unchanged reads compares pointers.
            if (history.isEmpty() || history.back() != describe(value)) {
                history.push_back(describe(value));
            }
        });
        return handle;
    }
    QCoro::Task<> load(const std::shared_ptr<Handle>& handle) {
        // The UserApi is bound when load() is called, so a later change of `user` doesn't affect a
        // read already started.
        return handle->load(kPage, [this, api = api(user)] { return readAgents(api); });
    }
    void answerAgents(int n, int delayMs = 0) {
        // The reset removes earlier scripts and recorded requests, so the new answer is the one
        // served and request counts start from zero.
        service().reset();
        service().script({.path = "/api/agents", .envelope = Envelope{.data = Json{{"n", n}}}, .delayMs = delayMs});
    }
    // A page that has seen n once, so that its recording is stored.
    void visitOnce(int n) {
        answerAgents(n);
        await(load(page()));
        history.clear();
    }

    QString user = QStringLiteral("u1");
    QObject context;
    QStringList history;
};

TEST_F(CacheFirstTest, AFreshPageShowsTheStoredReadAtOnceThenTheLiveOne) {
    answerAgents(1);
    auto first = page();
    await(load(first));
    // Nothing is stored on a first visit, so no copy appears between loading and the live data.
    EXPECT_EQ(history, (QStringList{"loading", "data 1"}));
    const std::optional<Json> document = stored(kPageReadSnapshots, kPage);
    ASSERT_TRUE(document.has_value());
    EXPECT_EQ((*document)["responses"][ReadSnapshot::keyOf("/agents", {}).toStdString()]["data"], (Json{{"n", 1}}));

    history.clear();
    // The delay of 300 ms leaves time for the stored copy to be shown before the live answer
    // replaces it.
    answerAgents(2, 300);
    auto fresh = page();
    await(load(fresh));
    EXPECT_EQ(history, (QStringList{"loading", "data 1", "data 2"}));
    EXPECT_EQ(
        (*stored(kPageReadSnapshots, kPage))["responses"][ReadSnapshot::keyOf("/agents", {}).toStdString()]["data"],
        (Json{{"n", 2}}));
}

// A wait for the build passes the stored copy shown on the way and ends with
// the live outcome; a disposed entry ends it too.
TEST_F(CacheFirstTest, SettledWaitsForTheLiveOutcomeNotTheStoredCopy) {
    visitOnce(1);
    // The delayed answer opens a gap in which the stored copy is visible but the build isn't
    // settled yet.
    answerAgents(2, 300);
    auto fresh = page();
    auto building = startTask(load(fresh));
    // Both tasks are started without waiting, because the test has to look at them while the
    // request is still open.
    auto settling = startTask(fresh->settled());
    spinUntil([&] { return history.contains(QStringLiteral("data 1")); });
    EXPECT_FALSE(settling.done()) << "the stored copy is not the new value";
    finish(settling);
    EXPECT_TRUE(*settling.value());
    EXPECT_EQ(describe(fresh->state()), QStringLiteral("data 2"));
    finish(building);

    service().reset();
    fail("/agents", 403);
    auto refused = page();
    auto refusing = startTask(load(refused));
    // settled() reports the live outcome as a bool: false for the refused read, although a stored
    // copy existed when it started.
    EXPECT_FALSE(await(refused->settled()));
    finish(refusing);

    answerAgents(3, 300);
    auto dropped = page();
    auto dropping = startTask(load(dropped));
    auto waiting = startTask(dropped->settled());
    // Disposed while the answer is still 300 ms away, so the wait can end only through the
    // disposal or a late outcome, and must give false.
    dropped->dispose();
    finish(waiting);
    EXPECT_FALSE(*waiting.value());
    // The load is run to its end before the locals it works with go out of scope.
    finish(dropping);
}

TEST_F(CacheFirstTest, AnUnchangedLiveReadKeepsTheCachedValueAndTheDocument) {
    visitOnce(1);
    auto store = documents();
    // Created after the first visit, so the write that stored the recording isn't counted.
    QSignalSpy writes(store.get(), &AccountDocumentStore::changed);
    auto fresh = page();
    Agents shownFromCache;
    QObject::connect(fresh.get(), &StateNotifierBase::stateChanged, &context, [&] {
        // Takes the first settled value, which comes from the store, and ignores later ones.
        if (!shownFromCache && fresh->state().hasValue() && !fresh->state().isLoading()) {
            shownFromCache = *fresh->state().valueOrNull();
        }
    });
    await(load(fresh));
    ASSERT_TRUE(shownFromCache);
    // Compares addresses, since an equal but new object would still make a view rebuild.
    EXPECT_EQ(fresh->state().valueOrNull()->get(), shownFromCache.get()) << "the page got a new but equal value";
    EXPECT_EQ(history, (QStringList{"loading", "data 1"}));
    // The condition is never true, so this just runs the event loop for 100 ms and lets a late
    // write show up.
    spinUntil([] { return false; }, 100);
    EXPECT_EQ(writes.count(), 0);
}

TEST_F(CacheFirstTest, PassingFailuresKeepTheShownValueOthersShowTheError) {
    struct Case {
        const char* name;
        bool refresh;  // the same page loads again, after it showed data
        int status;
        QString state;   // the state after the load
        bool showsData;  // what whenCached renders
    };
    // A passing failure (503) leaves a fresh page at plain data, while a refreshed page carries
    // the error but still renders its value. A lasting one (409) renders the error in both cases,
    // although the state keeps the old value.
    const std::vector<Case> cases = {
        {"fresh page, 503", false, 503, "data 1", true},
        {"fresh page, 409", false, 409, "error over 1", false},
        {"refresh, 503", true, 503, "error over 1", true},
        {"refresh, 409", true, 409, "error over 1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        answerAgents(1);
        auto handle = page();
        if (c.refresh) {
            await(load(handle));
        } else {
            // Another page stores the recording, so this handle has shown nothing before its own
            // load.
            visitOnce(1);
        }
        service().reset();
        fail("/agents", c.status);
        await(load(handle));
        EXPECT_EQ(describe(handle->state()), c.state);
        const bool showsData = whenCached(
            handle->state(), [](const Agents&) { return true; }, [](const std::exception_ptr&) { return false; },
            [] { return false; });
        EXPECT_EQ(showsData, c.showsData);
        // cachedValueOrNull must agree with whenCached, or code using one would show what code
        // using the other hides.
        EXPECT_EQ(cachedValueOrNull(handle->state()) != nullptr, c.showsData);
        EXPECT_TRUE(stored(kPageReadSnapshots, kPage).has_value());
    }
}

TEST_F(CacheFirstTest, OfflineAFreshPageShowsTheStoredReadAndARefreshKeepsItsValue) {
    answerAgents(1);
    auto refreshed = page();
    await(load(refreshed));
    // Stopping the service makes the connection itself fail, unlike the tests that answer with an
    // error status.
    service().stop();

    auto fresh = page();
    await(load(fresh));
    EXPECT_EQ(describe(fresh->state()), "data 1");
    await(load(refreshed));
    // The state records the failure, yet the value stays available to cachedValueOrNull below.
    EXPECT_EQ(describe(refreshed->state()), "error over 1");
    ASSERT_NE(cachedValueOrNull(refreshed->state()), nullptr);
    EXPECT_EQ((**cachedValueOrNull(refreshed->state()))["n"], 1);
    EXPECT_TRUE(stored(kPageReadSnapshots, kPage).has_value());
}

TEST_F(CacheFirstTest, ALiveFailureThatDeniesAccessForgetsThePage) {
    struct Case {
        int status;
        bool forgets;
    };
    for (const Case& c : std::vector<Case>{{401, true}, {403, true}, {404, true}, {409, false}, {500, false}}) {
        SCOPED_TRACE(c.status);
        // Visited anew in each pass, because the passes that deny access delete the recording.
        visitOnce(1);
        service().reset();
        fail("/agents", c.status);
        auto handle = page();
        await(load(handle));
        if (c.forgets) {
            ASSERT_TRUE(handle->state().hasError());
            try {
                // Another exception type isn't caught here and fails the test.
                std::rethrow_exception(handle->state().error());
            } catch (const UserApiException& e) {
                EXPECT_EQ(e.statusCode(), c.status);
            }
        }
        EXPECT_EQ(stored(kPageReadSnapshots, kPage).has_value(), !c.forgets);
    }
}

TEST_F(CacheFirstTest, APageDisposedDuringItsReadKeepsItsRecording) {
    visitOnce(1);
    // The read learns that access is gone only after the page was disposed.
    auto deniedLate = [api = api(user)] {
        return [](UserApi api) -> QCoro::Task<Agents> {
            auto pendingAgents = readAgents(api);
            Agents agents = co_await std::move(pendingAgents);
            auto pause = QCoro::sleepFor(std::chrono::milliseconds(300));
            co_await std::move(pause);
            throw UnauthorizedException(QStringLiteral("signed out"));
        }(api);
    };
    auto handle = page();
    auto running = handle->load(kPage, deniedLate);
    // One request came from visitOnce and the second from this live read.
    ASSERT_TRUE(spinUntil([&] { return service().requests().size() == 2; }));
    // Gives the answer time to arrive, so that the disposal falls into the 300 ms pause before the
    // throw.
    spinUntil([] { return false; }, 50);
    handle->dispose();
    // The late failure has to happen before the check below, or the recording would be found
    // simply because nothing had touched it yet.
    await(std::move(running));
    EXPECT_TRUE(stored(kPageReadSnapshots, kPage).has_value());

    // The same failure on a page that lives on forgets the recording.
    auto living = page();
    await(living->load(kPage, deniedLate));
    EXPECT_FALSE(stored(kPageReadSnapshots, kPage).has_value());
}

TEST_F(CacheFirstTest, AnotherAccountNeverSeesTheFormerAccountsPage) {
    visitOnce(1);
    answerAgents(1);
    auto handle = page();
    await(load(handle));
    history.clear();

    // The same handle now belongs to u2 while it still holds the value read for u1.
    user = QStringLiteral("u2");
    service().reset();
    drop("/agents");
    await(load(handle));
    ASSERT_FALSE(history.isEmpty());
    EXPECT_EQ(history.front(), "loading over 1") << "the refresh starts over the value shown";
    EXPECT_TRUE(history.contains("loading")) << "the value of u1 was not dropped";
    EXPECT_EQ(describe(handle->state()), "error");
    // The error has its own type here, marking a failed read for an account that has no copy to
    // fall back on.
    EXPECT_THROW(std::rethrow_exception(handle->state().error()), UncachedAccountReadFailure);
    EXPECT_EQ(cachedValueOrNull(handle->state()), nullptr);
    EXPECT_FALSE(stored(kPageReadSnapshots, kPage, QStringLiteral("u2")).has_value());
}

TEST_F(CacheFirstTest, AGuestReadsPlainlyAndKeepsNothing) {
    user = QStringLiteral("guest");
    // An answer is ready, so the empty request list below can't be explained by a service with
    // nothing to give.
    service().script({.path = "/api/agents", .envelope = Envelope{.data = Json{{"n", 5}}}});
    auto handle = page();
    // The guest's UserApi refuses to read; the page shows that refusal.
    await(load(handle));
    EXPECT_EQ(describe(handle->state()), "error");
    EXPECT_TRUE(service().requests().isEmpty());

    // A read that needs no account runs as it is and nothing is stored.
    auto plain = std::make_shared<Handle>([this] { return CacheFirstAccount{user, base, database}; });
    await(plain->load(kPage, []() -> QCoro::Task<Agents> { co_return std::make_shared<const Json>(Json{{"n", 6}}); }));
    EXPECT_EQ(describe(plain->state()), "data 6");
    EXPECT_FALSE(stored(kPageReadSnapshots, kPage, QStringLiteral("guest")).has_value());
}

TEST(WhenCached, ShowsTheValueThroughRefreshesAndPassingErrors) {
    const auto value = std::make_shared<const Json>(Json{{"n", 1}});
    const auto passing = std::make_exception_ptr(NetworkException(QStringLiteral("offline")));
    // Code 409 makes this a lasting error. The two cases that put an error over a value differ in
    // nothing but this kind.
    const auto lasting = std::make_exception_ptr(ServerException(QStringLiteral("no"), {.code = 409}));
    struct Case {
        const char* name;
        AsyncValue<Agents> state;
        bool skipLoadingOnRefresh;
        const char* shown;
    };
    // A value survives a refresh only while skipLoadingOnRefresh is set, and survives an error
    // only if that error is passing. Without a value even a passing error is shown as one.
    const std::vector<Case> cases = {
        {"data", AsyncValue<Agents>::data(value), true, "data"},
        {"first load", AsyncValue<Agents>::loading(), true, "loading"},
        {"refresh over a value", AsyncValue<Agents>::loading(value), true, "data"},
        {"refresh over a value, not skipped", AsyncValue<Agents>::loading(value), false, "loading"},
        {"passing error over a value", AsyncValue<Agents>::error(passing, value), true, "data"},
        {"lasting error over a value", AsyncValue<Agents>::error(lasting, value), true, "error"},
        {"passing error alone", AsyncValue<Agents>::error(passing), true, "error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string shown = whenCached(
            c.state, [](const Agents&) { return std::string("data"); },
            [](const std::exception_ptr&) { return std::string("error"); }, [] { return std::string("loading"); },
            WhenCachedOptions{.skipLoadingOnRefresh = c.skipLoadingOnRefresh});
        EXPECT_EQ(shown, c.shown);
    }
}

}  // namespace
}  // namespace verdane::test
