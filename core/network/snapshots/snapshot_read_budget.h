#pragma once
// A time budget shared by the batches of one history download: 20 s counted
// only while a batch runs (waits before a batch and pauses between batches
// are free). A batch that would overrun is cut at the budget's end, and the
// budget is exhausted from then on.
#include "core/error/app_exceptions.h"
#include "core/network/snapshots/read_timeout.h"
#include "core/platform/settled.h"

#include <QCoroTask>
#include <QElapsedTimer>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace verdane {

inline constexpr std::chrono::seconds kSnapshotReadBudgetLimit{20};
inline const QString kSnapshotReadBudgetExhaustedMessage = QStringLiteral("历史同步暂未完成，本机内容已保留");

struct SnapshotReadBudgetOptions {
    // Awaited before each batch, outside the counted time.
    std::function<QCoro::Task<>()> beforeBatch = {};
    // 20 s; tests pass a shorter one.
    std::chrono::milliseconds limit = kSnapshotReadBudgetLimit;
};

class SnapshotReadBudget {
public:
    explicit SnapshotReadBudget(SnapshotReadBudgetOptions options = {});

    // Runs one batch (a callable giving a QCoro::Task<T>) within what is left of the budget.
    template <typename Batch>
    auto read(Batch batch) -> decltype(batch());

    // The NetworkException "历史同步暂未完成，本机内容已保留" once the budget is spent.
    void checkActive() const;

private:
    struct Clock {
        std::chrono::nanoseconds counted{0};
        QElapsedTimer running;
        bool exhausted = false;

        std::chrono::nanoseconds total() const;
        void start() { running.start(); }
        void stop();
    };

    static std::exception_ptr exhaustedError();

    std::function<QCoro::Task<>()> beforeBatch_;
    std::chrono::milliseconds limit_;
    // Shared with the cut-off of a running batch.
    std::shared_ptr<Clock> clock_ = std::make_shared<Clock>();
};

template <typename Batch>
auto SnapshotReadBudget::read(Batch batch) -> decltype(batch()) {
    using Value = typename decltype(batch())::value_type;
    checkActive();
    if (beforeBatch_) {
        auto wait = beforeBatch_();
        co_await std::move(wait);
        checkActive();
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(limit_ - clock_->total());
    std::shared_ptr<Clock> clock = clock_;
    clock->start();
    auto bounded = withTimeout(detail::invokeOwned(std::move(batch)), left, [clock] {
        clock->exhausted = true;
        return exhaustedError();
    });
    auto settling = settled(std::move(bounded));
    Settled<Value> result = co_await std::move(settling);
    clock->stop();
    if (result.error) {
        std::rethrow_exception(result.error);
    }
    checkActive();
    co_return std::move(*result.value);
}

}  // namespace verdane
