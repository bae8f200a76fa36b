/*
 * Drives the service that sends sign-in keys to a secure store and other keys to plain
 * preferences, using real files under a temporary home. The fixture stacks a preferences store, a
 * plain service over it and a FaultyProtectedStore beneath the service under test. Tests call the
 * service, then look at the layers below it: the preferences, the secure store's log or the files
 * on disk. Calling reopen() replaces all of these objects but keeps the files, so values read
 * afterwards have to come from disk.
 */
#include "core/storage/protected_storage_service.h"

#include "core/error/app_exceptions.h"
#include "core/platform/app_folders.h"
#include "core/storage/preferences_store.h"
#include "core/storage/shared_preferences_storage_service.h"
#include "tests/core/storage/faulty_protected_store.h"
#include "tests/support/async.h"

#include <QCryptographicHash>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace verdane {
namespace {

using test::await;

// The mask drops the file type bits, so a regular file's 0100600 comes back as 0600. A failed stat
// is recorded without ending the test.
unsigned modeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    return info.st_mode & 0777;
}

class ProtectedStorageServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Has to come before reopen(), because the stores find their files through this variable.
        qputenv("VERDANE_HOME", home_.path().toUtf8());
        reopen();
    }
    void TearDown() override { qunsetenv("VERDANE_HOME"); }

    // A new process's view: fresh instances over the same files.
    void reopen() {
        // The rest is rebuilt in dependency order: plain_ needs the new prefs_, and the service
        // needs both stores. The new secure_ starts with its own log, failReads and writeDelay, so
        // a test that needs a fault sets it after this call.
        service_.reset();
        prefs_ = await(PreferencesStore::open());
        plain_ = std::make_shared<SharedPreferencesStorageService>(prefs_);
        secure_ = std::make_shared<test::FaultyProtectedStore>();
        service_ = std::make_shared<ProtectedStorageService>(plain_, secure_);
    }
    // Catches CacheException alone, so another exception type still fails the test. The fallback
    // text makes a missing exception show up as a readable mismatch.
    QString cacheMessage(QCoro::Task<std::optional<QString>> task) {
        try {
            await(std::move(task));
        } catch (const CacheException& e) {
            return e.message();
        }
        return QStringLiteral("<no CacheException>");
    }

    // Declared first and so destroyed last: the folder outlives the stores that work in it.
    QTemporaryDir home_;
    std::shared_ptr<PreferencesStore> prefs_;
    std::shared_ptr<SharedPreferencesStorageService> plain_;
    std::shared_ptr<test::FaultyProtectedStore> secure_;
    std::shared_ptr<ProtectedStorageService> service_;
};

TEST_F(ProtectedStorageServiceTest, ProtectedKeysAreExactlyTheSignInSecrets) {
    struct Case {
        const char* key;
        bool protectedKey;
    };
    // The document prefix counts even with nothing after it, while v145 does not. Token names must
    // match whole, so access_token_2 stays plain.
    for (const Case& c :
         {Case{"access_token", true}, Case{"refresh_token", true}, Case{"verdane.auth.v146.abc.head", true},
          Case{"verdane.auth.v146.", true}, Case{"verdane.auth.v145.x", false}, Case{"access_token_2", false},
          Case{"language_code", false}}) {
        EXPECT_EQ(ProtectedStorageService::isProtectedKey(QString::fromLatin1(c.key)), c.protectedKey) << c.key;
    }
}

TEST_F(ProtectedStorageServiceTest, PlainKeysGoToThePreferencesUnchanged) {
    await(service_->set(QStringLiteral("language_code"), QStringLiteral("zh")));
    await(service_->set(QStringLiteral("count"), 3));
    EXPECT_EQ(prefs_->getString(QStringLiteral("language_code")), QStringLiteral("zh"));
    EXPECT_EQ(await(service_->get<qint64>(QStringLiteral("count"))), 3);
    // The log also records reads, so an empty one shows that neither the sets nor the get above
    // reached the secure store.
    EXPECT_TRUE(secure_->log.isEmpty());
}

