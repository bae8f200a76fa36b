#pragma once
// Downloads the account's whole practice history into the local cache within
// one 20 s budget, then builds the snapshot from the local documents alone.
#include "core/di/provider.h"
#include "features/practice/domain/practice_history.h"

#include <QCoroTask>

#include <chrono>
#include <functional>
#include <memory>

namespace verdane {

class PracticeRepository;

inline const QString practiceHistoryWarningPrefix = QStringLiteral("当前显示已下载的本地历史。完整刷新未完成：");

class PracticeHistoryService {
public:
    using Clock = std::function<qint64()>;  // epoch ms

    PracticeHistoryService(std::shared_ptr<PracticeRepository> repository, Clock clock,
                           std::chrono::milliseconds budget = std::chrono::seconds(20));

    // A refresh that fails or runs out of time never fails the load: the snapshot then carries a warning.
    QCoro::Task<PracticeHistorySnapshot> load(bool refresh = true);

private:
    std::shared_ptr<PracticeRepository> repository_;
    Clock clock_;
    std::chrono::milliseconds budget_;
};

}  // namespace verdane
