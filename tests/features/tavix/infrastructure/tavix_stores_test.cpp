// The draft store and the pending check-in store on the app's real key-value
// store in a temporary folder.
#include "features/tavix/infrastructure/tavix_draft_store.h"
#include "features/tavix/infrastructure/tavix_pending_checkin_store.h"

#include "core/error/app_exceptions.h"
#include "tests/support/async.h"
#include "tests/support/faulty_storage.h"

#include <gtest/gtest.h>

namespace verdane::test {
namespace {

// This instant is 2026-01-01T00:00:00.123Z. The odd 123 milliseconds make the written savedAt show
// whether the fraction of a second survives.
const QDateTime kSavedAt = QDateTime::fromMSecsSinceEpoch(1767225600123, QTimeZone::utc());

class TavixDraftStoreTest : public ::testing::Test {
protected:
    // One storage serves every store a test makes, so a second store can read what the first one
    // wrote, and a fault set here reaches them all.
    std::shared_ptr<FaultyStorage> storage = std::make_shared<FaultyStorage>();
    // Each call builds a new store with nothing in memory yet. The clock is fixed at kSavedAt so
    // that the stored text can be compared exactly.
    std::shared_ptr<TavixDraftStore> store(const QString& user = QStringLiteral("u1")) {
        return std::make_shared<TavixDraftStore>(storage, user, [] { return kSavedAt; });
    }
    // Reads through real(), past the injected faults, so a key listed in failingReads can still be
    // checked here.
    std::optional<QString> stored(const QString& user, const QString& draftId) {
        return await(storage->real().get<QString>(TavixDraftStore::storageKey(user, draftId)));
    }
};

TEST_F(TavixDraftStoreTest, KeysAreBase64UrlOfUserAndDraft) {
    // "u1" is the bytes 75 31, in base64 "dTE=", and the padding is dropped to give "dTE". User
    // and draft id are encoded separately and joined by an underscore, so the colon of
    // "checkin:12" does not appear in the key.
    EXPECT_EQ(TavixDraftStore::storageKey(QStringLiteral("u1"), QStringLiteral("checkin:12")),
              QStringLiteral("tavix_form_draft_v1_dTE_Y2hlY2tpbjoxMg"));
    // An empty user id gives the same key as the user "guest".
    EXPECT_EQ(TavixDraftStore::storageKey(QString(), QStringLiteral("a")),
              TavixDraftStore::storageKey(QStringLiteral("guest"), QStringLiteral("a")));
    // "?>" encodes to "Pz4" in base64url ("Pz4=" in base64 with "+/" and padding).
    EXPECT_EQ(TavixDraftStore::storageKey(QStringLiteral("u"), QStringLiteral("?>?")), QStringLiteral("tavix_form_draft_v1_dQ_Pz4_"));
}

TEST_F(TavixDraftStoreTest, WritesReachStorageInCallOrderAndReadsSeeTheLastSave) {
    auto drafts = store();
    // Holds the writes back until release(), so both saves are under way before either can finish.
    storage->holdWrites = true;
    auto first = startTask(drafts->save(QStringLiteral("d"), Json{{"n", 1}}));
    auto second = startTask(drafts->save(QStringLiteral("d"), Json{{"n", 2}}));
    // Read while both writes wait.
    EXPECT_EQ(await(drafts->load(QStringLiteral("d"))), (Json{{"n", 2}}));
    storage->release();
    finish(first);
    finish(second);
    // Both saves reached storage as writes of their own. The later one did not replace the one
    // still waiting.
    EXPECT_EQ(storage->mutations.size(), 2);
    // The second value must be what is left in storage. Had the writes swapped places, n would be
    // 1 here although memory said 2.
    const std::optional<Json> entry = json::parse(*stored(QStringLiteral("u1"), QStringLiteral("d")));
    // The draft is wrapped in an envelope with its version and the save time in UTC with three
    // digits of milliseconds.
    EXPECT_EQ(*entry, (Json{{"version", 1}, {"savedAt", "2026-01-01T00:00:00.123Z"}, {"data", {{"n", 2}}}}));
}

TEST_F(TavixDraftStoreTest, CopiesCrossTheBoundary) {
    auto drafts = store();
    Json data{{"answers", {{"a", "x"}}}};
    auto saving = drafts->save(QStringLiteral("d"), data);
    // Changed after save() was called but before it is awaited. The save must already hold its own
    // copy, or "changed" would be stored.
    data["answers"]["a"] = "changed";
    await(std::move(saving));
    Json loaded = *await(drafts->load(QStringLiteral("d")));
    // Changes only the caller's copy. If load() handed out the remembered value itself, the next
    // load would give "mutated" instead of "x".
    loaded["answers"]["a"] = "mutated";
    EXPECT_EQ((*await(drafts->load(QStringLiteral("d"))))["answers"]["a"], "x");
    // A new store reads what was written.
    EXPECT_EQ((*await(store()->load(QStringLiteral("d"))))["answers"]["a"], "x");
}

TEST_F(TavixDraftStoreTest, RemoveAndUnseenDraftsReadStorageOnce) {
    auto drafts = store();
    await(drafts->save(QStringLiteral("d"), Json{{"n", 1}}));
    await(drafts->remove(QStringLiteral("d")));
    // From here a read of this key through the faulty storage fails, so the load below gives
    // nullopt only if the store remembers the removal.
    storage->failingReads << TavixDraftStore::storageKey(QStringLiteral("u1"), QStringLiteral("d"));
    EXPECT_EQ(await(drafts->load(QStringLiteral("d"))), std::nullopt) << "answered from memory, storage never read";
    EXPECT_EQ(stored(QStringLiteral("u1"), QStringLiteral("d")), std::nullopt);

    const QString never = TavixDraftStore::storageKey(QStringLiteral("u1"), QStringLiteral("never"));
    // This first load of an unseen draft finds nothing, and the store keeps that absence as an
    // answer. The second load, made with the key failing, has to come from memory.
    EXPECT_EQ(await(drafts->load(QStringLiteral("never"))), std::nullopt);
    storage->failingReads << never;
    EXPECT_EQ(await(drafts->load(QStringLiteral("never"))), std::nullopt);
}

TEST_F(TavixDraftStoreTest, OtherVersionsReadAsNoneAndStay) {
    const QString key = TavixDraftStore::storageKey(QStringLiteral("u1"), QStringLiteral("d"));
    // Three ways to be unreadable: a version other than 1, the right version with data that is a
    // list and no object, and text that is not JSON.
    for (const QString& text : {QStringLiteral(R"({"version":2,"data":{"n":1}})"), QStringLiteral(R"({"version":1,"data":[1]})"),
                                QStringLiteral("not json")}) {
        await(storage->real().set(key, text));
        // A new store for each text is needed, because a store that has loaded the key once
        // answers from memory and would not see the next text.
        EXPECT_EQ(await(store()->load(QStringLiteral("d"))), std::nullopt) << text.toStdString();
        // Reading must not delete or rewrite an entry it cannot use. The text stays exactly as it
        // was.
        EXPECT_EQ(stored(QStringLiteral("u1"), QStringLiteral("d")), text);
    }
}

TEST_F(TavixDraftStoreTest, UsersHaveSeparateDrafts) {
    // The same draft id is saved for three users in turn. With a shared key the last save would
    // win and u1 would read "guest".
    await(store(QStringLiteral("u1"))->save(QStringLiteral("d"), Json{{"who", "u1"}}));
    await(store(QStringLiteral("u2"))->save(QStringLiteral("d"), Json{{"who", "u2"}}));
    await(store(QString())->save(QStringLiteral("d"), Json{{"who", "guest"}}));
    EXPECT_EQ((*await(store(QStringLiteral("u1"))->load(QStringLiteral("d"))))["who"], "u1");
    // Saved under the empty user id and read back under "guest", which are one and the same user
    // to the store.
    EXPECT_EQ((*await(store(QStringLiteral("guest"))->load(QStringLiteral("d"))))["who"], "guest");
}

TEST_F(TavixDraftStoreTest, AFailedWriteFailsOnlyItself) {
    auto drafts = store();
    // Only the key of the draft "bad" fails, so the other save on the same store shows whether the
    // failure spreads.
    storage->failingWrites << TavixDraftStore::storageKey(QStringLiteral("u1"), QStringLiteral("bad"));
    EXPECT_THROW(await(drafts->save(QStringLiteral("bad"), Json{{"n", 1}})), CacheException);
    // This write comes after the failed one in the same store, and must go through although the
    // write before it threw.
    await(drafts->save(QStringLiteral("good"), Json{{"n", 2}}));
    EXPECT_TRUE(stored(QStringLiteral("u1"), QStringLiteral("good")));
}

class TavixPendingCheckinStoreTest : public ::testing::Test {
protected:
    std::shared_ptr<FaultyStorage> storage = std::make_shared<FaultyStorage>();
    // Builds one stored request. A null createdAt leaves the key out altogether, and an empty
    // fingerprint makes the entry invalid for find().
    Json request(qint64 checkin, const char* requestId, const char* createdAt, const char* fingerprint = "fp") {
        Json json{{"checkinId", checkin}, {"requestId", requestId}, {"fingerprint", fingerprint}, {"answers", {{"a", 1}}}};
        if (createdAt) {
            json["createdAt"] = createdAt;
        }
        return json;
    }
    // Writes the list straight to the real storage, one JSON text per entry. The raw texts come
    // first, so a reader meets the broken entries before the good ones.
    void storeList(const QString& key, const QList<Json>& entries, const QStringList& raw = {}) {
        QStringList texts = raw;
        for (const Json& each : entries) {
            texts.append(json::dump(each));
        }
        await(storage->real().set(key, texts));
    }
};

TEST_F(TavixPendingCheckinStoreTest, KeysPerUser) {
    EXPECT_EQ(TavixPendingCheckinStore::key(QStringLiteral("u1")), QStringLiteral("user_u1_pending_tavix_checkins_v1"));
    // No user and an empty user id share the guest list.
    EXPECT_EQ(TavixPendingCheckinStore::key(std::nullopt), QStringLiteral("guest_pending_tavix_checkins_v1"));
    EXPECT_EQ(TavixPendingCheckinStore::key(QString()), QStringLiteral("guest_pending_tavix_checkins_v1"));
}

TEST_F(TavixPendingCheckinStoreTest, FindsTheNewestValidRequest) {
    const TavixPendingCheckinStore store(storage, QStringLiteral("u1"));
    EXPECT_EQ(await(store.find(7)), std::nullopt);
    // For check-in 7 the latest date belongs to "nofp", but its fingerprint is empty and it is
    // passed over. Of the two left, January 2 beats January 1, so "new" is found. The dates come
    // with and without milliseconds, and both forms must be read.
    storeList(store.key(), {request(7, "old", "2026-01-01T00:00:00Z"), request(7, "new", "2026-01-02T00:00:00.000Z"),
                            request(0, "zero", "2026-01-03T00:00:00Z"), request(7, "nofp", "2026-01-04T00:00:00Z", "")},
              {QStringLiteral("not json"), QStringLiteral("[1]")});
    EXPECT_EQ(await(store.find(7))->requestId, QStringLiteral("new"));
    // Another user's list is never read.
    EXPECT_EQ(await(TavixPendingCheckinStore(storage, QStringLiteral("u2")).find(7)), std::nullopt);
}

TEST_F(TavixPendingCheckinStoreTest, RemoveDropsTheRequestAndTheUnreadable) {
    const TavixPendingCheckinStore store(storage, QStringLiteral("u1"));
    await(store.remove(QStringLiteral("none")));
    // Removing from a list that does not exist leaves an empty list in storage, not a missing key:
    // nullopt would not equal an empty QStringList.
    EXPECT_EQ(await(storage->real().get<QStringList>(store.key())), QStringList());

    // Six entries go in and two stay. Both "same" entries go, though their check-ins differ, since
    // removal matches the request id alone. The broken text and the entry with check-in 0 are
    // dropped along the way.
    storeList(store.key(), {request(7, "same", "2026-01-01T00:00:00Z"), request(8, "same", "2026-01-02T00:00:00Z"),
                            request(9, "keep", nullptr), request(10, "later", "2026-01-05T00:00:00Z"),
                            request(0, "zero", "2026-01-03T00:00:00Z")},
              {QStringLiteral("not json")});
    await(store.remove(QStringLiteral("same")));
    const QStringList kept = *await(storage->real().get<QStringList>(store.key()));
    ASSERT_EQ(kept.size(), 2);
    // The list is written back newest first: "later" stood after "keep" but now leads, as the
    // entry without a date counts as the oldest.
    const Json later = *json::parse(kept[0]);
    const Json undated = *json::parse(kept[1]);
    EXPECT_EQ(later["requestId"], "later");
    // A missing createdAt is read as the epoch and written out as such.
    EXPECT_EQ(undated["createdAt"], "1970-01-01T00:00:00.000Z");
    QStringList keys;
    for (const auto& [key, value] : undated.items()) {
        keys.append(QString::fromStdString(key));
    }
    // The entry went in with four keys and comes back with nine in this fixed order. Kept entries
    // are thus written anew from their decoded form, not copied as text.
    EXPECT_EQ(keys, (QStringList{"checkinId", "requestId", "definitionRevision", "answers", "requestFeedback",
                                 "openPaidQuoteAfterSubmit", "fingerprint", "feedbackRequestId", "createdAt"}));
    EXPECT_TRUE(undated["feedbackRequestId"].is_null());
}

}  // namespace
}  // namespace verdane::test
