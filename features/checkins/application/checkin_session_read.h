#pragma once
// One session read from the service on demand (the revision history reads it
// when first opened, and again on retry), kept until asked again.
#include "core/di/async_value.h"
#include "core/di/state_notifier.h"
#include "core/platform/owned_tasks.h"
#include "features/checkins/domain/checkin_session.h"

#include <QCoroTask>

#include <memory>
#include <optional>

namespace verdane {

class CheckinSessionRepository;

class CheckinSessionRead : public StateNotifier<std::optional<AsyncValue<CheckinSession>>> {
    Q_OBJECT
public:
    CheckinSessionRead(std::shared_ptr<CheckinSessionRepository> repository, QString sessionId);
    // Starts a read unless one ran already; `again` always starts a new one.
    void read(bool again = false);

private:
    QCoro::Task<> run();
    std::shared_ptr<CheckinSessionRepository> repository_;
    QString sessionId_;
    int generation_ = 0;
    OwnedTasks tasks_;
};

}  // namespace verdane
