#pragma once
// The app's key-value store in a temporary folder, and a StorageService over
// it that fails the reads or writes of chosen keys like a full disk would,
// and can hold every write open until the test lets it go. Made with
// make_shared: a call still running keeps it alive.
//
//   FaultyStorage storage;
//   storage.failingWrites << "user_u1_plugin_read_aloud_enabled";
//   storage.holdWrites = true;  ...  storage.release();
#include "core/error/app_exceptions.h"
#include "core/storage/preferences_store.h"
#include "core/storage/shared_preferences_storage_service.h"
#include "core/storage/storage_service.h"
#include "tests/support/async.h"

#include <QCoroSignal>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>

namespace verdane::test {

class FaultyStorage : public StorageService, public std::enable_shared_from_this<FaultyStorage> {
public:
    // Opens the store under a fresh VERDANE_HOME, set while the storage lives.
    FaultyStorage() : home_(std::make_unique<QTemporaryDir>()), previousHome_(qgetenv("VERDANE_HOME")) {
        qputenv("VERDANE_HOME", home_->path().toUtf8());
        preferences_ = await(PreferencesStore::open());
        real_ = std::make_shared<SharedPreferencesStorageService>(preferences_);
        gate_.setSingleShot(true);
    }
    ~FaultyStorage() override {
        if (previousHome_.isEmpty()) {
            qunsetenv("VERDANE_HOME");
        } else {
            qputenv("VERDANE_HOME", previousHome_);
        }
    }

    QSet<QString> failingReads;
    QSet<QString> failingWrites;
    // Writes and removals (reads) wait until release().
    bool holdWrites = false;
    bool holdReads = false;
    // Keys written or removed, in the order the real store took them.
    QStringList mutations;

    int held() const { return held_; }
    // Lets every held call go on, and later ones pass at once.
    void release() {
        holdWrites = false;
        holdReads = false;
        gate_.start(0);
    }
    StorageService& real() { return *real_; }
    const std::shared_ptr<PreferencesStore>& preferences() const { return preferences_; }

    QCoro::Task<std::optional<StorageValue>> getValue(QString key, StorageType type) override {
        const auto self = shared_from_this();
        auto waiting = wait(holdReads);
        co_await std::move(waiting);
        if (failingReads.contains(key)) {
            throw CacheException(QStringLiteral("Failed to get value for key: ") + key + QStringLiteral(". Error: disk"));
        }
        auto reading = real_->getValue(std::move(key), std::move(type));
        co_return co_await std::move(reading);
    }
    QCoro::Task<> setValue(QString key, StorageValue value) override {
        const auto self = shared_from_this();
        auto waiting = wait(holdWrites);
        co_await std::move(waiting);
        if (failingWrites.contains(key)) {
            throw CacheException(QStringLiteral("Failed to set value for key: ") + key + QStringLiteral(". Error: disk full"));
        }
        auto writing = real_->setValue(key, std::move(value));
        co_await std::move(writing);
        mutations << key;
    }
    QCoro::Task<> remove(QString key) override {
        const auto self = shared_from_this();
        auto waiting = wait(holdWrites);
        co_await std::move(waiting);
        if (failingWrites.contains(key)) {
            throw CacheException(QStringLiteral("Failed to remove key: ") + key + QStringLiteral(". Error: disk full"));
        }
        auto removing = real_->remove(key);
        co_await std::move(removing);
        mutations << key;
    }
    QCoro::Task<bool> containsKey(QString key) override {
        const auto self = shared_from_this();
        auto checking = real_->containsKey(std::move(key));
        co_return co_await std::move(checking);
    }

private:
    QCoro::Task<> wait(bool hold) {
        if (!hold) {
            co_return;
        }
        ++held_;
        auto opened = qCoro(&gate_, &QTimer::timeout);
        co_await std::move(opened);
        --held_;
    }

    std::unique_ptr<QTemporaryDir> home_;
    QByteArray previousHome_;
    std::shared_ptr<PreferencesStore> preferences_;
    std::shared_ptr<StorageService> real_;
    QTimer gate_;
    int held_ = 0;
};

}  // namespace verdane::test
