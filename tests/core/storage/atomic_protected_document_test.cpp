/*
 * Checks that a JSON document stored as several entries is read back whole or reported as damaged.
 * A write puts down a journal, then base64 chunks under a new id, then a head naming that id, so
 * the head decides which version counts. The tests cut this sequence short with a storage that
 * stops, a disk that fills up and entries damaged by hand, then reopen the document over the same
 * files. VERDANE_HOME selects those files, so it must be set before a store is opened.
 */
#include "core/storage/atomic_protected_document.h"

#include "core/error/app_exceptions.h"
#include "core/error/data_format_exception.h"
#include "core/platform/app_folders.h"
#include "core/storage/platform_protected_key_value_store.h"
#include "core/storage/preferences_store.h"
#include "core/storage/protected_storage_service.h"
#include "core/storage/shared_preferences_storage_service.h"
#include "tests/core/storage/full_filesystem.h"
#include "tests/core/storage/stopping_storage.h"
#include "tests/support/async.h"

#include <QCoroSignal>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::await;

const QString docKey = QStringLiteral("verdane.auth.v146.dGVzdA");

// A document whose JSON text is exactly `bytes` long.
Json documentOfSize(int bytes, char fill = 'x') {
    // The frame around the fill takes 8 bytes, so 720 gives 712 fill characters. `bytes` must be
    // at least 8, or the subtraction wraps to a huge size.
    return Json{{"a", std::string(size_t(bytes - 8), fill)}};  // {"a":"..."}
}

class AtomicProtectedDocumentTest : public ::testing::Test {
protected:
    // The variable is process-wide, so TearDown clears it before the next test can pick up a
    // deleted folder.
    void SetUp() override { qputenv("VERDANE_HOME", home_.path().toUtf8()); }
    void TearDown() override { qunsetenv("VERDANE_HOME"); }

    // The storage a fresh process would build over the same files.
    std::shared_ptr<ProtectedStorageService> freshProtected() {
        auto prefs = await(PreferencesStore::open());
        return std::make_shared<ProtectedStorageService>(std::make_shared<SharedPreferencesStorageService>(prefs),
                                                         std::make_shared<PlatformProtectedKeyValueStore>());
    }
    // Plain storage shows the entries in the preferences, for structure checks.
    std::shared_ptr<PreferencesStore> prefs() { return await(PreferencesStore::open()); }
    std::shared_ptr<StorageService> plain() { return std::make_shared<SharedPreferencesStorageService>(prefs()); }

    // Counts the head, each chunk and a journal if one remains, one file per entry. A folder that
    // does not exist yet counts as 0.
    int secureFiles() const {
        const QString folder = QDir(AppFolders::applicationSupport()).filePath(QStringLiteral("protected_storage"));
        return int(QDir(folder).entryList({QStringLiteral("*.secret")}, QDir::Files).size());
    }

    QTemporaryDir home_;
};

TEST_F(AtomicProtectedDocumentTest, WritesAndReadsBackThroughTheProtectedStore) {
    AtomicProtectedDocument doc(freshProtected(), docKey);
    EXPECT_EQ(await(doc.read()), std::nullopt);
    const Json value = {{"userId", "42"}, {"tokens", {{"access", "a"}, {"refresh", "中文"}}}};
    await(doc.write(value));
    AtomicProtectedDocument reopened(freshProtected(), docKey);
    EXPECT_EQ(await(reopened.read()), value);
    EXPECT_EQ(secureFiles(), 2);  // head and one chunk; no journal left
}

// Holds the document lock until `release` fires.
QCoro::Task<> holdUntil(QTimer* release) {
    // The timer is borrowed, so it has to outlive the task.
    auto fired = qCoro(release, &QTimer::timeout);
    co_await std::move(fired);
}

