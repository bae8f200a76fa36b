// Page reads recorded over real HTTPS, then replayed with no network at all.
#include "core/error/platform_errors.h"
#include "core/network/snapshots/read_snapshot.h"
#include "core/network/api/user_api.h"
#include "tests/support/service_chain.h"
#include "tests/support/test_service.h"

#include <QCoroTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <set>

namespace verdane::test {
namespace {

// Runs small page reads under a ReadSnapshot and checks what it records, replays and refuses. A
// snapshot built with the base URL alone records live answers; one that is also given stored
// answers serves GETs from them. The coroutines readPage and readPair make two GETs in a row, so
// the second GET runs after a resumption, where the snapshot must still be the current one. Code
// outside ReadSnapshot::run must find current() null, even while reads are under way.
class ReadSnapshotTest : public TestServiceTest {
protected:
    // The base URL ends in /api, so a GET of "/me" reaches the service as "/api/me", the path the
    // scripts name.
    std::unique_ptr<ServiceChain> chain() { return std::make_unique<ServiceChain>(service().url("/api")); }
};

// The page's read: two GETs, one with a query.
QCoro::Task<Json> readPage(UserApi api, QueryParameters query) {
    // The query and the client are taken by value, so they live in the coroutine frame and stay
    // valid after a suspension.
    auto pendingGoals = api.get(QStringLiteral("/goals"), query);
    Json goals = co_await std::move(pendingGoals);
    auto pendingMe = api.get(QStringLiteral("/me"));
    Json me = co_await std::move(pendingMe);
    co_return Json{{"goals", goals}, {"me", me}};
}

TEST_F(ReadSnapshotTest, RecordsALiveReadAndReplaysItWithoutTheNetwork) {
    service().script({.path = "/api/goals?page=2&size=10", .envelope = Envelope{.data = Json::array({1, 2})}});
    service().script({.path = "/api/me", .envelope = Envelope{.data = Json{{"name", "林"}}}});
    auto client = chain();
    const UserApi api(client->client, QStringLiteral("u1"));
    const QString base = client->client->options().baseUrl;

    auto recording = std::make_shared<ReadSnapshot>(base);
    const Json live = await(ReadSnapshot::run(recording, [&] {
        return readPage(api, {{"page", "2"}, {"size", "10"}});
    }));
    EXPECT_EQ(live, (Json{{"goals", Json::array({1, 2})}, {"me", Json{{"name", "林"}}}}));
    EXPECT_EQ(recording->responses().size(), 2u);
    // The read has finished, so its snapshot must no longer be current; otherwise later calls of
    // this thread would be recorded too.
    EXPECT_EQ(ReadSnapshot::current(), nullptr);

    // The reset clears the request log, so the emptiness check further down speaks of the replay
    // alone.
    service().reset();
    auto replay = std::make_shared<ReadSnapshot>(base, recording->responses());
    // The same query in another order is the same answer.
    const Json replayed = await(ReadSnapshot::run(replay, [&] {
        return readPage(api, {{"size", "10"}, {"page", "2"}});
    }));
    EXPECT_EQ(replayed, live);
    EXPECT_TRUE(service().requests().isEmpty());
    // responses() holds what a snapshot recorded itself. A replay records nothing, so it stays
    // empty although two answers were served.
    EXPECT_TRUE(replay->responses().empty());
}

TEST_F(ReadSnapshotTest, UnservableReadsAreSnapshotUnavailable) {
    auto client = chain();
    const UserApi api(client->client, QStringLiteral("u1"));
    const QString base = client->client->options().baseUrl;
    // Just "/me" is stored, while readPage asks for "/goals" first, so the "not recorded" case
    // stops at its first GET.
    const ReadSnapshot::Answers answers = {
        {ReadSnapshot::keyOf(QStringLiteral("/me"), Json::object()), Json{{"name", "a"}}}};
    auto cancelled = std::make_shared<ReadSnapshot>(base);
    // This snapshot would record live, but its token is cancelled before the read starts, and that
    // alone must make it refuse.
    cancelled->cancelToken()->cancel(QStringLiteral("PAGE_READ_FINISHED"));
    const std::vector<std::pair<const char*, std::shared_ptr<ReadSnapshot>>> cases = {
        {"not recorded", std::make_shared<ReadSnapshot>(base, answers)},
        {"another server", std::make_shared<ReadSnapshot>(QStringLiteral("https://other.example/api"), answers)},
        {"finished snapshot", cancelled},
    };
    for (const auto& [name, snapshot] : cases) {
        SCOPED_TRACE(name);
        // The exception has to come from the snapshot itself: the request log must still be empty
        // after the loop, so a failed round trip would not do.
        EXPECT_THROW(await(ReadSnapshot::run(snapshot, [&] { return readPage(api, {}); })), SnapshotUnavailable);
    }
    EXPECT_TRUE(service().requests().isEmpty());
}

TEST_F(ReadSnapshotTest, WritesAreRefusedInsideAnySnapshot) {
    auto client = chain();
    const QString base = client->client->options().baseUrl;
    for (const QString user : {QStringLiteral("u1"), QStringLiteral("guest")}) {
        // One snapshot records and the other replays from an empty set of answers, so the refusal
        // can't hang on what is stored.
        for (auto snapshot :
             {std::make_shared<ReadSnapshot>(base), std::make_shared<ReadSnapshot>(base, ReadSnapshot::Answers{})}) {
            SCOPED_TRACE(user.toStdString() + (snapshot->replaying() ? " replaying" : " recording"));
            const UserApi api(client->client, user);
            try {
                await(ReadSnapshot::run(snapshot, [&] { return api.post(QStringLiteral("/goals"), Json::object()); }));
                // ADD_FAILURE does not leave the function, so the remaining combinations of user
                // and snapshot still run.
                ADD_FAILURE() << "the write ran";
            } catch (const StateError& e) {
                EXPECT_EQ(e.message(), QStringLiteral("A page read snapshot cannot execute writes"));
            }
        }
    }
    EXPECT_TRUE(service().requests().isEmpty());
}

// Two GETs in sequence; `between` runs after the first.
QCoro::Task<Json> readPair(UserApi api, QString first, QString second, std::function<QCoro::Task<>()> between = {}) {
    auto pendingOne = api.get(first);
    Json one = co_await std::move(pendingOne);
    // An empty std::function tests as false; the second GET then follows the first with no pause.
    if (between) {
        auto pausing = between();
        co_await std::move(pausing);
    }
    auto pendingTwo = api.get(second);
    Json two = co_await std::move(pendingTwo);
    co_return Json::array({one, two});
}

std::set<QString> pathsOf(const ReadSnapshot& snapshot) {
    std::set<QString> paths;
    for (const auto& [key, answer] : snapshot.responses()) {
        // A key is the JSON text of an array of path and query, such as ["/a1",{}], so element 0
        // is the path. The set drops order and repeats: one path read with two queries counts
        // once.
        paths.insert(json::toQt(Json::parse(key.toStdString())[0].get<std::string>()));
    }
    return paths;
}

TEST_F(ReadSnapshotTest, OverlappingReadsKeepToTheirOwnSnapshots) {
    for (const char* path : {"/a1", "/a2", "/b1", "/b2"}) {
        // With 300 ms for the "/a" paths and 100 ms for the "/b" paths, read B needs about 200 ms
        // for both of its GETs and can finish while read A still waits for "/a1". Each resumption
        // must therefore bring back the right snapshot.
        service().script({.path = QStringLiteral("/api") + path,
                          .envelope = Envelope{.data = path},
                          .delayMs = QByteArray(path).startsWith("/a") ? 300 : 100});
    }
    service().script({.method = "POST", .path = "/api/notes", .envelope = Envelope{.data = "saved"}});
    auto client = chain();
    const UserApi api(client->client, QStringLiteral("u1"));
    const QString base = client->client->options().baseUrl;

    auto pageA = std::make_shared<ReadSnapshot>(base);
    auto pageB = std::make_shared<ReadSnapshot>(base);
    // QCoro tasks start at once, so both reads are in flight before either is awaited.
    auto readA = ReadSnapshot::run(pageA, [&] { return readPair(api, "/a1", "/a2"); });
    auto readB = ReadSnapshot::run(pageB, [&] { return readPair(api, "/b1", "/b2"); });
    // Between the steps of both reads, nothing outside them is inside a snapshot.
    EXPECT_EQ(ReadSnapshot::current(), nullptr);
    // Inside a snapshot this POST would throw StateError, so its answer shows that neither read
    // left its snapshot current. Waiting for it also runs the event loop, which lets both reads
    // move on.
    EXPECT_EQ(await(api.post(QStringLiteral("/notes"), Json::object())), Json("saved"));

    EXPECT_EQ(await(std::move(readB)), Json::array({"/b1", "/b2"}));
    EXPECT_EQ(await(std::move(readA)), Json::array({"/a1", "/a2"}));
    EXPECT_EQ(pathsOf(*pageA), (std::set<QString>{"/a1", "/a2"}));
    EXPECT_EQ(pathsOf(*pageB), (std::set<QString>{"/b1", "/b2"}));
    EXPECT_EQ(ReadSnapshot::current(), nullptr);
}

TEST_F(ReadSnapshotTest, WhatFollowsAReadRunsOutsideItsSnapshot) {
    service().script({.path = "/api/a1", .envelope = Envelope{.data = "a1"}});
    service().script({.path = "/api/a2", .envelope = Envelope{.data = "a2"}});
    service().script({.method = "POST", .path = "/api/notes", .envelope = Envelope{.data = "saved"}});
    auto client = chain();
    const UserApi api(client->client, QStringLiteral("u1"));
    auto recording = std::make_shared<ReadSnapshot>(client->client->options().baseUrl);
    // The caller goes on at once after the read: a write and an unrecorded read.
    auto caller = [](std::shared_ptr<ReadSnapshot> recording, UserApi api) -> QCoro::Task<Json> {
        // The lambda holds its own copy of api, and readPair copies it again into its frame, so
        // neither depends on the lifetime of the caller's variables.
        auto pendingRead = ReadSnapshot::run(recording, [api] { return readPair(api, "/a1", "/a2"); });
        Json read = co_await std::move(pendingRead);
        // Read straight after the co_await, before another suspension, so it shows what the
        // finished read left behind for the code that awaited it.
        const bool outside = ReadSnapshot::current() == nullptr;
        auto pendingSaved = api.post(QStringLiteral("/notes"), Json::object());
        Json saved = co_await std::move(pendingSaved);
        auto pendingAgain = api.get(QStringLiteral("/a1"));
        Json again = co_await std::move(pendingAgain);
        co_return Json::array({read, outside, saved, again});
    };
    EXPECT_EQ(await(caller(recording, api)), Json::array({Json::array({"a1", "a2"}), true, "saved", "a1"}));
    EXPECT_EQ(recording->responses().size(), 2u);
}

TEST_F(ReadSnapshotTest, AWaitForSomethingElseKeepsTheSnapshotThroughCarry) {
    for (const char* path : {"/a1", "/a2"}) {
        service().script({.path = QStringLiteral("/api") + path, .envelope = Envelope{.data = path}});
    }
    auto client = chain();
    const UserApi api(client->client, QStringLiteral("u1"));
    auto recording = std::make_shared<ReadSnapshot>(client->client->options().baseUrl);
    // The timer resumes the coroutine without knowing of the snapshot; carry puts the snapshot
    // back when the wait ends. Without it the GET of "/a2" would go on without its snapshot and
    // the read would fail.
    const auto pause = [] { return ReadSnapshot::carry(QCoro::sleepFor(std::chrono::milliseconds(20))); };
    await(ReadSnapshot::run(recording, [&] { return readPair(api, "/a1", "/a2", pause); }));
    EXPECT_EQ(pathsOf(*recording), (std::set<QString>{"/a1", "/a2"}));

    // Replayed with the same pause, no request goes out.
    service().reset();
    auto replay = std::make_shared<ReadSnapshot>(client->client->options().baseUrl, recording->responses());
    EXPECT_EQ(await(ReadSnapshot::run(replay, [&] { return readPair(api, "/a1", "/a2", pause); })),
              Json::array({"/a1", "/a2"}));
    EXPECT_TRUE(service().requests().isEmpty());
}

TEST(ReadSnapshotKeys, QueriesAreComparedInCanonicalForm) {
    struct Case {
        const char* name;
        Json left;
        Json right;
        bool same;
    };
    // Objects are compared without regard to key order, also inside arrays, and a null query
    // equals an empty object. Array order and value types do count: 1 and "1" give two keys.
    const std::vector<Case> cases = {
        {"key order", Json{{"b", 1}, {"a", 2}}, Json{{"a", 2}, {"b", 1}}, true},
        {"nested key order", Json{{"f", Json::array({Json{{"y", 1}, {"x", 2}}})}},
         Json{{"f", Json::array({Json{{"x", 2}, {"y", 1}}})}}, true},
        {"absent is empty", Json(), Json::object(), true},
        {"number and text", Json{{"a", 1}}, Json{{"a", "1"}}, false},
        {"array order kept", Json{{"a", Json::array({1, 2})}}, Json{{"a", Json::array({2, 1})}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            ReadSnapshot::keyOf(QStringLiteral("/p"), c.left) == ReadSnapshot::keyOf(QStringLiteral("/p"), c.right),
            c.same);
    }
    // Pins the exact text, since keys are also taken apart as JSON: {"b":1,"a":"x"} becomes
    // ["/p",{"a":"x","b":1}], with the path first and the query's keys sorted.
    EXPECT_EQ(ReadSnapshot::keyOf(QStringLiteral("/p"), Json{{"b", 1}, {"a", "x"}}),
              QStringLiteral(R"(["/p",{"a":"x","b":1}])"));
}

}  // namespace
}  // namespace verdane::test
