#pragma once
// The state machine of one self-update: check, download (pausable), install.
// Only one operation runs at a time; every failure ends in `failed` with its
// code, a diagnostic event and the event's error details, and nothing here
// raises. Lives as long as the app.
#include "core/di/state_notifier.h"
#include "features/updates/application/update_phase.h"
#include "features/updates/infrastructure/update_service.h"

#include <QCoroTask>
#include <QElapsedTimer>

#include <functional>
#include <memory>

namespace verdane {

class DiagnosticStore;

class UpdateController : public StateNotifier<UpdateState> {
public:
    // `clock` gives "now" (the system clock unless given).
    UpdateController(std::shared_ptr<UpdateService> service, std::shared_ptr<DiagnosticStore> diagnostics,
                     std::function<QDateTime()> clock = {});
    ~UpdateController() override;

    const std::shared_ptr<UpdateService>& service() const { return service_; }
    bool busy() const { return state().busy(); }

    QCoro::Task<> check(qint64 minimumBuild);
    QCoro::Task<> download();
    QCoro::Task<> install(QString language, qint64 minimumBuild);
    // Stops a running check (ends `idle`) or download (ends `paused`, the partial file kept).
    void cancel();
    void dispose() override;

private:
    // Starts an operation: a fresh stopwatch and cancellation, `phase`, no error.
    void begin(UpdatePhase phase, bool cancellable);
    bool manifestExpired() const;
    void failed(const std::exception_ptr& error);

    std::shared_ptr<UpdateService> service_;
    std::shared_ptr<DiagnosticStore> diagnostics_;
    std::function<QDateTime()> clock_;
    QElapsedTimer stopwatch_;
    std::shared_ptr<UpdateCancellation> cancellation_;
};

}  // namespace verdane
