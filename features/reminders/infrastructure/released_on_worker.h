#pragma once
// Lets go of a large value on a pool thread: freeing twenty thousand reminders
// or plan steps where the last owner sits would hold the UI thread.
#include <QThreadPool>

#include <memory>
#include <utility>

namespace verdane {

template <typename T>
void releaseOnWorker(std::shared_ptr<T> value) {
    if (value) {
        QThreadPool::globalInstance()->start([value = std::move(value)]() mutable { value.reset(); });
    }
}

}  // namespace verdane
