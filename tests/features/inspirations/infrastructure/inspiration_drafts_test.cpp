// Local drafts, the save journal and its state machine against the test service.
#include "tests/features/inspirations/inspiration_fixture.h"

#include "core/database/account_document_store.h"

namespace verdane::test {
namespace {

using InspirationDraftsTest = InspirationTest;

// The draft's id on this device. Its journal entry is stored under "save:" and this id.
const QString localId = QStringLiteral("d1");

// Works on strings and not single characters, because the emoji used below takes two UTF-16 units.
QString repeatedText(const QString& piece, int times) {
    QString out;
    for (int i = 0; i < times; ++i) {
        out += piece;
    }
    return out;
}

// The normal path of a new idea: saved, queued, sent, then replaced by the service's record. Each
// step checks what is left on the device.
TEST_F(InspirationDraftsTest, ADraftIsQueuedSavedAndGone) {
    await(drafts()->saveDraft(QStringLiteral("first"), localId, std::nullopt, {}, QStringLiteral("T")));
    const Json stored = *await(drafts()->draft(localId));
    // The order of the keys is compared too. None of them is a sync state: that follows from the
    // journal, which is why queueing changes the state without the draft being saved again.
    QStringList keys;
    for (const auto& [key, value] : stored.items()) {
        keys << json::toQt(key);
    }
    EXPECT_EQ(keys, (QStringList{"localId", "serverId", "version", "title", "content", "tagIds", "recordedAt"}));
    EXPECT_EQ(syncState(localId), QStringLiteral("draft"));

    // Queueing writes the journal entry with the request to send. From here the draft is locked,
    // since an edit would make it differ from the request that may already be on its way.
    await(drafts()->queueDraft(localId));
    EXPECT_EQ(syncState(localId), QStringLiteral("queued"));
    EXPECT_EQ(
        failureMessage([&] { await(drafts()->saveDraft(QStringLiteral("x"), localId, std::nullopt, {}, {})); }),
        QStringLiteral("请先恢复上次操作结果"));

    const InspirationRecord saved = await(drafts()->syncDraft(localId, nullptr));
    EXPECT_EQ(saved.content(), QStringLiteral("first"));
    // Draft and entry go once the answer is in, and the record can then be read under the id the
    // service gave it.
    EXPECT_FALSE(await(drafts()->draft(localId)));
    EXPECT_FALSE(entry(QStringLiteral("save:") + localId));
    EXPECT_EQ(await(reads()->get(saved.id(), true)).version(), 1);
    // A create sends neither the local id nor a server id or version. The request id is added so
    // that a resend can be recognised.
    const Json sent = service().requests(QStringLiteral("POST"), QStringLiteral("/api/inspirations")).last().json();
    QStringList sentKeys;
    for (const auto& [key, value] : sent.items()) {
        sentKeys << json::toQt(key);
    }
    EXPECT_EQ(sentKeys, (QStringList{"title", "content", "recordedAt", "tagIds", "requestId"}));
}

// Saving a draft accepts any text, so nothing typed is lost. The limit is applied when the draft
// is queued.
TEST_F(InspirationDraftsTest, QueueingChecksTheTextAgainstTheCachedLimit) {
    struct Case {
        const char* name;
        QString content;
        QString refusal;
    };
    // The 5000 emoji are 10000 UTF-16 units, so a check on the string's size would refuse the last
    // case.
    const Case cases[] = {
        {"blank", QStringLiteral("  \n "), QStringLiteral("请填写正文")},
        {"5001 code points without metadata", repeatedText(QStringLiteral("a"), 5001),
         QStringLiteral("灵感正文最多 5000 个字符")},
        {"5000 emoji are 5000 code points", repeatedText(QStringLiteral("🙂"), 5000), {}},
    };
    int number = 0;
    for (const Case& c : cases) {
        // Each case has an id of its own, as a queued draft would refuse the next save under the
        // same id.
        const QString id = QStringLiteral("limit-%1").arg(++number);
        await(drafts()->saveDraft(c.content, id, std::nullopt, {}, {}));
        EXPECT_EQ(failureMessage([&] { await(drafts()->queueDraft(id)); }), c.refusal) << c.name;
        // A refused draft must not leave an entry, or it would count as queued.
        EXPECT_EQ(entry(QStringLiteral("save:") + id).has_value(), c.refusal.isEmpty()) << c.name;
    }

    // An unchanged text of a record already over the limit may still be saved.
    const InspirationRecord record = seedRecord(repeatedText(QStringLiteral("b"), 20));
    Json metadata = service().state(QStringLiteral("inspirations"))["u1"]["metadata"];
    metadata["maxContentCharacters"] = 10;
    Json state = service().state(QStringLiteral("inspirations"));
    state["u1"]["metadata"] = metadata;
    service().setState(QStringLiteral("inspirations"), state);
    const InspirationRecord cached = await(reads()->get(record.id()));
    // Reading the metadata puts the new limit in the cache. Without it the default of 5000 would
    // apply, and the longer text below would be queued.
    await(reads()->metadata());
    // The record passed as the base supplies the stored text. Equal text is let through although
    // 20 is over 10, while one more character is checked against the limit and refused.
    await(drafts()->saveDraft(*cached.content(), QStringLiteral("same"), cached, {}, {}));
    EXPECT_EQ(failureMessage([&] { await(drafts()->queueDraft(QStringLiteral("same"))); }), QString());
    await(drafts()->saveDraft(*cached.content() + "c", QStringLiteral("longer"), cached, {}, {}));
    EXPECT_EQ(failureMessage([&] { await(drafts()->queueDraft(QStringLiteral("longer"))); }),
              QStringLiteral("灵感正文最多 10 个字符"));
}

// Follows an edit through a lost answer, a conflict and its review. The version it was based on
// must survive all further typing, because it is what lets the service notice the other device's
// change.
TEST_F(InspirationDraftsTest, AnEditKeepsItsBaseAndAStaleSaveGoesToReviewOnAnyAttempt) {
    const InspirationRecord record = seedRecord(QStringLiteral("v1"));
    await(drafts()->saveDraft(QStringLiteral("mine"), localId, record, {}, {}));
    // A later save that offers a newer base, here version 5, still keeps version 1. Taking the
    // newer one would hide a conflict the user has not seen.
    Json newer = record.json();
    newer["version"] = 5;
    await(drafts()->saveDraft(QStringLiteral("mine 2"), localId, InspirationRecord::fromJson(newer), {}, {}));
    EXPECT_EQ((*await(drafts()->draft(localId)))["version"], 1);
    await(drafts()->queueDraft(localId));

    // The first attempt is lost on the way; meanwhile another device edits the record.
    const QString path = QStringLiteral("/api/inspirations/") + record.id();
    // The connection ends before a byte of the body arrives, so the app cannot know whether the
    // save was applied.
    service().script(
        {.method = QStringLiteral("PUT"), .path = path, .times = 1, .body = QByteArray("x"), .dropAfterBytes = 0});
    EXPECT_FALSE(failureMessage([&] { await(drafts()->syncDraft(localId, nullptr)); }).isEmpty());
    // With the outcome unknown the entry stays queued, ready to send the same request again.
    EXPECT_EQ(syncState(localId), QStringLiteral("queued"));
    // Kept to prove below that the second attempt repeats the request exactly, request id
    // included.
    const Json firstBody = service().requests(QStringLiteral("PUT"), path).last().json();
    // This edit takes the record from version 1 to 2, so the draft's base is now stale.
    await(otherDevice().request(QStringLiteral("PUT"), QStringLiteral("/inspirations/") + record.id(),
                                       {.body = Json{{"title", ""},
                                                     {"content", "elsewhere"},
                                                     {"recordedAt", 1},
                                                     {"tagIds", Json::array()},
                                                     {"requestId", "other-device"}},
                                        .query = {{QStringLiteral("version"), QStringLiteral("1")}}}));

    // A refusal on the second attempt is treated like one on the first: the draft goes to review
    // although an earlier answer was lost.
    EXPECT_FALSE(failureMessage([&] { await(drafts()->syncDraft(localId, nullptr)); }).isEmpty());
    EXPECT_EQ(service().requests(QStringLiteral("PUT"), path).last().json(), firstBody);
    EXPECT_EQ(syncState(localId), QStringLiteral("review"));
    EXPECT_EQ((*entry(QStringLiteral("save:") + localId))["errorCode"], "INSPIRATION_VERSION_STALE");
    // A draft in review is not sent again, as the same request would meet the same refusal.
    EXPECT_EQ(failureMessage([&] { await(drafts()->syncDraft(localId, nullptr)); }),
              QStringLiteral("请先核对最新状态再修改原稿"));

    // Review: the draft moves to the current version and can be edited and delivered.
    EXPECT_EQ(failureMessage([&] { await(drafts()->unlockRejectedDraft(localId, record)); }),
              QStringLiteral("记录已变化，请重新核对，原稿已保留"));
    // The old copy at version 1 was refused as a base for unlocking, so the current record has to
    // be read first.
    const InspirationRecord fresh = await(reads()->get(record.id()));
    await(drafts()->unlockRejectedDraft(localId, fresh));
    EXPECT_EQ(syncState(localId), QStringLiteral("draft"));
    // Unlocking changes the base from 1 to 2 and leaves the user's text alone, so the next save is
    // no longer stale.
    EXPECT_EQ((*await(drafts()->draft(localId)))["version"], 2);
    await(drafts()->queueDraft(localId));
    EXPECT_EQ(await(drafts()->syncDraft(localId, nullptr)).content(), QStringLiteral("mine 2"));
}

TEST_F(InspirationDraftsTest, OnlyFinalRefusalsAreKeptForReview) {
    struct Case {
        const char* name;
        int status;
        const char* code;
        QString state;
    };
    // Status and error code must both fit. A 409 with another code stays queued, and so does a
    // listed code that comes with 422 or 500. Taking either one alone as final would stop
    // deliveries that could still succeed.
    const Case cases[] = {
        {"stale", 409, "INSPIRATION_VERSION_STALE", QStringLiteral("review")},
        {"tag unavailable", 400, "INSPIRATION_TAG_UNAVAILABLE", QStringLiteral("review")},
        {"another 409", 409, "CONFLICT", QStringLiteral("queued")},
        {"a listed code with 422", 422, "INSPIRATION_TEXT_LIMIT", QStringLiteral("queued")},
        {"a listed code with 500", 500, "INSPIRATION_VERSION_STALE", QStringLiteral("queued")},
        {"unauthorised", 403, "FORBIDDEN", QStringLiteral("queued")},
    };
    int number = 0;
    for (const Case& c : cases) {
        // A new id for each case, since the earlier drafts stay behind in review or queued.
        const QString id = QStringLiteral("refused-%1").arg(++number);
        await(drafts()->saveDraft(QStringLiteral("text"), id, std::nullopt, {}, {}));
        await(drafts()->queueDraft(id));
        service().script({.method = QStringLiteral("POST"),
                          .path = QStringLiteral("/api/inspirations"),
                          .times = 1,
                          .status = c.status,
                          .envelope = Envelope{.code = c.status, .message = "refused", .errorCode = c.code}});
        // Each refusal reaches the caller as an error, whichever state the draft ends in.
        EXPECT_FALSE(failureMessage([&] { await(drafts()->syncDraft(id, nullptr)); }).isEmpty()) << c.name;
        EXPECT_EQ(syncState(id), c.state) << c.name;
    }
}

// Builds by hand what a crash leaves behind: an attempt counted on the device, a record on the
// service, and a draft still waiting.
TEST_F(InspirationDraftsTest, ASaveTheServiceAppliedBeforeACrashEndsAsACleanSave) {
    await(drafts()->saveDraft(QStringLiteral("crash"), localId, std::nullopt, {}, QStringLiteral("t")));
    await(drafts()->queueDraft(localId));
    // The attempt was counted and sent, the service applied it, and the process died before the local batch.
    Json recorded = *entry(QStringLiteral("save:") + localId);
    // Takes the returned entry, which includes the counted attempt, in place of the one read
    // before.
    recorded = await(store()->journal()->attempted(QStringLiteral("save:") + localId, recorded));
    // Rebuilds the body a delivery sends: the journaled one without its serverId and with the
    // entry's request id. Any difference would make the resend below another request.
    Json body = recorded["body"];
    body.erase("serverId");
    body["requestId"] = recorded["requestId"];
    // Sent through the other device's client, so the service applies the save while this app never
    // sees an answer.
    await(otherDevice().request(QStringLiteral("POST"), QStringLiteral("/inspirations"), {.body = body}));
    // Reopening drops all state in memory, so the delivery can rely only on the database.
    openApp({.signIn = QStringLiteral("u1")});

    const InspirationRecord saved = await(drafts()->syncDraft(localId, nullptr));
    // The resend equals the first request. That lets the service answer with the record it already
    // has: there is still one, at version 1.
    EXPECT_EQ(service().requests(QStringLiteral("POST"), QStringLiteral("/api/inspirations")).last().json(), body);
    ASSERT_EQ(serviceRecords().size(), 1u);
    EXPECT_EQ(serviceRecords()[0]["version"], 1);
    EXPECT_EQ(saved.id(), json::toQt(serviceRecords()[0]["inspirationId"].get<std::string>()));
    EXPECT_FALSE(await(drafts()->draft(localId)));
    EXPECT_FALSE(entry(QStringLiteral("save:") + localId));
    EXPECT_EQ(await(reads()->get(saved.id(), true)).content(), QStringLiteral("crash"));
}

// The save answers for the text that was sent. If the draft has changed since, removing it would
// lose the newer text.
TEST_F(InspirationDraftsTest, AChangedDraftIsNeverOverwrittenByItsSave) {
    await(drafts()->saveDraft(QStringLiteral("before"), localId, std::nullopt, {}, {}));
    await(drafts()->queueDraft(localId));
    // The draft changes behind the journal's back while the save is under way.
    service().script({.method = QStringLiteral("POST"),
                      .path = QStringLiteral("/api/inspirations"),
                      .times = 1,
                      .status = 200,
                      .envelope = Envelope{.data = Json{{"inspirationId", "x1"},
                                                        {"version", 1},
                                                        {"content", "before"},
                                                        {"recordedAt", 1},
                                                        {"tags", Json::array()}}},
                      .delayMs = 300});
    // The answer is held back for 300 ms, which leaves time to change the draft after the request
    // was built.
    auto syncing = startTask(drafts()->syncDraft(localId, nullptr));
    Json changed = *await(drafts()->draft(localId));
    changed["content"] = "after";
    // Writes straight to the documents, because saveDraft refuses to touch a queued draft.
    await(store()->documents()->put(inspiration_collections::drafts, localId, changed));
    finish(syncing);
    // Must stop here without an error, since the next line rethrows it and needs one.
    ASSERT_TRUE(syncing.error());
    EXPECT_EQ(failureMessage([&] { std::rethrow_exception(syncing.error()); }),
              QStringLiteral("本机原稿已变化，不能覆盖"));
    // The local changes of a finished save happen together or not at all: the newer text and the
    // entry are still there, and the returned record x1 was not stored.
    EXPECT_EQ((*await(drafts()->draft(localId)))["content"], "after");
    EXPECT_TRUE(entry(QStringLiteral("save:") + localId));
    EXPECT_EQ(failureMessage([&] { await(reads()->get(QStringLiteral("x1"), true)); }),
              QStringLiteral("这条记录尚未下载到本机"));
}

// In a run, the commit that ends one delivery also counts the first attempt of the next, which
// saves a separate write. The started delivery is handed on in next and holds its key until it is
// used or dropped.
TEST_F(InspirationDraftsTest, ARunOfDraftsBeginsEachNextDeliveryWithTheCommitBeforeIt) {
    const QStringList ids{QStringLiteral("r1"), QStringLiteral("r2"), QStringLiteral("r3"), QStringLiteral("r4")};
    for (const QString& id : ids) {
        await(drafts()->saveDraft(QStringLiteral("text ") + id, id, std::nullopt, {}, {}));
        await(drafts()->queueDraft(id));
    }
    // Saved but not queued, so it has no entry. It serves below as a next draft that cannot be
    // started.
    await(drafts()->saveDraft(QStringLiteral("not queued"), QStringLiteral("plain"), std::nullopt, {}, {}));
    // Reads the optional without a check, so it may only be asked about drafts whose entry exists.
    const auto attempts = [this](const QString& id) { return (*entry(QStringLiteral("save:") + id))["attempts"]; };
    const auto posts = [] { return service().requests(QStringLiteral("POST"), QStringLiteral("/api/inspirations")); };

    // r1's commit counts r2's attempt and keeps r2's key until r2 is sent.
    DraftDelivered first = await(drafts()->syncDraftThen(ids[0], nullptr, nullptr, ids[1]));
    // The result for r1 carries the started r2. Only one draft ahead is begun, so r3 still has no
    // attempt.
    ASSERT_TRUE(first.next);
    EXPECT_EQ(first.next->localId(), ids[1]);
    EXPECT_FALSE(entry(QStringLiteral("save:r1")));
    EXPECT_EQ(attempts(ids[1]), 1);
    EXPECT_EQ(attempts(ids[2]), 0);
    // While the started delivery holds r2's key, a second delivery of r2 is turned away. Otherwise
    // both could send it.
    EXPECT_EQ(failureMessage([&] { await(drafts()->syncDraft(ids[1], nullptr)); }),
              QStringLiteral("上次操作正在处理中，请稍候"));

    // r2 leaves on that count: a failed send leaves it counted once, and r3 is not begun.
    service().script({.method = QStringLiteral("POST"),
                      .path = QStringLiteral("/api/inspirations"),
                      .times = 1,
                      .status = 500,
                      .envelope = Envelope{.code = 500, .message = "busy"}});
    // Moving next hands over the key and the attempt already counted, so this call sends r2
    // without counting again.
    EXPECT_FALSE(
        failureMessage([&] { await(drafts()->syncDraftThen(ids[1], nullptr, std::move(first.next), ids[2])); })
            .isEmpty());
    // The count stays at 1 after the failure. A second count here would show two attempts for one
    // request.
    EXPECT_EQ(attempts(ids[1]), 1);
    EXPECT_EQ(attempts(ids[2]), 0);
    // One request for r1 and one for r2. The failed r2 did not set off r3.
    EXPECT_EQ(posts().size(), 2);

    // A next draft whose key is in use, or that was never queued, is left to its own delivery.
    {
        // Holds r3's key the way another delivery would, so r2's commit cannot begin it.
        const PendingOperationStore::Release busy = store()->journal()->acquire(QStringLiteral("save:r3"));
        // No started delivery is passed in, which means the last failure freed r2's key and r2 can
        // begin afresh. A busy next draft does not fail the save of r2, it is only left out.
        const DraftDelivered second = await(drafts()->syncDraftThen(ids[1], nullptr, nullptr, ids[2]));
        EXPECT_FALSE(second.next);
        EXPECT_EQ(attempts(ids[2]), 0);
        // Frees the key again. Without this r3 could not be delivered below.
        busy();
    }
    // A next draft without an entry is passed over, and none is made for it: the user has not
    // asked to send it.
    EXPECT_FALSE(await(drafts()->syncDraftThen(ids[2], nullptr, nullptr, QStringLiteral("plain"))).next);
    EXPECT_FALSE(entry(QStringLiteral("save:plain")));

    // A started delivery dropped unused frees its key; the draft goes on its own with its next attempt.
    await(drafts()->saveDraft(QStringLiteral("text r5"), QStringLiteral("r5"), std::nullopt, {}, {}));
    await(drafts()->queueDraft(QStringLiteral("r5")));
    // The commit of r5 starts r4, whose attempt is counted before anything of r4 is sent.
    DraftDelivered last = await(drafts()->syncDraftThen(QStringLiteral("r5"), nullptr, nullptr, ids[3]));
    ASSERT_TRUE(last.next);
    EXPECT_EQ(attempts(ids[3]), 1);
    // Dropping the started delivery has to release the key. If it did not, the sync below would be
    // refused as still in progress.
    last.next.reset();
    EXPECT_EQ(await(drafts()->syncDraft(ids[3], nullptr)).content(), QStringLiteral("text r4"));

    // One record per draft on the service, each under its draft's one request id.
    ASSERT_EQ(serviceRecords().size(), 5u);
    QStringList contents;
    for (const Json& record : serviceRecords()) {
        contents << json::toQt(record["content"].get<std::string>());
    }
    // The order is that of the deliveries, not of the queue: r5 went before r4.
    EXPECT_EQ(contents, (QStringList{"text r1", "text r2", "text r3", "text r5", "text r4"}));
}

// Two listings and a writer run side by side over the same entries. A listing that took an entry's
// change halfway for damage would fail here.
TEST_F(InspirationDraftsTest, ListingsWhileEntriesChangeSeeOneConsistentJournal) {
    QStringList keys;
    for (int i = 0; i < 12; ++i) {
        // Twelve entries run past d9, so the order checked below cannot be a sort by name, which
        // would put d10 before d2.
        const QString id = QStringLiteral("d%1").arg(i);
        await(drafts()->saveDraft(QStringLiteral("text %1").arg(i), id, std::nullopt, {}, {}));
        await(drafts()->queueDraft(id));
        keys << QStringLiteral("save:") + id;
    }
    // A sync counts an attempt on one entry after another while the list pages read the journal.
    auto drafts = startTask(this->drafts()->drafts());
    auto pending = startTask(reads()->pendingWrites());
    // The journal and keys are parameters and not captures. A coroutine keeps copies of its
    // parameters, while captures would go with the temporary lambda at the end of this statement.
    auto counting = startTask([](std::shared_ptr<PendingOperationStore> journal, QStringList keys) -> QCoro::Task<> {
        // The entries are updated one at a time, so the listings can meet a journal in which some
        // are counted and others are not.
        for (const QString& key : keys) {
            auto reading = journal->get(key);
            const Json record = *co_await std::move(reading);
            auto storing = journal->attempted(key, record);
            co_await std::move(storing);
        }
    }(store()->journal(), keys));
    // All three tasks are waited for before any check, so a failed check cannot leave the test
    // with a task still running.
    finish(drafts);
    finish(pending);
    finish(counting);
    // A failed writer would mean the listings had met fewer changes than intended, so it is
    // checked first.
    ASSERT_FALSE(counting.error());
    ASSERT_FALSE(drafts.error()) << failureMessage([&] { std::rethrow_exception(drafts.error()); }).toStdString();
    ASSERT_FALSE(pending.error()) << failureMessage([&] { std::rethrow_exception(pending.error()); }).toStdString();
    // Takes the result out of the task, which is allowed because its error was ruled out above.
    const std::vector<Json> listed = drafts.take();
    ASSERT_EQ(listed.size(), 12u);
    for (const Json& draft : listed) {
        // Counting an attempt must not change the state: each draft is still queued.
        EXPECT_EQ(draft["syncState"], "queued") << draft.dump();
    }
    QStringList pendingKeys;
    for (const Json& record : pending.take()) {
        pendingKeys << json::toQt(record["key"].get<std::string>());
    }
    // The entries come in the order they were queued, d0 to d11, and the counted attempts have not
    // moved them.
    EXPECT_EQ(pendingKeys, keys);
    // A record stored under another key than its own is still refused.
    Json misplaced = *entry(keys[0]);
    // The copy still names save:d0 as its key but is stored under another one, and its count of 99
    // sets it apart from the real entry.
    misplaced["attempts"] = 99;
    // Written past the journal, to the documents directly, so that the entry and its place can
    // disagree.
    await(store()->documents()->put(inspiration_collections::operations, QStringLiteral("elsewhere"), misplaced));
    // One such entry fails the whole listing. Skipping it would hide a request that may still need
    // to be sent.
    EXPECT_EQ(failureMessage([&] { await(reads()->pendingWrites()); }),
              QStringLiteral("本机原请求无法读取，数据已保留，请联系技术支持"));
}

}  // namespace
}  // namespace verdane::test
