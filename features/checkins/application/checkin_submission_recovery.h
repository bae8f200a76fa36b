#pragma once
// The recovery of a submission whose answer never came: the journal's record
// is sent again as it is stored, or a write the service took is read back,
// and the editor goes on from the session the service now holds. It runs at
// once on load and on resume, then after 1, 3, 10, 30 and 60 s between tries,
// and only while the app is in front and no action runs.
#include "features/checkins/application/checkin_editor_access.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>

namespace verdane {

class CheckinSessionRepository;
class OneShotTimers;
class PendingTimer;

class CheckinSubmissionRecovery : public QObject {
    Q_OBJECT
public:
    // The editor's own steps that a recovered session leads to.
    struct Steps {
        // Starts a recovery through the editor's one action runner.
        std::function<void()> start;
        std::function<void(const CheckinSession&)> takeRefreshed;
        std::function<QCoro::Task<bool>()> refreshDefinition;
        std::function<QCoro::Task<>(CheckinSession)> finishDraftUpdate;
        std::function<QCoro::Task<>()> flush;
        std::function<QCoro::Task<>()> afterClosed;
    };

    CheckinSubmissionRecovery(qint64 checkinId, std::shared_ptr<CheckinSessionRepository> repository,
                              std::shared_ptr<OneShotTimers> timers, CheckinEditorAccess editor, Steps steps);
    ~CheckinSubmissionRecovery() override;

    // Sets the next try when one is due: at once, or after the wait the tries so far call for.
    void schedule(bool immediate);
    void stop();

    // One try: the journal's record sent again, or the unconfirmed write read back.
    QCoro::Task<> recoverPending();
    // Reads the session of a write the service took without an answer that arrived, and goes on from it.
    QCoro::Task<> readConfirmedSession();

private:
    qint64 checkinId_;
    std::shared_ptr<CheckinSessionRepository> repository_;
    std::shared_ptr<OneShotTimers> timers_;
    CheckinEditorAccess editor_;
    Steps steps_;
    std::unique_ptr<PendingTimer> timer_;
};

}  // namespace verdane