TEST_F(AtomicProtectedDocumentTest, AWriteNeedsNeitherItsDocumentNorItsCallersStoreToLive) {
    auto store = freshProtected();
    QTimer release;
    release.setSingleShot(true);
    bool held = false;
    auto holding = store->withAuthDocumentLock([&release, &held] {
        held = true;
        return holdUntil(&release);
    });
    // The write must queue behind a lock that is already held.
    ASSERT_TRUE(QTest::qWaitFor([&held] { return held; }, 5000));
    auto document = std::make_unique<AtomicProtectedDocument>(store, docKey);
    // A QCoro task runs as soon as it is called, so the write has already reached the lock when
    // the document is destroyed below.
    auto writing = document->write(Json{{"userId", "42"}});
    // The write waits for the lock; its document is gone, and then the caller's store.
    document.reset();
    // The zero timer fires only once the event loop runs inside the next await, so the lock is
    // still held until then and the document is gone before the write gets past it.
    release.start(0);
    await(std::move(holding));
    // The lock is free now but the write has not been awaited, so from here it has to keep the
    // store alive by itself.
    store.reset();
    await(std::move(writing));
    AtomicProtectedDocument reopened(freshProtected(), docKey);
    EXPECT_EQ(await(reopened.read()), (Json{{"userId", "42"}}));
}

TEST_F(AtomicProtectedDocumentTest, ChunksAreCutAt960Base64Characters) {
    struct Case {
        int bytes;
        int chunks;
        int lastChunk;
    };
    // 720 bytes encode to exactly 960 characters and fill one chunk. Three bytes more spill into a
    // second chunk of 4 characters, and 1440 bytes fill two chunks with no empty third.
    for (const Case& c : {Case{720, 1, 960}, Case{723, 2, 4}, Case{1440, 2, 960}}) {
        auto store = prefs();
        AtomicProtectedDocument doc(std::make_shared<SharedPreferencesStorageService>(store), QStringLiteral("doc"));
        await(doc.write(documentOfSize(c.bytes)));
        const Json head = *json::parse(*store->getString(QStringLiteral("doc.head")));
        // Pins the key order of the head: with sorted keys "bytes" would come before "id".
        EXPECT_EQ(head.dump().substr(0, 7), "{\"id\":\"");
        EXPECT_EQ(head["count"], c.chunks) << c.bytes;
        EXPECT_EQ(head["bytes"], c.bytes);
        const QString id = json::toQt(head["id"].get<std::string>());
        // Chunk keys are the document key, the id from the head and an index from 0, so the last
        // one is count - 1 and index count must not exist.
        const QString last = *store->getString(QStringLiteral("doc.%1.%2").arg(id).arg(c.chunks - 1));
        EXPECT_EQ(last.size(), c.lastChunk) << c.bytes;
        EXPECT_FALSE(store->containsKey(QStringLiteral("doc.%1.%2").arg(id).arg(c.chunks)));
        EXPECT_FALSE(store->containsKey(QStringLiteral("doc.writing")));
        // Without its head the document counts as absent, so the next case starts as a first write
        // although all cases share one folder.
        await(store->remove(QStringLiteral("doc.head")));
    }
}

TEST_F(AtomicProtectedDocumentTest, TooLargeDocumentFailsAndKeepsThePreviousOne) {
    AtomicProtectedDocument doc(plain(), QStringLiteral("doc"));
    const Json previous = {{"v", 1}};
    await(doc.write(previous));
    try {
        // 512 chunks of 720 bytes hold 368640 bytes; one byte more would need chunk 513.
        await(doc.write(documentOfSize(512 * 720 + 1)));
        ADD_FAILURE() << "a 513-chunk document was written";
    } catch (const AuthStorageCorruption&) {
        ADD_FAILURE() << "capacity is not damage";
    } catch (const FormatException& e) {
        EXPECT_EQ(e.message(), QStringLiteral("安全存储容量不足"));
    }
    EXPECT_EQ(await(doc.read()), previous);
}

