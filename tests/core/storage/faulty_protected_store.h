#pragma once
// The real protected store with faults a test can switch on: a failing read,
// a slow write, and a log of the operations that reached it.
#include "core/storage/platform_protected_key_value_store.h"

#include <QCoroTimer>
#include <QStringList>

#include <chrono>
#include <stdexcept>

namespace verdane::test {

class FaultyProtectedStore : public ProtectedKeyValueStore {
public:
    explicit FaultyProtectedStore(QString folder = {}) : real_(std::move(folder)) {}

    int failReads = 0;                        // the next N reads fail
    std::chrono::milliseconds writeDelay{0};  // applies to the next write only
    QStringList log;                          // "read k", "write k=v", "remove k"

    QCoro::Task<std::optional<QString>> read(QString key) override {
        log.append(QStringLiteral("read ") + key);
        if (failReads > 0) {
            --failReads;
            throw std::runtime_error("secure store unavailable");
        }
        auto reading = real_.read(key);
        co_return co_await std::move(reading);
    }
    QCoro::Task<> write(QString key, QString value) override {
        const auto delay = std::exchange(writeDelay, std::chrono::milliseconds{0});
        if (delay.count() > 0) {
            auto pause = QCoro::sleepFor(delay);
            co_await std::move(pause);
        }
        log.append(QStringLiteral("write ") + key + QLatin1Char('=') + value);
        auto writing = real_.write(key, value);
        co_await std::move(writing);
    }
    QCoro::Task<> remove(QString key) override {
        log.append(QStringLiteral("remove ") + key);
        auto removing = real_.remove(key);
        co_await std::move(removing);
    }

private:
    PlatformProtectedKeyValueStore real_;
};

}  // namespace verdane::test
