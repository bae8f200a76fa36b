#pragma once
// Cache-first pages: a page's entry shows the account's stored recording of
// its read at once, then runs the read live, keeps the new recording and
// decides what the page shows when the live run fails.
//
// `CacheFirstHandle<T>` is the value of a page's container entry: the state
// the page renders (AsyncValue<T>), the account scope it last loaded for, and
// the clean-ups of its current build. `load` is one build of the entry; the
// owner calls it again to refresh and when the current user changes, and the
// container's drop of the entry disposes it.
//
//   // `account` gives the current user, the client's base address and the database.
//   auto handle = std::make_shared<CacheFirstHandle<Agents>>(account);
//   handle->load("agents", [api] { return fetchAgents(api); });
#include "core/di/async_value.h"
#include "core/di/guard.h"
#include "core/di/state_notifier.h"
#include "core/error/platform_errors.h"
#include "core/network/snapshots/read_failures.h"
#include "core/network/snapshots/read_snapshot.h"
#include "core/network/snapshots/read_snapshot_store.h"
#include "core/network/snapshots/read_timeout.h"
#include "core/platform/settled.h"

#include <QCoroSignal>
#include <QCoroTask>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace verdane {

class AppDatabase;

inline constexpr std::chrono::seconds kCacheFirstLiveTimeout{20};
inline const QString kPageDisposedReason = QStringLiteral("PAGE_DISPOSED");

// Whose reads a page shows: the current user at the client's server, and where recordings live.
struct CacheFirstAccount {
    QString userId;
    QString baseUrl;
    std::shared_ptr<AppDatabase> database;
};

// The live read of a page failed for an account whose data it had not shown before.
class UncachedAccountReadFailure : public std::exception {
public:
    explicit UncachedAccountReadFailure(std::exception_ptr error);
    const std::exception_ptr& error() const { return error_; }
    // The wrapped error's text form.
    QString toString() const { return errorText(error_); }
    const char* what() const noexcept override { return what_.c_str(); }

private:
    std::exception_ptr error_;
    std::string what_;
};

template <typename T>
class CacheFirstHandle : public StateNotifier<AsyncValue<T>>, public std::enable_shared_from_this<CacheFirstHandle<T>> {
public:
    // `account` is asked at the start of every build.
    explicit CacheFirstHandle(std::function<CacheFirstAccount()> account)
        : StateNotifier<AsyncValue<T>>(AsyncValue<T>::loading()), account_(std::move(account)) {}

    CacheFirstAccount account() const { return account_(); }

    // Runs when the current build is discarded: by the next build or by dispose.
    void onDispose(std::function<void()> action) { disposers_.push_back(std::move(action)); }

    void dispose() override {
        disposed_ = true;
        endBuild();
        if (std::exchange(building_, false)) {
            Q_EMIT this->stateChanged();  // ends a wait for the build
        }
        StateNotifier<AsyncValue<T>>::dispose();
    }

    // One build: shows loading (keeping the value shown), runs `cacheFirst`
    // and publishes its outcome unless a newer build or dispose came first.
    // A failure keeps the value shown beside the error.
    template <typename Read>
    QCoro::Task<> load(QString documentId, Read read) {
        endBuild();
        const int build = ++builds_;
        building_ = true;
        const T* shown = this->state().valueOrNull();
        this->setState(AsyncValue<T>::loading(shown ? std::optional<T>(*shown) : std::nullopt));
        std::shared_ptr<CacheFirstHandle> self = this->shared_from_this();
        std::optional<AsyncValue<T>> outcome;
        try {
            auto run = cacheFirst(self, std::move(documentId), std::move(read));
            T value = co_await std::move(run);
            outcome.emplace(AsyncValue<T>::data(std::move(value)));
        } catch (...) {
            const T* previous = self->state().valueOrNull();
            outcome.emplace(
                AsyncValue<T>::error(std::current_exception(), previous ? std::optional<T>(*previous) : std::nullopt));
        }
        if (self->builds_ == build) {
            self->building_ = false;
            self->setState(std::move(*outcome));
        }
    }
    // Completes when the latest build has published its outcome (a stored copy
    // shown on the way does not count): true for a value, false for a failure
    // or when the entry was disposed first.
    QCoro::Task<bool> settled() {
        std::shared_ptr<CacheFirstHandle> self = this->shared_from_this();
        while (self->building_ && !self->disposed_) {
            auto changed = qCoro(static_cast<StateNotifierBase*>(self.get()), &StateNotifierBase::stateChanged);
            co_await std::move(changed);
        }
        co_return !self->disposed_ && !self->state().hasError();
    }

private:
    template <typename U, typename Read>
    friend QCoro::Task<U> cacheFirst(std::shared_ptr<CacheFirstHandle<U>> handle, QString documentId, Read read);