// Every write step, stopped in turn: reopening yields the whole old or the
// whole new document and leaves no stray entries.
TEST_F(AtomicProtectedDocumentTest, StopAfterAnyWriteStepKeepsOneWholeVersion) {
    // 1500 bytes split into 720 + 720 + 60 and 2000 into 720 + 720 + 560. With equal chunk counts
    // the file count below is the same whichever version survives.
    const Json older = documentOfSize(1500, 'o');  // 3 chunks
    const Json newer = documentOfSize(2000, 'n');  // 3 chunks
    for (bool firstWrite : {false, true}) {
        bool sawNew = false;
        for (int stopAt = 0;; ++stopAt) {
            // A new folder for every stop point, so nothing left by an earlier stop can help or
            // disturb this one.
            QTemporaryDir home;
            qputenv("VERDANE_HOME", home.path().toUtf8());
            if (!firstWrite) {
                await(AtomicProtectedDocument(freshProtected(), docKey).write(older));
            }
            auto stopping = std::make_shared<test::StoppingStorage>(freshProtected());
            // stopAt is the number of changes let through before the storage throws: 0 stops at
            // the journal, 1 at the first chunk.
            stopping->allowedMutations = stopAt;
            bool completed = true;
            try {
                await(AtomicProtectedDocument(stopping, docKey).write(newer));
            } catch (const std::runtime_error&) {
                completed = false;
            }
            // Reads through new objects, as after a restart. The files are counted only after this
            // read, so leftovers may be cleared either by the failed write or by the reopening.
            const std::optional<Json> seen = await(AtomicProtectedDocument(freshProtected(), docKey).read());
            const std::optional<Json> expectedOld = firstWrite ? std::nullopt : std::optional(older);
            EXPECT_TRUE(seen == expectedOld || seen == newer) << "stop at " << stopAt;
            // The switch to the new version happens at one step: once a stop point shows the new
            // document, every later stop point must show it too.
            if (sawNew) {
                EXPECT_EQ(seen, newer) << "went back to the old version at stop " << stopAt;
            }
            sawNew = sawNew || seen == newer;
            // One head and three chunks when a version exists, nothing at all when the first write
            // never took effect.
            EXPECT_EQ(secureFiles(), seen ? 1 + 3 : 0)
                << "leftovers at stop " << stopAt << " first write " << firstWrite;
            if (completed) {
                EXPECT_TRUE(sawNew);
                EXPECT_GE(stopAt, 5);  // journal, 3 chunks, head at least
                break;
            }
            // Ends the otherwise open loop if the write never completes.
            ASSERT_LT(stopAt, 20);
        }
    }
}

// The same on a real disk that fills up: with less and less room each write
// step in turn meets the full disk. Once space is back a fresh process reads
// the whole old or the whole new session, never a damaged one.
TEST_F(AtomicProtectedDocumentTest, FullDiskAtAnyWriteStepKeepsOneWholeVersion) {
    // 64 pages, which leaves room for the older document and for the free pages the loop hands
    // out.
    test::FullFilesystem disk(256 * 1024);
    SKIP_WITHOUT_FULL_FILESYSTEM(disk);
    const Json older = documentOfSize(1500, 'o');  // 3 chunks
    const Json newer = documentOfSize(2000, 'n');  // 3 chunks
    bool sawNew = false;
    for (int freePages = 0;; ++freePages) {
        disk.release();
        const QString home = disk.filePath(QStringLiteral("home"));
        // Also has to succeed in the first round, when the folder does not exist yet; QDir reports
        // true for that.
        ASSERT_TRUE(QDir(home).removeRecursively());
        qputenv("VERDANE_HOME", home.toUtf8());
        await(AtomicProtectedDocument(freshProtected(), docKey).write(older));
        // Filled only after the older document is stored, so just the second write runs short of
        // space.
        disk.fill(freePages * test::FullFilesystem::kPage);
        bool completed = true;
        try {
            await(AtomicProtectedDocument(freshProtected(), docKey).write(newer));
        } catch (const CacheException&) {
            completed = false;
        }
        disk.release();
        // Stays empty if the read throws, so the comparison below fails as well as the damage
        // report.
        std::optional<Json> seen;
        try {
            seen = await(AtomicProtectedDocument(freshProtected(), docKey).read());
        } catch (const AuthStorageCorruption&) {
            ADD_FAILURE() << "damaged after a full disk with " << freePages << " pages free";
        }
        EXPECT_TRUE(seen == older || seen == newer) << freePages << " pages free";
        // Stricter than the stop test above: the result reported to the caller must match what is
        // on disk, so a write that threw may not have taken effect.
        EXPECT_EQ(seen == newer, completed) << freePages << " pages free";
        if (sawNew) {
            EXPECT_EQ(seen, newer) << "went back to the old version with " << freePages << " pages free";
        }
        sawNew = sawNew || seen == newer;
        EXPECT_EQ(secureFiles(), 1 + 3) << "leftovers with " << freePages << " pages free";
        if (completed) {
            EXPECT_GE(freePages, 4);  // journal, 3 chunks and the head's new file at least
            break;
        }
        ASSERT_LT(freePages, 40);
    }
}

