#pragma once
// Runs a coroutine to completion from a test by spinning the event loop.
#include <QCoroTask>

namespace verdane::test {

template <typename T>
T await(QCoro::Task<T>&& task) {
    return QCoro::waitFor(std::move(task));
}

inline void await(QCoro::Task<>&& task) {
    QCoro::waitFor(std::move(task));
}

}  // namespace verdane::test