TEST_F(ProtectedStorageServiceTest, LegacyPlainSecretMovesToTheSecureStoreOnFirstRead) {
    // Written straight to the preferences, since the service would have put this key in the secure
    // store.
    await(prefs_->setString(QStringLiteral("refresh_token"), QStringLiteral("legacy-refresh")));
    EXPECT_EQ(await(service_->get<QString>(QStringLiteral("refresh_token"))), QStringLiteral("legacy-refresh"));
    EXPECT_FALSE(prefs_->containsKey(QStringLiteral("refresh_token")));

    reopen();
    // These preferences were loaded afresh, so the deletion had reached the disk, and the value
    // below can only come from the secure store.
    EXPECT_FALSE(prefs_->containsKey(QStringLiteral("refresh_token")));
    EXPECT_EQ(await(service_->get<QString>(QStringLiteral("refresh_token"))), QStringLiteral("legacy-refresh"));
}

TEST_F(ProtectedStorageServiceTest, SecureCopyWinsAndThePlainCopyIsDeleted) {
    await(service_->set(QStringLiteral("access_token"), QStringLiteral("secure")));
    await(prefs_->setString(QStringLiteral("access_token"), QStringLiteral("stale-plain")));
    // Without this the service would answer access_token from memory, and the plain copy written
    // behind its back would go unnoticed.
    reopen();
    EXPECT_EQ(await(service_->get<QString>(QStringLiteral("access_token"))), QStringLiteral("secure"));
    EXPECT_FALSE(prefs_->containsKey(QStringLiteral("access_token")));
}

TEST_F(ProtectedStorageServiceTest, NonTextTypeFailsAtOnceWithoutWaitingForTheChain) {
    secure_->writeDelay = std::chrono::milliseconds(300);
    auto slowWrite = service_->set(QStringLiteral("access_token"), QStringLiteral("a"));
    auto wrongType = service_->get<qint64>(QStringLiteral("access_token"));
    // The type is checked before the call joins the queue, so the error is there at once although
    // the write issued earlier still has its 300 ms delay to run.
    EXPECT_TRUE(wrongType.isReady());
    // cacheMessage takes only text tasks, so this adapter awaits the integer one and lets its
    // exception through. The task is a parameter, which keeps it alive in the coroutine's own
    // frame.
    EXPECT_EQ(cacheMessage([](QCoro::Task<std::optional<qint64>> t) -> QCoro::Task<std::optional<QString>> {
                  co_await std::move(t);
                  co_return std::nullopt;
              }(std::move(wrongType))),
              QStringLiteral("Protected value for key access_token must be a String, not int."));
    // Shows that the error above really overtook the write. The write is then awaited so that it
    // does not run on into the next step.
    EXPECT_FALSE(slowWrite.isReady());
    await(std::move(slowWrite));
    try {
        await(service_->set(QStringLiteral("verdane.auth.v146.x"), true));
        ADD_FAILURE() << "a boolean protected value was accepted";
    } catch (const CacheException& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Protected value for key verdane.auth.v146.x must be a String, not bool."));
    }
}

TEST_F(ProtectedStorageServiceTest, BackToBackWritesReachTheStoreInIssueOrder) {
    secure_->writeDelay = std::chrono::milliseconds(200);
    auto first = service_->set(QStringLiteral("access_token"), QStringLiteral("first"));
    auto second = service_->set(QStringLiteral("access_token"), QStringLiteral("second"));
    // Awaited in reverse on purpose: the order in the store follows the calls to set, not the
    // order in which callers wait.
    await(std::move(second));
    await(std::move(first));
    EXPECT_EQ(secure_->log,
              (QStringList{QStringLiteral("write access_token=first"), QStringLiteral("write access_token=second")}));
    reopen();
    EXPECT_EQ(await(service_->get<QString>(QStringLiteral("access_token"))), QStringLiteral("second"));
}