TEST_F(AtomicProtectedDocumentTest, HeadWriteThatLandedDespiteAnErrorCountsAsDone) {
    auto stopping = std::make_shared<test::StoppingStorage>(freshProtected());
    // Two changes pass, and the third, the head, is stored but still throws. The write below is
    // not wrapped in a try, so an error that reached the caller would fail the test.
    stopping->failAfterLanding = 2;  // journal, one chunk, then the head
    AtomicProtectedDocument doc(stopping, docKey);
    await(doc.write({{"v", 2}}));
    EXPECT_EQ(await(AtomicProtectedDocument(freshProtected(), docKey).read()), (Json{{"v", 2}}));
    EXPECT_EQ(secureFiles(), 2);
}

// Uses plain preferences instead of the protected store, so a test can read and damage single
// entries under readable keys. The inherited TearDown still clears the variable.
class DamageTest : public AtomicProtectedDocumentTest {
protected:
    // Each call starts over in a fresh folder.
    void SetUp() override {
        caseHome_ = std::make_unique<QTemporaryDir>();
        qputenv("VERDANE_HOME", caseHome_->path().toUtf8());
        store_ = prefs();
        doc_ = std::make_unique<AtomicProtectedDocument>(std::make_shared<SharedPreferencesStorageService>(store_),
                                                         QStringLiteral("doc"));
        // 720 + 280 bytes, so chunk(1) exists for the cases that remove or overwrite it.
        await(doc_->write(documentOfSize(1000)));  // two chunks
        // A snapshot of this first write: chunk() and moveTo() refer to its id even after the
        // document has been written again.
        head_ = *json::parse(*store_->getString(QStringLiteral("doc.head")));
        id_ = json::toQt(head_["id"].get<std::string>());
    }

public:
    // These members are public because the damage functions reach them through a DamageTest
    // reference, which a derived test class may not do with protected ones.
    QString chunk(int i) const { return QStringLiteral("doc.%1.%2").arg(id_).arg(i); }
    void setHead(const Json& head) { await(store_->setString(QStringLiteral("doc.head"), json::dump(head))); }
    // The same chunks under another id, and a head naming it.
    void moveTo(const QString& id) {
        // The chunks are copied intact, so only the form of the id can make the document invalid.
        for (int i = 0; i < head_["count"].get<int>(); ++i) {
            await(store_->setString(QStringLiteral("doc.%1.%2").arg(id).arg(i), *store_->getString(chunk(i))));
        }
        Json h = head_;
        h["id"] = json::toStd(id);
        setHead(h);
    }

    std::unique_ptr<QTemporaryDir> caseHome_;
    std::shared_ptr<PreferencesStore> store_;
    std::unique_ptr<AtomicProtectedDocument> doc_;
    Json head_;
    QString id_;
};

