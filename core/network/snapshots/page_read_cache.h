#pragma once
// Cache-first reads for views that load imperatively (paged lists, inboxes).
// `refresh` runs a read live while recording its GET answers and keeps the
// recording under the caller's key; `cached` answers the same read from that
// recording without the network. Recordings belong to one account of one
// server (see read_snapshot_store.h).
//
//   auto cache = PageReadCache::forAccount(database, baseUrl, userId);  // null for a guest
//   std::optional<Page> shown = co_await cache->cached(key, [&] { return loadPage(2); });
//   Page fresh = co_await cache->refresh(key, [&] { return loadPage(2); });
#include "core/di/provider.h"
#include "core/network/snapshots/read_failures.h"
#include "core/network/snapshots/read_snapshot.h"
#include "core/network/snapshots/read_snapshot_store.h"
#include "core/network/snapshots/read_timeout.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>

namespace verdane {

class AccountDocumentStore;
class AppDatabase;

inline constexpr std::chrono::seconds kPageReadTimeout{20};

class PageReadCache {
public:
    // `store` is the account document store opened for the account scope.
    PageReadCache(QString baseUrl, std::shared_ptr<AccountDocumentStore> store);
    // The cache of that user at that server; none for an empty user id or "guest".
    static std::shared_ptr<PageReadCache> forAccount(std::shared_ptr<AppDatabase> database, QString baseUrl,
                                                     QString userId);

    const QString& baseUrl() const { return baseUrl_; }

    // Runs `read` (a callable giving a QCoro::Task<T>) live within 20 s
    // (TimeoutException after that) and stores its recording under `key` when
    // it changed. A failure that denies access deletes the stored copy under
    // `key` and, when given, the one of `legacyProviderKey` left by a
    // cache-first page. Every request still under way is cancelled at the end.
    template <typename Read>
    auto refresh(QString key, Read read, std::optional<QString> legacyProviderKey = std::nullopt) -> decltype(read());

    // `read` answered from the stored copy under `key` (or, without one, that
    // of `legacyProviderKey`) with no network; none when nothing is stored or
    // anything fails, a read the copy cannot serve included. Never fails.
    template <typename Read>
    auto cached(QString key, Read read, std::optional<QString> legacyProviderKey = std::nullopt)
        -> QCoro::Task<std::optional<typename decltype(read())::value_type>>;

private:
    QCoro::Task<std::optional<Json>> storedResponses(QString key, std::optional<QString> legacyProviderKey);
    QCoro::Task<> keepRecording(QString key, ReadSnapshot::Answers recorded);
    QCoro::Task<> forgetIfDenied(std::exception_ptr error, QString key, std::optional<QString> legacyProviderKey);

    QString baseUrl_;
    ReadSnapshotStore store_;
};

template <typename Read>
auto PageReadCache::refresh(QString key, Read read, std::optional<QString> legacyProviderKey) -> decltype(read()) {
    using T = typename decltype(read())::value_type;
    auto snapshot = std::make_shared<ReadSnapshot>(baseUrl_);
    std::optional<T> value;
    std::exception_ptr failure;
    try {
        auto live = withTimeout(ReadSnapshot::run(snapshot, std::move(read)), kPageReadTimeout);
        auto result = co_await std::move(live);
        value.emplace(std::move(result));
        auto keep = keepRecording(key, snapshot->responses());
        co_await std::move(keep);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        try {
            auto forget = forgetIfDenied(failure, key, legacyProviderKey);
            co_await std::move(forget);
        } catch (...) {
            snapshot->cancelToken()->cancel(kPageReadFinishedReason);
            throw;
        }
    }
    snapshot->cancelToken()->cancel(kPageReadFinishedReason);
    if (failure) {
        std::rethrow_exception(failure);
    }
    co_return std::move(*value);
}

template <typename Read>
auto PageReadCache::cached(QString key, Read read, std::optional<QString> legacyProviderKey)
    -> QCoro::Task<std::optional<typename decltype(read())::value_type>> {
    try {
        auto lookup = storedResponses(key, legacyProviderKey);
        const std::optional<Json> responses = co_await std::move(lookup);
        if (!responses) {
            co_return std::nullopt;
        }
        auto replay = std::make_shared<ReadSnapshot>(baseUrl_, ReadSnapshotStore::answersOf(*responses));
        auto replayed = ReadSnapshot::run(replay, std::move(read));
        auto value = co_await std::move(replayed);
        co_return std::move(value);
    } catch (...) {
        co_return std::nullopt;
    }
}

// The cache of the signed-in account. None (every page read live) until the
// sign-in layer gives it as a start value for the current user.
extern const Provider<PageReadCache> pageReadCacheProvider;

}  // namespace verdane
