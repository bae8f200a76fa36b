#pragma once
// The outcome of a task as a value: what it gave, or the error it failed
// with, never thrown. Two reads started side by side are settled first and
// awaited one after the other:
//
//   auto pageReading = settled(actions->getCachedActionsPage(1, 50));
//   auto commitmentsReading = settled(commitments->getCachedCommitments());
//   auto page = co_await std::move(pageReading);
//   auto commitments = co_await std::move(commitmentsReading);
//   if (page.error || commitments.error) { ... }
#include <QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>

namespace verdane {

template <typename T>
struct Settled {
    std::optional<T> value;
    std::exception_ptr error;
};

template <>
struct Settled<void> {
    std::exception_ptr error;
};

template <typename T>
QCoro::Task<Settled<T>> settled(QCoro::Task<T> task) {
    Settled<T> outcome;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
        } else {
            outcome.value.emplace(co_await std::move(task));
        }
    } catch (...) {
        outcome.error = std::current_exception();
    }
    co_return outcome;
}

}  // namespace verdane
