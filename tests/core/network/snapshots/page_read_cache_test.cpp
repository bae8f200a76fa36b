// The page read cache over real HTTPS and a real database: live reads are
// recorded per account and key, replayed without the network, and forgotten
// when the account may no longer read them.
#include "core/network/snapshots/page_read_cache.h"
#include "tests/core/network/snapshots/snapshot_fixture.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// Exercises the cache that records the GETs of an imperative read and later runs the same read
// against the recording. The tests pass a two-request ledger read to refresh() for the live path
// and to cached() for the replay, then inspect the stored document, the service's request list or
// the store's change signal. Copies belong to a server and user, and some tests also give a legacy
// key that points into the cache-first pages' documents.
const QString kKey = QStringLiteral("ledger:{}:1");
const QString kLegacy = QStringLiteral("balance-ledger:1");

// One page of a list: two GETs, the second with a query.
QCoro::Task<Json> readLedger(UserApi api) {
    // The two requests run one after the other, so a failing summary ends the read before the item
    // list is asked for.
    auto pendingSummary = api.get(QStringLiteral("/ledger/summary"));
    Json summary = co_await std::move(pendingSummary);
    QueryParameters query;
    query.emplace_back(QStringLiteral("page"), QStringLiteral("1"));
    query.emplace_back(QStringLiteral("size"), QStringLiteral("20"));
    auto pendingItems = api.get(QStringLiteral("/ledger"), std::move(query));
    Json items = co_await std::move(pendingItems);
    co_return Json{{"summary", summary}, {"items", items}};
}

class PageReadCacheTest : public SnapshotTest {
protected:
    std::shared_ptr<PageReadCache> cache(const QString& user = QStringLiteral("u1")) {
        // The result is null for an empty user and for a guest, so callers must check it before
        // use.
        return PageReadCache::forAccount(database, base, user);
    }
    void answerLedger(int balance) {
        answer("/ledger/summary", Json{{"balance", balance}});
        // The query has to match the one readLedger sends, including the order of page and size.
        answer("/ledger?page=1&size=20", Json::array({Json{{"id", "a"}}}));
    }
    Json ledger(int balance) {
        // Has the shape readLedger returns, so live and replayed results can be compared with the
        // same expectation.
        return Json{{"summary", {{"balance", balance}}}, {"items", Json::array({Json{{"id", "a"}}})}};
    }
};

TEST_F(PageReadCacheTest, RefreshRecordsTheAccountsPageAndCachedReplaysItWithoutTheNetwork) {
    answerLedger(7);
    auto shared = cache();
    EXPECT_EQ(await(shared->refresh(kKey, [&] { return readLedger(api()); })), ledger(7));
    const std::optional<Json> document = stored(kImperativeReadSnapshots, kKey);
    ASSERT_TRUE(document.has_value());
    // One entry for each of the two GETs; the combined result itself isn't what is stored.
    EXPECT_EQ((*document)["responses"].size(), 2u);
    // The answers are kept as the service sent them, envelope and all.
    EXPECT_EQ((*document)["responses"][json::toStd(ReadSnapshot::keyOf("/ledger/summary", Json::object()))]["data"],
              (Json{{"balance", 7}}));

    // The network is gone: a live read would fail, the stored copy still answers.
    service().reset();
    drop("/ledger/summary");
    drop("/ledger");
    // The same read function is passed as for refresh(), but its GETs are answered from the
    // recording.
    EXPECT_EQ(await(shared->cached(kKey, [&] { return readLedger(api()); })), ledger(7));
    EXPECT_TRUE(service().requests().isEmpty());
    EXPECT_THROW(await(shared->refresh(kKey, [&] { return readLedger(api()); })), UserApiException);
    EXPECT_EQ(stored(kImperativeReadSnapshots, kKey), document) << "a passing failure keeps the copy";
}

TEST_F(PageReadCacheTest, CopiesNeverCrossAccountsOrServers) {
    answerLedger(7);
    await(cache()->refresh(kKey, [&] { return readLedger(api()); }));
    service().reset();

    // Built directly because cache() is tied to the fixture's server. The user is u1 again, so the
    // server is the one thing that differs.
    const auto otherServer = std::make_shared<PageReadCache>(
        QStringLiteral("https://other.example/api"),
        std::make_shared<AccountDocumentStore>(database, readAccountScope("https://other.example/api", "u1")));
    struct Case {
        const char* name;
        std::shared_ptr<PageReadCache> cache;
    };
    for (const Case& c : {Case{"another user", cache(QStringLiteral("u2"))}, Case{"another server", otherServer}}) {
        SCOPED_TRACE(c.name);
        // A foreign copy looks the same as no copy: the answer is empty and nothing is thrown.
        EXPECT_EQ(await(c.cache->cached(kKey, [&] { return readLedger(api()); })), std::nullopt);
    }
    for (const QString user : {QString(), QStringLiteral("guest")}) {
        EXPECT_EQ(cache(user), nullptr) << user.toStdString();
    }
    EXPECT_TRUE(service().requests().isEmpty());
}

