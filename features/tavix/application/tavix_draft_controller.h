#pragma once
// Binds one draft of a TavixDraftStore to a page: every change is staged at
// once and written 200 ms after the last one, and at once when the app leaves
// the foreground (inactive, hidden or suspended) or the page disposes the
// controller. Failed writes never reach the page: each is recorded as a
// diagnostic event and the data stays pending for the next flush.
//
//   auto drafts = std::make_shared<TavixDraftController>(store, TavixDraftIds::checkin(12), timers, diagnostics);
//   drafts->update(Json{{"answers", answers}, {"requestFeedback", false}});
//   ...
//   drafts->dispose();  // in the page's destructor
#include "core/json/json.h"
#include "core/platform/owned_tasks.h"
#include "core/utils/one_shot_timers.h"

#include <QCoroTask>
#include <QObject>

#include <memory>
#include <optional>

namespace verdane {

class DiagnosticStore;
class TavixDraftStore;

class TavixDraftController : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kSaveDelay{200};

    // `diagnostics` may be null: failures are then only logged.
    TavixDraftController(std::shared_ptr<TavixDraftStore> store, QString draftId,
                         std::shared_ptr<OneShotTimers> timers, std::shared_ptr<DiagnosticStore> diagnostics);
    ~TavixDraftController() override;

    // The stored draft, or none (also when the store fails).
    QCoro::Task<std::optional<Json>> load();
    // Remembers a change; nothing after dispose.
    void update(const Json& data);
    // Writes the pending data now; completes normally whatever the store did.
    QCoro::Task<> flush();
    // Cancels a pending write, forgets the pending data and removes the draft.
    QCoro::Task<> clear();
    // Only the first call acts: stops following the app's state and flushes.
    void dispose();
    void didChangeAppLifecycleState(Qt::ApplicationState state);

    bool hasPendingWrite() const { return pendingTimer_ && pendingTimer_->active(); }

private:
    void recordFailure(const std::exception_ptr& error) const;

    std::shared_ptr<TavixDraftStore> store_;
    QString draftId_;
    std::shared_ptr<OneShotTimers> timers_;
    std::shared_ptr<DiagnosticStore> diagnostics_;
    std::unique_ptr<PendingTimer> pendingTimer_;
    std::optional<Json> pendingData_;
    QMetaObject::Connection lifecycle_;
    bool disposed_ = false;
    OwnedTasks tasks_;
};

}  // namespace verdane
