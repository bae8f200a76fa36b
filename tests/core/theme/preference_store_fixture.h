#pragma once
// A key-value store in memory standing in for the storage service in these
// tests: records writes, can be told to fail, and can hold each write open.
#include "core/error/app_exceptions.h"
#include "core/theme/app_preference_store.h"

#include <QCoroTimer>

#include <chrono>
#include <map>

namespace verdane::test {

struct MemoryPreferenceStore {
    std::map<QString, QVariant> values;
    int writes = 0;
    bool fail = false;
    std::chrono::milliseconds delay{0};

    std::shared_ptr<AppPreferenceStore> store() {
        auto s = std::make_shared<AppPreferenceStore>();
        s->set = [this](QString key, QVariant value) { return set(std::move(key), std::move(value)); };
        return s;
    }

    QCoro::Task<> set(QString key, QVariant value) {
        if (delay.count() > 0) {
            auto pause = QCoro::sleepFor(delay);
            co_await std::move(pause);
        }
        if (fail) {
            throw CacheException(QStringLiteral("Failed to set value for key: ") + key +
                                 QStringLiteral(". Error: disk full"));
        }
        ++writes;
        values[key] = value;
    }
};

}  // namespace verdane::test

namespace verdane::test {

// Runs a task that may throw and rethrows its failure here. (QCoro's waitFor
// never returns when the awaited task fails.)
template <typename T>
T awaitRethrowing(QCoro::Task<T>&& task) {
    std::exception_ptr failure;
    auto guarded = [](QCoro::Task<T> inner, std::exception_ptr& out) -> QCoro::Task<std::optional<T>> {
        try {
            co_return co_await std::move(inner);
        } catch (...) {
            out = std::current_exception();
            co_return std::nullopt;
        }
    };
    std::optional<T> result = QCoro::waitFor(guarded(std::move(task), failure));
    if (failure) {
        std::rethrow_exception(failure);
    }
    return std::move(*result);
}

inline void awaitRethrowing(QCoro::Task<>&& task) {
    std::exception_ptr failure;
    auto guarded = [](QCoro::Task<> inner, std::exception_ptr& out) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (...) {
            out = std::current_exception();
        }
    };
    QCoro::waitFor(guarded(std::move(task), failure));
    if (failure) {
        std::rethrow_exception(failure);
    }
}

}  // namespace verdane::test
