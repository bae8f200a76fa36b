/*
 * Asks the picker once for results lost in a restart and queues the files for later picks.
 * initialize has to complete before the take methods have anything to return, and each take
 * removes what it returns, so an error or queued entry is delivered once. A standard exception
 * during retrieval is stored as recoveryError_ instead of being thrown.
 */
#include "core/file/lost_image_recovery_service.h"

#include "core/error/platform_errors.h"

#include <QCoroFuture>

namespace verdane {

LostImageRecoveryService::LostImageRecoveryService(std::shared_ptr<ImagePicker> picker,
                                                   std::function<bool()> canLoseResults)
    : picker_(std::move(picker)), canLoseResults_(std::move(canLoseResults)) {}

QCoro::Task<> LostImageRecoveryService::initialize() {
    if (!canLoseResults_ || !canLoseResults_()) {
        co_return;
    }
    if (retrieval_) {
        QFuture<void> retrieval = *retrieval_;
        co_await retrieval;
        co_return;
    }
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    // Stored before the first await, so a call that arrives during the retrieval waits for it
    // instead of starting another.
    retrieval_ = promise->future();
    auto retrieving = retrieve();
    co_await std::move(retrieving);
    promise->finish();
}

QCoro::Task<> LostImageRecoveryService::retrieve() {
    try {
        auto asking = picker_->retrieveLostData();
        const LostPickData lost = co_await std::move(asking);
        if (lost.empty) {
            co_return;
        }
        QStringList files = lost.files;
        // The single file counts only when the list is empty.
        if (files.isEmpty() && lost.file) {
            files.append(*lost.file);
        }
        for (const QString& file : files) {
            if (!queue_.contains(file)) {
                queue_.append(file);
            }
        }
        recoveryError_ = lost.error;
    } catch (const std::exception& error) {
        recoveryError_ = errorText(error);
    }
}

QStringList LostImageRecoveryService::takeRecoveredFiles(int count) {
    if (count <= 0) {
        return {};
    }
    const QStringList taken = queue_.mid(0, count);
    // Removes by taken.size() because count may exceed the queue: count 5 with 2 queued removes 2.
    queue_.remove(0, taken.size());
    return taken;
}

std::optional<QString> LostImageRecoveryService::takeRecoveryError() {
    return std::exchange(recoveryError_, std::nullopt);
}

}  // namespace verdane
