#pragma once
// A read that pages through a complete history within one time limit. The
// read gets a check callback to call between pages: once the limit has passed
// it throws the same NetworkException that the read failed with, so the
// paging loop stops instead of reading on unseen.
#include "core/error/app_exceptions.h"
#include "core/network/snapshots/read_timeout.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace verdane {

inline constexpr std::chrono::seconds kCompleteReadLimit{20};
inline const QString kCompleteReadUnfinishedMessage = QStringLiteral("刷新暂未完成，本机内容已保留，请稍后重试");

// Throws once the read it was given to has run out of time.
using CompleteReadCheck = std::function<void()>;

// `read` is a callable taking a CompleteReadCheck and giving a QCoro::Task<T>.
// The limit is 20 s; tests pass a shorter one.
template <typename Read>
auto readCompleteSnapshot(Read read, std::chrono::milliseconds limit = kCompleteReadLimit)
    -> decltype(read(CompleteReadCheck{})) {
    auto timedOut = std::make_shared<bool>(false);
    const CompleteReadCheck check = [timedOut] {
        if (*timedOut) {
            throw NetworkException(kCompleteReadUnfinishedMessage);
        }
    };
    auto owned = detail::invokeOwned([read = std::move(read), check] { return read(check); });
    auto bounded = withTimeout(std::move(owned), limit, [timedOut] {
        *timedOut = true;
        return std::make_exception_ptr(NetworkException(kCompleteReadUnfinishedMessage));
    });
    co_return co_await std::move(bounded);
}

}  // namespace verdane