TEST_F(ProtectedStorageServiceTest, ResolvedKeysAnswerFromMemory) {
    await(service_->set(QStringLiteral("access_token"), QStringLiteral("t")));
    // Removing a key that was never stored succeeds and leaves it known as absent, so containsKey
    // below can answer without asking the store.
    await(service_->remove(QStringLiteral("refresh_token")));
    secure_->log.clear();
    EXPECT_EQ(await(service_->get<QString>(QStringLiteral("access_token"))), QStringLiteral("t"));
    EXPECT_FALSE(await(service_->containsKey(QStringLiteral("refresh_token"))));
    EXPECT_TRUE(secure_->log.isEmpty()) << secure_->log.join(u',').toStdString();
}

TEST_F(ProtectedStorageServiceTest, OneFailedReadDoesNotFailLaterReads) {
    await(service_->set(QStringLiteral("access_token"), QStringLiteral("kept")));
    // Empties the service's memory; otherwise the get would never reach the store and meet the
    // failure.
    reopen();
    secure_->failReads = 1;
    EXPECT_EQ(cacheMessage(service_->get<QString>(QStringLiteral("access_token"))),
              QStringLiteral("Failed to read protected value for key: access_token. Error: secure store unavailable"));
    // Same service, no reopen: the failure was neither remembered as the key's answer nor left
    // blocking the reads queued after it.
    EXPECT_EQ(await(service_->get<QString>(QStringLiteral("access_token"))), QStringLiteral("kept"));
}

TEST_F(ProtectedStorageServiceTest, DocumentLockDropsCachedDocumentKeysOnly) {
    const QString doc = QStringLiteral("verdane.auth.v146.k.head");
    await(service_->set(doc, QStringLiteral("v1")));
    await(service_->set(QStringLiteral("access_token"), QStringLiteral("t")));
    // Another process rewrites the document behind this one's cache.
    test::FaultyProtectedStore other;
    await(other.write(doc, QStringLiteral("v2")));
    // Still v1, because outside the lock a resolved key is answered from memory and the other
    // instance's write is not noticed.
    EXPECT_EQ(await(service_->get<QString>(doc)), QStringLiteral("v1"));
    secure_->log.clear();
    // The get is issued inside the action, when the lock is held and the cached document keys are
    // already dropped, so it goes back to the store and finds v2.
    const QString seen = await(service_->withAuthDocumentLock([this, doc] {
        return [](QCoro::Task<std::optional<QString>> reading) -> QCoro::Task<QString> {
            co_return (co_await std::move(reading)).value_or(QString());
        }(service_->get<QString>(doc));
    }));
    EXPECT_EQ(seen, QStringLiteral("v2"));
    EXPECT_EQ(await(service_->get<QString>(QStringLiteral("access_token"))), QStringLiteral("t"));
    // A single read in the log: the document was fetched again, while access_token still came from
    // memory.
    EXPECT_EQ(secure_->log, QStringList{QStringLiteral("read ") + doc});
    EXPECT_TRUE(QFile::exists(ProtectedStorageService::documentLockPath()));
    // The lock file stays behind after release and holds no content.
    EXPECT_EQ(QFileInfo(ProtectedStorageService::documentLockPath()).size(), 0);
}

TEST_F(ProtectedStorageServiceTest, LockIsReleasedWhenTheActionFails) {
    EXPECT_THROW(await(service_->withAuthDocumentLock([]() -> QCoro::Task<> {
                     throw std::runtime_error("action failed");
                     // Makes the lambda a coroutine, so the exception travels through the returned
                     // task instead of leaving the call directly.
                     co_return;
                 })),
                 std::runtime_error);
    // A second action can run to its end only if the failed one gave the lock back.
    const int value = await(service_->withAuthDocumentLock([]() -> QCoro::Task<int> { co_return 7; }));
    EXPECT_EQ(value, 7);
}

