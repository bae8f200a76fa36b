#pragma once
// A large result built on the database worker (thousands of decoded documents,
// say) handed to the UI thread so that it is destroyed on the worker again:
// its memory is freed by the thread that allocated it, from that thread's own
// allocator arena and cache, instead of costing the UI thread the free.
#include "core/database/app_database.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace verdane {

namespace detail {

// Destroys the held value in a job of the worker; nobody waits for it. Every
// copy of the job shares `held`, so the value ends inside the job whichever
// copy is dropped last.
template <typename T>
QCoro::Task<> releaseOnWorker(std::shared_ptr<AppDatabase> database, std::shared_ptr<std::optional<T>> held) {
    auto releasing = database->run([held](DatabaseSession&) { held->reset(); });
    try {
        co_await std::move(releasing);
    } catch (...) {
        held->reset();  // the database was closed: the job never ran
    }
}

}  // namespace detail

// The value, shared and read-only. Once its last holder lets it go, a job on
// `database`'s worker destroys it (after the jobs posted before, before the
// jobs posted after); when the database is gone or closed, it is destroyed on
// the thread that let it go.
template <typename T>
std::shared_ptr<const T> releasedOnDatabaseWorker(const std::shared_ptr<AppDatabase>& database, T value) {
    auto held = std::make_shared<std::optional<T>>(std::move(value));
    const T* shown = &**held;
    return std::shared_ptr<const T>(
        shown, [database = std::weak_ptr<AppDatabase>(database), held = std::move(held)](const T*) mutable {
            if (std::shared_ptr<AppDatabase> open = database.lock()) {
                detail::releaseOnWorker<T>(std::move(open), std::move(held));
            } else {
                held->reset();
            }
        });
}

}  // namespace verdane