TEST_F(DamageTest, DamageOfAnyKindIsReportedAsAuthStorageCorruption) {
    struct Case {
        const char* name;
        bool headDamage;  // a write fails too, not only a read
        std::function<void(DamageTest&)> damage;
    };
    const std::vector<Case> cases{
        {"bytes disagree", false,
         [](DamageTest& t) {
             // The chunks still hold 1000 bytes, so only the total in the head is wrong.
             Json h = t.head_;
             h["bytes"] = 999;
             t.setHead(h);
         }},
        {"missing chunk", false, [](DamageTest& t) { await(t.store_->remove(t.chunk(1))); }},
        {"961-character chunk", false,
         [](DamageTest& t) { await(t.store_->setString(t.chunk(0), QString(961, u'A'))); }},
        {"empty chunk", false, [](DamageTest& t) { await(t.store_->setString(t.chunk(1), QString())); }},
        {"not base64", false, [](DamageTest& t) { await(t.store_->setString(t.chunk(1), QStringLiteral("!!!!"))); }},
        {"head not json", true,
         [](DamageTest& t) { await(t.store_->setString(QStringLiteral("doc.head"), QStringLiteral("{"))); }},
        {"upper-case id", true,
         [](DamageTest& t) {
             Json h = t.head_;
             h["id"] = t.id_.toUpper().toStdString();
             t.setHead(h);
         }},
        {"id ending in a line feed", true, [](DamageTest& t) { t.moveTo(t.id_ + QStringLiteral("\n")); }},
        {"id ending in a carriage return and line feed", true,
         [](DamageTest& t) { t.moveTo(t.id_ + QStringLiteral("\r\n")); }},
        {"line feed inside the id", true, [](DamageTest& t) { t.moveTo(QString(t.id_).replace(8, 1, u'\n')); }},
        {"count 513", true,
         [](DamageTest& t) {
             // One above the 512 chunks a write accepts. The head alone is enough to refuse it.
             Json h = t.head_;
             h["count"] = 513;
             t.setHead(h);
         }},
        {"count real", true,
         [](DamageTest& t) {
             // Equal in value to the true count of 2, but stored as a real number; only the JSON
             // type is wrong.
             Json h = t.head_;
             h["count"] = 2.0;
             t.setHead(h);
         }},
        {"journal with equal ids", true,
         [](DamageTest& t) {
             // With the head removed afterwards, the journal is the one record left that says
             // which version counts, and here it names the same id as old and new.
             await(t.store_->setString(QStringLiteral("doc.writing"),
                                       json::dump(Json{{"previous", t.head_}, {"next", t.head_}})));
             await(t.store_->remove(QStringLiteral("doc.head")));
         }},
        {"not an object payload", false,
         [](DamageTest& t) {
             // "[1,2,3]" is 7 bytes in one chunk, and the head is adjusted to match. Size and
             // encoding are then right, and only the decoded JSON is of the wrong kind.
             const QByteArray list = QByteArray("[1,2,3]").toBase64();
             Json h = t.head_;
             h["count"] = 1;
             h["bytes"] = 7;
             t.setHead(h);
             await(t.store_->setString(t.chunk(0), QString::fromLatin1(list)));
         }},
    };
    for (const Case& c : cases) {
        // The framework has already run this once; calling it again gives each case an undamaged
        // document in its own folder.
        SetUp();
        c.damage(*this);
        // The damage went through the same store_ that doc_ reads from, so no reopening is needed
        // to see it.
        EXPECT_THROW(await(doc_->read()), AuthStorageCorruption) << c.name;
        if (c.headDamage) {
            EXPECT_THROW(await(doc_->write({{"v", 1}})), AuthStorageCorruption) << c.name;
        } else {
            await(doc_->write({{"v", 1}}));  // a valid head lets a write replace damaged chunks
            EXPECT_EQ(await(doc_->read()), (Json{{"v", 1}})) << c.name;
        }
    }
}

TEST_F(DamageTest, ReplaceDamagedNeedsAnUnchangedDamagedDocument) {
    const DocumentVersion readable = await(doc_->version());
    // The version matches, but a readable document must not be replaced, so the repair is refused.
    EXPECT_FALSE(await(doc_->replaceDamaged({{"v", "repair"}}, readable)));
    EXPECT_EQ(await(doc_->version()), readable);

    await(store_->remove(chunk(1)));
    // Taking the version must work on a damaged document, since a repair has to name the state it
    // saw.
    const DocumentVersion stale = await(doc_->version());
    EXPECT_THROW(await(doc_->read()), AuthStorageCorruption);
    // Another process repairs and rewrites the document meanwhile.
    ASSERT_TRUE(await(doc_->replaceDamaged({{"v", "other"}}, stale)));
    // The same version worked once; after the other repair it no longer matches, so the newer
    // content survives.
    EXPECT_FALSE(await(doc_->replaceDamaged({{"v", "mine"}}, stale)));
    EXPECT_EQ(await(doc_->read()), (Json{{"v", "other"}}));
}

TEST_F(DamageTest, InterruptedRepairOfAHeadlessDocumentIsRepairedNextTime) {
    await(store_->setString(QStringLiteral("doc.head"), QStringLiteral("not a head")));
    const DocumentVersion damaged = await(doc_->version());
    auto stopping = std::make_shared<test::StoppingStorage>(std::make_shared<SharedPreferencesStorageService>(store_));
    stopping->allowedMutations = 2;  // journal and the first chunk
    // The third change, the new head, is refused, which leaves a journal and a chunk behind
    // without a valid head.
    EXPECT_THROW(await(AtomicProtectedDocument(stopping, QStringLiteral("doc")).replaceDamaged({{"v", 1}}, damaged)),
                 std::runtime_error);
    EXPECT_THROW(await(doc_->read()), AuthStorageCorruption);
    // The version is taken again because the interrupted repair may have changed it. This repair
    // must get past the journal left by the first.
    ASSERT_TRUE(await(doc_->replaceDamaged({{"v", 2}}, await(doc_->version()))));
    EXPECT_EQ(await(doc_->read()), (Json{{"v", 2}}));
}

}  // namespace
}  // namespace verdane