TEST_F(ProtectedStorageServiceTest, NoStoredSecretAppearsInAnyFile) {
    const QString secret = QStringLiteral("S3cret-Token-Value-8f2a91c4");
    await(service_->set(QStringLiteral("access_token"), secret));
    await(service_->set(QStringLiteral("verdane.auth.v146.doc.head"),
                        QStringLiteral("{\"token\":\"") + secret + QStringLiteral("\"}")));
    await(prefs_->setString(QStringLiteral("refresh_token"), secret));                  // a legacy plain copy...
    EXPECT_EQ(await(service_->get<QString>(QStringLiteral("refresh_token"))), secret);  // ...is moved
    await(service_->set(QStringLiteral("language_code"), QStringLiteral("en")));

    const QByteArray raw = secret.toUtf8();
    // The encodings a leak could take: UTF-8, both base64 alphabets, and the string's UTF-16
    // memory, where the 27 characters take 54 bytes.
    const QList<QByteArray> forms{raw, raw.toBase64(),
                                  raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals),
                                  QByteArray(reinterpret_cast<const char*>(secret.utf16()), secret.size() * 2)};
    int files = 0;
    QDirIterator it(home_.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
        const QByteArray content = file.readAll();
        ++files;
        for (const QByteArray& form : forms) {
            EXPECT_FALSE(content.contains(form)) << file.fileName().toStdString() << " holds " << form.constData();
        }
        // Key names must stay out of the contents too, not only the values.
        EXPECT_FALSE(content.contains("access_token")) << file.fileName().toStdString();
    }
    EXPECT_GE(files, 4);  // preferences, key file, two sealed values
}

TEST_F(ProtectedStorageServiceTest, KeyFileAndValuesAreOwnerOnly) {
    await(service_->set(QStringLiteral("access_token"), QStringLiteral("x")));
    const QString folder = QDir(AppFolders::applicationSupport()).filePath(QStringLiteral("protected_storage"));
    EXPECT_EQ(modeOf(folder), 0700);
    QDirIterator it(folder, QDir::Files);
    int count = 0;
    while (it.hasNext()) {
        ++count;
        const QString path = it.next();
        EXPECT_EQ(modeOf(path), 0600) << path.toStdString();
    }
    // One stored value gives two files: the key file and the sealed value.
    EXPECT_EQ(count, 2);
}

}  // namespace
}  // namespace verdane

namespace verdane {
namespace {

TEST_F(ProtectedStorageServiceTest, SealedFilesThatWereAlteredOrMovedAreRefused) {
    await(service_->set(QStringLiteral("access_token"), QStringLiteral("a-value")));
    await(service_->set(QStringLiteral("refresh_token"), QStringLiteral("r-value")));
    const QDir folder(QDir(AppFolders::applicationSupport()).filePath(QStringLiteral("protected_storage")));
    // A value's file is named by the hex SHA-256 of its key plus ".secret", which lets the test
    // find each file without asking the store.
    auto fileOf = [&](const char* key) {
        return folder.filePath(
            QString::fromLatin1(QCryptographicHash::hash(QByteArray(key), QCryptographicHash::Sha256).toHex()) +
            QStringLiteral(".secret"));
    };
    // The refresh token's file put in place of the access token's.
    ASSERT_TRUE(QFile::remove(fileOf("access_token")));
    // QFile::copy does not overwrite, hence the removal first. The copied file is itself intact,
    // so its refusal shows that a sealed value is tied to the key it was stored under.
    ASSERT_TRUE(QFile::copy(fileOf("refresh_token"), fileOf("access_token")));
    reopen();
    EXPECT_TRUE(cacheMessage(service_->get<QString>(QStringLiteral("access_token")))
                    .startsWith(QStringLiteral("Failed to read protected value for key: access_token.")));

    QFile file(fileOf("refresh_token"));
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Flips only the lowest bit of the last byte, for example 0x41 to 0x40, so the length stays
    // the same and the content alone gives the change away.
    bytes[bytes.size() - 1] = char(bytes[bytes.size() - 1] ^ 1);
    // readAll left the position at the end; without going back, the write would append a second
    // copy.
    file.seek(0);
    file.write(bytes);
    file.close();
    EXPECT_TRUE(cacheMessage(service_->get<QString>(QStringLiteral("refresh_token")))
                    .startsWith(QStringLiteral("Failed to read protected value for key: refresh_token.")));
}

}  // namespace
}  // namespace verdane
