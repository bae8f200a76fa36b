// The shape of every cache-first repository: a local database read first,
// then GETs to the service. Recorded over real HTTPS, replayed with no
// network, and writes refused inside the read, whatever it awaited before.
#include "core/error/platform_errors.h"
#include "core/network/snapshots/page_read_cache.h"
#include "core/network/snapshots/read_snapshot.h"
#include "tests/core/network/snapshots/snapshot_fixture.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <chrono>

namespace verdane::test {
namespace {

// Runs one repository read, readGoals, under a ReadSnapshot and through PageReadCache, with Step
// choosing what happens between the database read and the GET. SetUp stores the draft and
// answerGoals scripts the service, so a plain read gives expected(). The passing tests read live,
// cut the service off and then want the same value again. The failing ones want a StateError with
// a given message, both while recording and while replaying.
const QString kCollection = QStringLiteral("goal_drafts");

enum class Step { databaseThenGet, databaseThenWrite, timerThenGet };

// A repository read: the local drafts from the database, then the service's goals.
QCoro::Task<Json> readGoals(std::shared_ptr<AccountDocumentStore> documents, UserApi api, Step step) {
    // The database wait is not wrapped in ReadSnapshot::carry here, yet the GET after it must
    // still find the snapshot.
    auto local = documents->get(kCollection, QStringLiteral("draft"));
    const std::optional<Json> draft = co_await std::move(local);
    if (step == Step::timerThenGet) {
        // A wait of Qt's own, which knows nothing of the read it belongs to.
        auto pause = QCoro::sleepFor(std::chrono::milliseconds(1));
        co_await std::move(pause);
    }
    // The write comes after an await, so its refusal must hold in a resumed coroutine and not just
    // in the first step of a read.
    if (step == Step::databaseThenWrite) {
        auto saving = api.post(QStringLiteral("/goals"), Json::object());
        co_await std::move(saving);
    }
    auto remote = api.get(QStringLiteral("/goals"));
    Json goals = co_await std::move(remote);
    // A missing draft becomes a JSON null, not an error.
    co_return Json{{"draft", draft.value_or(Json())}, {"goals", goals}};
}

class RepositoryReadTest : public SnapshotTest {
protected:
    void SetUp() override {
        // The base class must run first: documents() needs the database and the base URL that it
        // sets up.
        SnapshotTest::SetUp();
        await(documents()->put(kCollection, QStringLiteral("draft"), Json{{"title", "跑步"}}));
    }
    void answerGoals() {
        answer("/goals", Json::array({Json{{"id", "g1"}}}));
        // The POST is scripted as well, so a write that slipped out would be answered and show up
        // in requestsTo.
        service().script({.method = "POST", .path = "/api/goals", .envelope = Envelope{.data = "saved"}});
    }
    Json expected() const {
        return Json{{"draft", Json{{"title", "跑步"}}}, {"goals", Json::array({Json{{"id", "g1"}}})}};
    }
    // A recording of the plain read, made live.
    ReadSnapshot::Answers record() {
        auto recording = std::make_shared<ReadSnapshot>(base);
        await(ReadSnapshot::run(recording, [&] { return readGoals(documents(), api(), Step::databaseThenGet); }));
        return recording->responses();
    }
    int requestsTo(const QString& method, const QString& path) const {
        int count = 0;
        for (const auto& request : service().requests()) {
            count += request.method == method && request.path == path ? 1 : 0;
        }
        return count;
    }
};

TEST_F(RepositoryReadTest, ADatabaseReadBeforeTheGetKeepsTheSnapshotInRecordAndReplay) {
    answerGoals();
    auto recording = std::make_shared<ReadSnapshot>(base);
    EXPECT_EQ(await(ReadSnapshot::run(recording, [&] { return readGoals(documents(), api(), Step::databaseThenGet); })),
              expected());
    // The database read leaves no entry, so one response means the GET. A replay therefore reads
    // the draft from the database again and takes just the goals from the recording.
    ASSERT_EQ(recording->responses().size(), 1u) << "the GET after the database read went through the snapshot";
    EXPECT_EQ(ReadSnapshot::current(), nullptr);

    service().reset();
    // A GET that escaped the replay would meet a closed connection and fail the read, as well as
    // appear in the request log.
    drop("/goals");
    auto replay = std::make_shared<ReadSnapshot>(base, recording->responses());
    EXPECT_EQ(await(ReadSnapshot::run(replay, [&] { return readGoals(documents(), api(), Step::databaseThenGet); })),
              expected());
    EXPECT_TRUE(service().requests().isEmpty()) << "the replay never reaches the network";
}

TEST_F(RepositoryReadTest, EachWayOfLosingTheSnapshotFailsLoudlyInRecordAndReplay) {
    answerGoals();
    // Recorded from the plain read, so the replaying timer case does have an answer for "/goals";
    // its failure comes from the lost snapshot, not from a missing answer.
    const ReadSnapshot::Answers recorded = record();
    struct Case {
        const char* name;
        Step step;
        bool replay;
        QString message;
    };
    const QString refusedWrite = QStringLiteral("A page read snapshot cannot execute writes");
    const QString lost =
        QStringLiteral("A page read went on without its snapshot: await that step through ReadSnapshot::carry");
    const Case cases[] = {
        {"write after the database, recording", Step::databaseThenWrite, false, refusedWrite},
        {"write after the database, replaying", Step::databaseThenWrite, true, refusedWrite},
        {"uncarried timer, recording", Step::timerThenGet, false, lost},
        {"uncarried timer, replaying", Step::timerThenGet, true, lost},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the log as well as the scripts, so requestsTo counts the current case alone; the
        // scripts then have to be set again.
        service().reset();
        answerGoals();
        auto snapshot =
            c.replay ? std::make_shared<ReadSnapshot>(base, recorded) : std::make_shared<ReadSnapshot>(base);
        try {
            await(ReadSnapshot::run(snapshot, [&] { return readGoals(documents(), api(), c.step); }));
            ADD_FAILURE() << "the read ended without its snapshot and said nothing";
        } catch (const StateError& e) {
            EXPECT_EQ(e.message(), c.message);
        }
        EXPECT_EQ(requestsTo("POST", "/api/goals"), 0) << "no write leaves a read";
        // A read that ends in an exception must also leave no snapshot current, or the next case
        // would start inside it.
        EXPECT_EQ(ReadSnapshot::current(), nullptr);
    }
}

TEST_F(RepositoryReadTest, ThePageReadCacheKeepsAndReplaysTheRepositorysRead) {
    answerGoals();
    auto cache = PageReadCache::forAccount(database, base, QStringLiteral("u1"));
    const QString key = QStringLiteral("goals:1");
    // refresh reads live and keeps the answers under the key; cached, given the same key and
    // loader, must do without the service.
    EXPECT_EQ(await(cache->refresh(key, [&] { return readGoals(documents(), api(), Step::databaseThenGet); })),
              expected());

    service().reset();
    drop("/goals");
    EXPECT_EQ(await(cache->cached(key, [&] { return readGoals(documents(), api(), Step::databaseThenGet); })),
              expected());
    EXPECT_TRUE(service().requests().isEmpty());
}

}  // namespace
}  // namespace verdane::test
