#pragma once
// Keeps the images a platform picker hands back after the application was
// restarted in the middle of a pick, so the next pick can offer them first.
// Desktop pickers never lose results: there the queue stays empty.
#include "core/file/image_picker.h"

#include <QCoroTask>
#include <QFuture>
#include <QPromise>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace verdane {

class LostImageRecoveryService {
public:
    // `canLoseResults` is false on desktop platforms.
    LostImageRecoveryService(std::shared_ptr<ImagePicker> picker, std::function<bool()> canLoseResults);

    // Runs the retrieval once; later calls wait for the same one.
    QCoro::Task<> initialize();
    QStringList takeRecoveredFiles(int count);
    std::optional<QString> takeRecoveryError();

    static bool platformCanLoseResults() { return false; }

private:
    QCoro::Task<> retrieve();

    std::shared_ptr<ImagePicker> picker_;
    std::function<bool()> canLoseResults_;
    QStringList queue_;
    std::optional<QString> recoveryError_;
    // Set by the first initialize; finished when its retrieval ends.
    std::optional<QFuture<void>> retrieval_;
};

}  // namespace verdane
