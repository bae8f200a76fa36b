/*
 * Checks the storage service that passes typed values on to a preferences file. Each test gets its
 * own store on p.json in a temporary folder, writes and reads through the service, and in places
 * asks the store directly to confirm what arrived. Failures are expected as CacheException with a
 * message naming the operation and the key, which cacheMessage turns into text to compare.
 */
#include "core/storage/shared_preferences_storage_service.h"

#include "core/error/app_exceptions.h"
#include "core/storage/preferences_store.h"
#include "tests/support/async.h"

#include <QDir>
#include <QTemporaryDir>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace verdane {
namespace {

using test::await;

class SharedPreferencesStorageServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        store_ = await(PreferencesStore::open(QDir(dir_.path()).filePath(QStringLiteral("p.json"))));
        service_ = std::make_unique<SharedPreferencesStorageService>(store_);
    }
    // A template because the tasks passed in have different result types, from qint64 and
    // QVariantMap to none at all.
    template <typename Task>
    QString cacheMessage(Task&& task) {
        try {
            await(std::forward<Task>(task));
        } catch (const CacheException& e) {
            return e.message();
        }
        return QStringLiteral("<no CacheException>");
    }
    QTemporaryDir dir_;
    std::shared_ptr<PreferencesStore> store_;
    std::unique_ptr<SharedPreferencesStorageService> service_;
};

TEST_F(SharedPreferencesStorageServiceTest, AbsentKeyGivesNothingForEveryType) {
    const QString key = QStringLiteral("absent");
    // An empty optional and not a default value, so a caller can tell a missing key from a stored
    // 0, false or empty list.
    EXPECT_EQ(await(service_->get<QString>(key)), std::nullopt);
    EXPECT_EQ(await(service_->get<qint64>(key)), std::nullopt);
    EXPECT_EQ(await(service_->get<double>(key)), std::nullopt);
    EXPECT_EQ(await(service_->get<bool>(key)), std::nullopt);
    EXPECT_EQ(await(service_->get<QStringList>(key)), std::nullopt);
    EXPECT_FALSE(await(service_->containsKey(key)));
}

TEST_F(SharedPreferencesStorageServiceTest, ValuesRoundTripThroughThePreferencesStore) {
    await(service_->set(QStringLiteral("s"), QStringLiteral("text")));
    await(service_->set(QStringLiteral("i"), 42));
    await(service_->set(QStringLiteral("d"), 0.25));
    await(service_->set(QStringLiteral("b"), false));
    await(service_->set(QStringLiteral("l"), QStringList{QStringLiteral("x")}));
    EXPECT_EQ(await(service_->get<QString>(QStringLiteral("s"))), QStringLiteral("text"));
    EXPECT_EQ(await(service_->get<qint64>(QStringLiteral("i"))), 42);
    EXPECT_EQ(await(service_->get<double>(QStringLiteral("d"))), 0.25);
    // The optional holds false here, which is not the same as being empty; containsKey below
    // confirms that a stored false counts as present.
    EXPECT_EQ(await(service_->get<bool>(QStringLiteral("b"))), false);
    EXPECT_EQ(await(service_->get<QStringList>(QStringLiteral("l"))), QStringList{QStringLiteral("x")});
    EXPECT_EQ(store_->getInt(QStringLiteral("i")), 42);
    EXPECT_TRUE(await(service_->containsKey(QStringLiteral("b"))));
}

TEST_F(SharedPreferencesStorageServiceTest, FailuresNameTheOperationAndKey) {
    await(service_->set(QStringLiteral("name"), QStringLiteral("twelve")));
    const QString wrongType = cacheMessage(service_->get<qint64>(QStringLiteral("name")));
    // Only the start is compared: the rest of the message comes from the mismatch itself, while
    // the unsupported type below has a fixed text.
    EXPECT_TRUE(wrongType.startsWith(QStringLiteral("Failed to get value for key: name. Error: ")))
        << wrongType.toStdString();

    EXPECT_EQ(
        cacheMessage(service_->get<QVariantMap>(QStringLiteral("name"))),
        QStringLiteral(
            "Failed to get value for key: name. Error: Unsupported operation: Type QVariantMap is not supported"));

    EXPECT_EQ(cacheMessage(service_->set(QStringLiteral("map"), QVariantMap{{QStringLiteral("a"), 1}})),
              QStringLiteral(
                  "Failed to set value for key: map. Error: Unsupported operation: Type QVariantMap is not supported"));
    // The refused value left no entry behind.
    EXPECT_FALSE(store_->containsKey(QStringLiteral("map")));
}

TEST_F(SharedPreferencesStorageServiceTest, RemoveOfAbsentKeySucceeds) {
    // Completes without an exception, so callers need not check for the key first.
    await(service_->remove(QStringLiteral("never-stored")));
    await(service_->set(QStringLiteral("k"), true));
    await(service_->remove(QStringLiteral("k")));
    EXPECT_FALSE(await(service_->containsKey(QStringLiteral("k"))));
}

TEST_F(SharedPreferencesStorageServiceTest, DiskFailureOfAWriteIsACacheException) {
    // Opened before p.json exists as a file, so opening succeeds. The write on the next line then
    // puts a file where this path needs a folder, and later writes through blocked cannot reach
    // the disk.
    auto blocked = await(PreferencesStore::open(QDir(dir_.path()).filePath(QStringLiteral("p.json/inner.json"))));
    await(store_->setBool(QStringLiteral("occupy"), true));  // p.json is now a file
    SharedPreferencesStorageService service(blocked);
    const QString message = cacheMessage(service.set(QStringLiteral("k"), QStringLiteral("v")));
    EXPECT_TRUE(message.startsWith(QStringLiteral("Failed to set value for key: k. Error: "))) << message.toStdString();
    // The key was never saved to disk, yet the removal reports a failure too, with the wording for
    // removals.
    const QString removal = cacheMessage(service.remove(QStringLiteral("k")));
    EXPECT_TRUE(removal.startsWith(QStringLiteral("Failed to remove key: k. Error: "))) << removal.toStdString();
}

}  // namespace
}  // namespace verdane