TEST_F(PageReadCacheTest, StoresOnlyWhatChanged) {
    auto shared = cache();
    auto store = documents();
    // Counts the store's change signals, which stand for actual writes in this test.
    QSignalSpy writes(store.get(), &AccountDocumentStore::changed);

    // A read that makes no GET records nothing and stores nothing.
    EXPECT_EQ(await(shared->refresh(kKey, []() -> QCoro::Task<int> { co_return 3; })), 3);
    EXPECT_EQ(stored(kImperativeReadSnapshots, kKey), std::nullopt);

    answerLedger(7);
    await(shared->refresh(kKey, [&] { return readLedger(api()); }));
    // The signal may arrive after the refresh has returned, so the test waits for it before going
    // on.
    ASSERT_TRUE(spinUntil([&] { return writes.count() == 1; }));
    // Identical answers must not cause a second write.
    await(shared->refresh(kKey, [&] { return readLedger(api()); }));
    service().reset();
    answerLedger(8);
    EXPECT_EQ(await(shared->refresh(kKey, [&] { return readLedger(api()); })), ledger(8));
    // Waits for at least two and then asks for exactly two. Had the unchanged refresh also
    // written, the count would reach three: balance 7, 7 again, then 8.
    ASSERT_TRUE(spinUntil([&] { return writes.count() >= 2; }));
    EXPECT_EQ(writes.count(), 2) << "the unchanged answers were written again";
    EXPECT_EQ(await(shared->cached(kKey, [&] { return readLedger(api()); })), ledger(8));
}

TEST_F(PageReadCacheTest, AFailureThatDeniesAccessForgetsTheCopies) {
    struct Case {
        int status;
        bool forgets;
    };
    const std::vector<Case> cases = {{401, true}, {403, true}, {404, true}, {409, false}, {500, false}, {503, false}};
    // The same content goes under three keys, so the survival of another-page shows that copies
    // are forgotten by document key and not by the requests they contain.
    const Json copy = Json{{"responses", Json{{ReadSnapshot::keyOf("/ledger/summary", {}).toStdString(), 1}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Stored again in each pass, because a denied read removes the first two documents.
        await(documents()->put(kImperativeReadSnapshots, kKey, copy));
        await(documents()->put(kPageReadSnapshots, kLegacy, copy));
        await(documents()->put(kPageReadSnapshots, QStringLiteral("another-page"), copy));
        service().reset();
        fail("/ledger/summary", c.status);
        try {
            // Passing the legacy key makes a denial clear that older copy as well; otherwise
            // cached() could still serve it.
            await(cache()->refresh(
                kKey, [&] { return readLedger(api()); }, kLegacy));
            ADD_FAILURE() << "the refresh succeeded";
        } catch (const UserApiException& e) {
            EXPECT_EQ(e.statusCode(), c.status);
        }
        EXPECT_EQ(stored(kImperativeReadSnapshots, kKey).has_value(), !c.forgets);
        EXPECT_EQ(stored(kPageReadSnapshots, kLegacy).has_value(), !c.forgets);
        EXPECT_TRUE(stored(kPageReadSnapshots, QStringLiteral("another-page")).has_value());
    }
}

TEST_F(PageReadCacheTest, CachedAnswersNoneForAnythingItCannotServe) {
    auto shared = cache();
    int runs = 0;
    // Counts the runs, to show that without a stored copy the read isn't even started.
    auto counted = [&] {
        ++runs;
        return readLedger(api());
    };
    EXPECT_EQ(await(shared->cached(kKey, counted)), std::nullopt);
    EXPECT_EQ(runs, 0) << "the read ran without a stored copy";

    const QString summaryKey = ReadSnapshot::keyOf("/ledger/summary", Json::object());
    // Lists size before page, the reverse of readLedger. The key has to come out the same or the
    // replay wouldn't find this answer.
    const QString itemsKey = ReadSnapshot::keyOf("/ledger", Json{{"size", "20"}, {"page", "1"}});
    // Recorded answers keep their envelope, so hand-made ones need a code and a data field too.
    const auto envelope = [](Json data) { return Json{{"code", 200}, {"data", std::move(data)}}; };
    const Json whole = Json{{summaryKey.toStdString(), envelope(Json{{"balance", 2}})},
                            {itemsKey.toStdString(), envelope(Json::array())}};
    struct Case {
        const char* name;
        std::optional<Json> current;  // under the key
        std::optional<Json> legacy;   // under the legacy key of a cache-first page
        std::optional<Json> expected;
    };
    const Json page = Json{{"summary", {{"balance", 2}}}, {"items", Json::array()}};
    // The legacy copy is used only when there is no document under the key itself. In the last
    // case that document exists but has no responses, so the result is none although the legacy
    // copy is complete. A recording that lacks one of the two answers gives none as well, not half
    // a page.
    const std::vector<Case> cases = {
        {"its own copy", Json{{"responses", whole}}, std::nullopt, page},
        {"the legacy copy", std::nullopt, Json{{"responses", whole}}, page},
        {"its own copy wins", Json{{"responses", whole}}, Json{{"responses", Json::object()}}, page},
        {"an answer is missing", Json{{"responses", Json{{summaryKey.toStdString(), envelope(Json{{"balance", 2}})}}}},
         std::nullopt, std::nullopt},
        {"responses are no object", Json{{"responses", Json::array({whole})}}, std::nullopt, std::nullopt},
        {"no responses", Json{{"answers", whole}}, Json{{"responses", whole}}, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both documents are removed first, so a copy from the previous case can't supply the
        // answer.
        await(documents()->remove(kImperativeReadSnapshots, kKey));
        await(documents()->remove(kPageReadSnapshots, kLegacy));
        if (c.current) {
            await(documents()->put(kImperativeReadSnapshots, kKey, *c.current));
        }
        if (c.legacy) {
            await(documents()->put(kPageReadSnapshots, kLegacy, *c.legacy));
        }
        EXPECT_EQ(await(shared->cached(
                      kKey, [&] { return readLedger(api()); }, kLegacy)),
                  c.expected);
    }
    // Covers the incomplete recording too: the missing answer isn't fetched from the service.
    EXPECT_TRUE(service().requests().isEmpty());
}

}  // namespace
}  // namespace verdane::test
