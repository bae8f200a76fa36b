// The reads and their caches against the test service.
#include "tests/features/inspirations/inspiration_fixture.h"

#include "core/database/account_document_store.h"
#include "core/database/database_provider.h"
#include "core/network/api/api_client.h"
#include "core/network/api/api_client_providers.h"

namespace verdane::test {
namespace {

using InspirationReadsTest = InspirationTest;

// Runs each request three ways: from the cache before anything is stored, online, then from the
// cache again. The second half uses the default request to show that a malformed page is refused
// and leaves the stored one as it was.
TEST_F(InspirationReadsTest, ListQueriesCacheUnderTheirKeyAndRefuseBadPages) {
    struct Case {
        const char* name;
        InspirationListRequest request;
        QString key;
        QString query;  // as sent
    };
    // Filters left unset appear in neither the key nor the query, while page and size are written
    // even at their defaults, 1 and 30. The keyword becomes "q" in both, and the tag ids keep the
    // order b, a. Keys are compared as exact text, so a change in member order fails here too.
    const Case cases[] = {
        {"first page", {}, QStringLiteral("list:{\"page\":1,\"size\":30}"), QStringLiteral("page=1&size=30")},
        {"pinned with tags in the given order",
         {.page = 2, .pinned = true, .tagIds = {QStringLiteral("b"), QStringLiteral("a")}},
         QStringLiteral("list:{\"page\":2,\"size\":30,\"pinned\":true,\"tagIds\":[\"b\",\"a\"]}"),
         QStringLiteral("page=2&size=30&pinned=true&tagIds=b&tagIds=a")},
        {"keyword and days",
         {.query = QStringLiteral("idea"), .from = 5, .until = 9},
         QStringLiteral("list:{\"page\":1,\"size\":30,\"q\":\"idea\",\"from\":5,\"until\":9}"),
         QStringLiteral("page=1&size=30&q=idea&from=5&until=9")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.request.cacheKey(), c.key) << c.name;
        // Passing true reads from the cache. A key with nothing stored gives an empty last page
        // instead of a failure, and the keys differ between cases, so no earlier page can turn up
        // here.
        EXPECT_EQ(await(reads()->list(c.request, true)), (Json{{"content", Json::array()}, {"last", true}}))
            << c.name;
        // Counted after the cached read, so at(before) is the first request sent by the online
        // read below, however many the earlier cases sent.
        const qsizetype before = service().requests(QStringLiteral("GET"), QStringLiteral("/api/inspirations")).size();
        const Json page = await(reads()->list(c.request));
        EXPECT_EQ(service().requests(QStringLiteral("GET"), QStringLiteral("/api/inspirations")).at(before).query,
                  c.query)
            << c.name;
        EXPECT_EQ(await(reads()->list(c.request, true)), page) << c.name;
    }

    seedRecord(QStringLiteral("kept"));
    // The default request has the same key as the first case, so this page with one record
    // replaces the empty one stored in the loop.
    const Json stored = await(reads()->list({}));
    ASSERT_EQ(stored["content"].size(), 1u);
    // The outer "content" is the page's array of records; the inner one would be a record's text,
    // which list entries do not carry.
    EXPECT_FALSE(stored["content"][0].contains("content"));
    // "last" is the string "true" here, not a boolean, and that alone makes the page invalid. With
    // no times given, the answer also stands for later reads of the list.
    service().script({.path = QStringLiteral("/api/inspirations"),
                      .envelope = Envelope{.data = Json{{"content", Json::array()}, {"last", "true"}}}});
    EXPECT_EQ(failureMessage([&] { await(reads()->list({})); }), QStringLiteral("灵感分页响应无效"));
    // Still the page with the kept record: the refused answer did not overwrite it.
    EXPECT_EQ(await(reads()->list({}, true)), stored);
}

// A page that asked and then went lets its reads go before the answers
// arrive; each read still stores what it got and ends.
TEST_F(InspirationReadsTest, ReadsOutliveTheObjectThatStartedThem) {
    const InspirationRecord record = seedRecord(QStringLiteral("kept"));
    // Each call makes a new reads object held only by a temporary pointer, which is dropped at the
    // end of the statement that starts the task. Going through reads() would not show this, since
    // the container could keep that object alive.
    const auto started = [&] {
        return std::make_shared<InspirationReads>(InspirationStore::make(
            container().read(apiClientProvider)->httpClient(), QStringLiteral("u1"), container().read(databaseProvider)));
    };
    auto listing = started()->list({});
    auto getting = started()->get(record.id());
    auto tagging = started()->tags(false);
    auto describing = started()->metadata();
    EXPECT_EQ(await(std::move(listing))["content"].size(), 1u);
    EXPECT_EQ(await(std::move(getting)).id(), record.id());
    await(std::move(tagging));
    await(std::move(describing));
    // These cached reads go through another object for the same account, so what they find was
    // left in the database by the tasks above.
    EXPECT_EQ(await(reads()->list({}, true))["content"].size(), 1u);
    EXPECT_EQ(await(reads()->get(record.id(), true)).content(), QStringLiteral("kept"));
}

// An online read keeps whichever version is higher and lets an answer of equal version replace the
// cached text. The steps below answer with 7, then 6, then 7 again.
TEST_F(InspirationReadsTest, ARecordNeverRollsBackToAnOlderVersion) {
    const InspirationRecord record = seedRecord(QStringLiteral("text"));
    // The record was made through otherDevice(), so this account's cache has not seen it. A cached
    // read then fails, although the service could have answered it.
    EXPECT_EQ(failureMessage([&] { await(reads()->get(record.id(), true)); }),
              QStringLiteral("这条记录尚未下载到本机"));
    const QString path = QStringLiteral("/api/inspirations/") + record.id();
    // Scripts a single answer for the next online read of the record, with the version and text
    // given.
    auto answerAt = [&](qint64 version, const char* content) {
        Json json = record.json();
        json["version"] = version;
        json["content"] = content;
        service().script({.path = path, .times = 1, .envelope = Envelope{.data = json}});
        return InspirationRecord::fromJson(json);
    };
    answerAt(7, "seven");
    EXPECT_EQ(await(reads()->get(record.id())).version(), 7);
    answerAt(6, "six");
    // The service answers with version 6, but the read returns the cached version 7, so the caller
    // does not see the older text either.
    const InspirationRecord slow = await(reads()->get(record.id()));
    EXPECT_EQ(slow.version(), 7);
    EXPECT_EQ(slow.content(), QStringLiteral("seven"));
    EXPECT_EQ(await(reads()->get(record.id(), true)).content(), QStringLiteral("seven"));
    answerAt(7, "seven again");
    // A cached read leaves the scripted answer waiting. The online read on the next line takes it,
    // and "seven again" replaces "seven" although both are version 7.
    EXPECT_EQ(await(reads()->get(record.id(), true)).version(), 7);
    await(reads()->get(record.id()));
    EXPECT_EQ(await(reads()->get(record.id(), true)).content(), QStringLiteral("seven again"));

    // Another id in the answer is never taken for the record asked for.
    Json other = record.json();
    other["inspirationId"] = "someone-else";
    service().script({.path = path, .times = 1, .envelope = Envelope{.data = other}});
    EXPECT_EQ(failureMessage([&] { await(reads()->get(record.id())); }), QStringLiteral("灵感响应身份不一致"));
}

TEST_F(InspirationReadsTest, UnreadableAnswersLeaveTheCachedTagsAndRulesInPlace) {
    const std::vector<InspirationTag> tags = await(reads()->tags());
    ASSERT_EQ(tags.size(), 2u);
    EXPECT_EQ(tags[0].builtinCode(), QStringLiteral("IMPORTANT"));
    // The first entry is valid and the second has just an id and a version. One bad entry refuses
    // the whole list, so the cache keeps both tags and is not cut down to the valid one.
    Json broken = Json::array({tags[0].json(), Json{{"tagId", "x"}, {"version", 1}}});
    service().script({.path = QStringLiteral("/api/inspirations/tags"), .envelope = Envelope{.data = broken}});
    EXPECT_EQ(failureMessage([&] { await(reads()->tags()); }), QStringLiteral("灵感响应中的标识无效"));
    EXPECT_EQ(await(reads()->tags(true)).size(), 2u);

    // Before the first online read there are no cached rules, and the result is empty instead of a
    // failure.
    EXPECT_FALSE(await(reads()->cachedMetadata()));
    const InspirationMetadata metadata = await(reads()->metadata());
    Json newer = metadata.json();
    // A single changed rule is enough: the client refuses a filter mode it does not work with,
    // asks for an update, and keeps the rules it stored before.
    newer["tagFilterMode"] = "ANY";
    service().script({.path = QStringLiteral("/api/inspirations/metadata"), .envelope = Envelope{.data = newer}});
    EXPECT_EQ(failureMessage([&] { await(reads()->metadata()); }), QStringLiteral("灵感规则已更新，请更新客户端"));
    EXPECT_EQ(await(reads()->cachedMetadata())->json(), metadata.json());
}

// The fold is open until it is set, and a second account starts with its own unset value.
TEST_F(InspirationReadsTest, ThePinnedFoldIsRememberedPerAccount) {
    EXPECT_FALSE(await(reads()->pinnedCollapsed()));
    await(reads()->setPinnedCollapsed(true));
    EXPECT_TRUE(await(reads()->pinnedCollapsed()));
    // The owner of the stored documents is not the bare user id but a key made from the API
    // address and the user id together.
    const QString owner = store()->documents()->userId();
    EXPECT_EQ(owner,
              InspirationStore::ownerKey(service().baseUrl() + QStringLiteral("/api"), QStringLiteral("u1")));
    signIn(QStringLiteral("u2"));
    EXPECT_FALSE(await(reads()->pinnedCollapsed()));
}

}  // namespace
}  // namespace verdane::test