    void endBuild() {
        for (auto& action : std::exchange(disposers_, {})) {
            action();
        }
    }

    std::function<CacheFirstAccount()> account_;
    std::vector<std::function<void()>> disposers_;
    int builds_ = 0;
    bool building_ = false;
    bool disposed_ = false;
    // The account scope this entry last loaded for.
    std::optional<QString> pageSnapshotOwner_;
};

// The body of a cache-first page's build; `read` (a copyable callable giving a
// QCoro::Task<T>) runs once against the stored recording and once live.
template <typename T, typename Read>
QCoro::Task<T> cacheFirst(std::shared_ptr<CacheFirstHandle<T>> handle, QString documentId, Read read) {
    const CacheFirstAccount account = handle->account();
    const QString scope = readAccountScope(account.baseUrl, account.userId);
    const bool scopeChanged = handle->pageSnapshotOwner_ && *handle->pageSnapshotOwner_ != scope;
    if (handle->pageSnapshotOwner_ != scope) {
        handle->pageSnapshotOwner_ = scope;
        handle->setState(AsyncValue<T>::loading());
    }
    if (isSignedOutUserId(account.userId)) {
        auto plain = read();
        co_return co_await std::move(plain);
    }

    ReadSnapshotStore store = ReadSnapshotStore::forAccount(account.database, account.baseUrl, account.userId);
    const bool earlierHeldData = !scopeChanged && handle->state().hasValue();
    auto live = std::make_shared<ReadSnapshot>(account.baseUrl);
    // This build's life, ended when the entry discards it (next build or dispose).
    auto build = std::make_shared<Liveness>();
    const Guard<CacheFirstHandle<T>> current(handle.get(), *build);
    handle->onDispose([build, token = live->cancelToken()] {
        build->end();
        token->cancel(kPageDisposedReason);
    });

    // Cached phase: any failure leaves the page as on a first visit.
    std::optional<Json> stored;
    std::optional<T> cached;
    try {
        auto lookup = store.responses(kPageReadSnapshots, documentId);
        stored = co_await std::move(lookup);
        if (stored) {
            auto replay = std::make_shared<ReadSnapshot>(account.baseUrl, ReadSnapshotStore::answersOf(*stored));
            auto replayed = ReadSnapshot::run(replay, read);
            auto value = co_await std::move(replayed);
            cached.emplace(std::move(value));
            if (current && !earlierHeldData) {
                handle->setState(AsyncValue<T>::data(*cached));
            }
        }
    } catch (...) {
    }

    auto run = settled(withTimeout(ReadSnapshot::run(live, read), kCacheFirstLiveTimeout));
    Settled<T> result = co_await std::move(run);
    const std::exception_ptr failure = result.error;
    if (!failure) {
        if (!current || live->responses().empty()) {
            co_return std::move(*result.value);
        }
        auto keep = store.storeIfChanged(kPageReadSnapshots, documentId, live->responses(), stored);
        const bool written = co_await std::move(keep);
        if (!written && cached) {
            co_return std::move(*cached);
        }
        co_return std::move(*result.value);
    }

    live->cancelToken()->cancel(kPageReadFinishedReason);
    if (cached && !earlierHeldData && isTransientReadError(failure)) {
        co_return std::move(*cached);
    }
    if (isReadAccessDenied(failure) && current) {
        auto forget = store.remove(kPageReadSnapshots, documentId);
        co_await std::move(forget);
    }
    if (scopeChanged && !cached) {
        throw UncachedAccountReadFailure(failure);
    }
    std::rethrow_exception(failure);
}

struct WhenCachedOptions {
    bool skipLoadingOnRefresh = true;
    // Accepted for symmetry; loading after a reload is never skipped.
    bool skipLoadingOnReload = false;
};

// Chooses the handler a view renders: loading unless a value is shown and
// skipLoadingOnRefresh holds; an error unless a value is shown and the error
// is transient (then the value stays); otherwise the value.
template <typename T, typename OnData, typename OnError, typename OnLoading>
auto whenCached(const AsyncValue<T>& value, OnData&& onData, OnError&& onError, OnLoading&& onLoading,
                WhenCachedOptions options = {}) {
    if (value.isLoading() && !(value.hasValue() && options.skipLoadingOnRefresh)) {
        return onLoading();
    }
    if (value.hasError() && !(value.hasValue() && isTransientReadError(value.error()))) {
        return onError(value.error());
    }
    return onData(value.value());
}

// The value whenCached would show, else null.
template <typename T>
const T* cachedValueOrNull(const AsyncValue<T>& value) {
    return whenCached(
        value, [](const T& shown) { return &shown; }, [](const std::exception_ptr&) -> const T* { return nullptr; },
        []() -> const T* { return nullptr; });
}

}  // namespace verdane
