#pragma once
// A large value the UI thread is done with (thousands of decoded records, say)
// destroyed on a thread of the shared pool instead: freeing it all at once would
// hold the UI thread for longer than a frame.
#include <QThreadPool>

#include <memory>

namespace verdane {

template <typename T>
void releaseOffThread(T value) {
    auto held = std::make_shared<T>(std::move(value));
    QThreadPool::globalInstance()->start([held = std::move(held)]() mutable { held.reset(); });
}

}  // namespace verdane
