#pragma once
// The editor's read of a session whose paid advice rounds are still being
// written: every 3 s while the app is in front and no action runs, at most 30
// reads; a read takes the newer session and reveals an advice that has just
// finished. A read that fails shows its error and sets no further read.
#include "core/platform/owned_tasks.h"
#include "features/checkins/application/checkin_editor_access.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

namespace verdane {

class CheckinSessionRepository;
class OneShotTimers;
class PendingTimer;

class CheckinAdvicePoll : public QObject {
    Q_OBJECT
public:
    CheckinAdvicePoll(std::shared_ptr<CheckinSessionRepository> repository, std::shared_ptr<OneShotTimers> timers,
                      CheckinEditorAccess editor, std::function<void(const CheckinSession&)> takeRefreshed);
    ~CheckinAdvicePoll() override;

    // Sets the next read when one is due, else none.
    void schedule();
    void stop();

    // Whether an advice reached SUCCEEDED or FAILED in `after` and had not in `before`.
    static bool adviceNewlyFinished(const std::optional<CheckinSession>& before, const CheckinSession& after);

private:
    QCoro::Task<> poll();

    std::shared_ptr<CheckinSessionRepository> repository_;
    std::shared_ptr<OneShotTimers> timers_;
    CheckinEditorAccess editor_;
    std::function<void(const CheckinSession&)> takeRefreshed_;
    std::unique_ptr<PendingTimer> timer_;
    OwnedTasks tasks_;
};

}  // namespace verdane
