/*
 * Keeps a draft stored while it is edited, without a full save at each change. update stages the
 * data and starts a timer, whose end calls flush to save it; leaving the active state and dispose
 * flush without waiting for that timer. clear drops the pending data and removes the stored draft.
 * The coroutines copy the store and the id before they wait, since the controller may be gone when
 * they resume.
 */
#include "features/tavix/application/tavix_draft_controller.h"

#include "core/diagnostics/diagnostic_store.h"
#include "core/di/guard.h"
#include "core/error/platform_errors.h"
#include "core/platform/logging.h"
#include "core/platform/settled.h"
#include "features/tavix/infrastructure/tavix_draft_store.h"

#include <QGuiApplication>

namespace verdane {

TavixDraftController::TavixDraftController(std::shared_ptr<TavixDraftStore> store, QString draftId,
                                           std::shared_ptr<OneShotTimers> timers,
                                           std::shared_ptr<DiagnosticStore> diagnostics)
    : store_(std::move(store)),
      draftId_(std::move(draftId)),
      timers_(std::move(timers)),
      diagnostics_(std::move(diagnostics)) {
    // Only a GUI application reports its state; under any other, saving rests on the timer and
    // dispose.
    if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        lifecycle_ = connect(application, &QGuiApplication::applicationStateChanged, this,
                             &TavixDraftController::didChangeAppLifecycleState);
    }
}

TavixDraftController::~TavixDraftController() { dispose(); }

QCoro::Task<std::optional<Json>> TavixDraftController::load() {
    const std::shared_ptr<TavixDraftStore> store = store_;
    const QString draftId = draftId_;
    try {
        auto loading = store->load(draftId);
        std::optional<Json> data = co_await std::move(loading);
        co_return data;
    } catch (...) {
        recordFailure(std::current_exception());
        // A failure looks to the caller like a load that gave no draft; only the log and the
        // diagnostics tell them apart.
        co_return std::nullopt;
    }
}

void TavixDraftController::update(const Json& data) {
    if (disposed_) {
        return;
    }
    pendingData_ = data;
    // The store gets the data at once, ahead of the delayed save.
    store_->stage(draftId_, data);
    pendingTimer_ = timers_->start(kSaveDelay, [this] { tasks_.start(flush()); });
}

QCoro::Task<> TavixDraftController::flush() {
    pendingTimer_.reset();
    if (!pendingData_) {
        co_return;
    }
    const std::shared_ptr<TavixDraftStore> store = store_;
    const std::shared_ptr<DiagnosticStore> diagnostics = diagnostics_;
    const QString draftId = draftId_;
    // A copy, since update or clear may change pendingData_ while the save is under way.
    const Json data = *pendingData_;
    const auto self = guardOf(this);
    // settled hands over a failure as a value, so a failed save does not end this task with an
    // exception.
    auto saving = settled(store->save(draftId, data));
    // The pending data stays: a later flush (the one of dispose) writes it again.
    const Settled<void> saved = co_await std::move(saving);
    if (!saved.error) {
        co_return;
    }
    // The guard is empty once the controller is destroyed; its members are then out of reach and
    // the failure is only logged.
    if (self) {
        self->recordFailure(saved.error);
    } else {
        qCWarning(lcFeatures) << "Tavix draft write failed:" << errorText(saved.error);
    }
}

QCoro::Task<> TavixDraftController::clear() {
    pendingTimer_.reset();
    // Dropped before the removal, so that a later flush, including the one of dispose, does not
    // write the old data back.
    pendingData_.reset();
    const std::shared_ptr<TavixDraftStore> store = store_;
    const QString draftId = draftId_;
    const auto self = guardOf(this);
    try {
        auto removing = store->remove(draftId);
        co_await std::move(removing);
    } catch (...) {
        if (self) {
            self->recordFailure(std::current_exception());
        }
    }
}

void TavixDraftController::dispose() {
    if (disposed_) {
        return;
    }
    // Set before the flush, so later updates are ignored and a second call, such as the
    // destructor's, does nothing. flush does not look at this flag, so the last data is still
    // written.
    disposed_ = true;
    disconnect(lifecycle_);
    // A QCoro task runs at once up to its first wait, so the save has been asked for before the
    // destructor goes on to the members.
    tasks_.start(flush());
}

void TavixDraftController::didChangeAppLifecycleState(Qt::ApplicationState state) {
    // Inactive, hidden and suspended all count, because a system may end an app in the background
    // without further notice.
    if (state != Qt::ApplicationActive) {
        tasks_.start(flush());
    }
}

// Serves failed loads, saves and removals alike. The error's text goes to the log only; the
// diagnostic is given fixed strings, and is skipped without a diagnostic store.
void TavixDraftController::recordFailure(const std::exception_ptr& error) const {
    qCWarning(lcFeatures) << "Tavix draft storage failed:" << errorText(error);
    if (!diagnostics_) {
        return;
    }
    NetworkDiagnostic event =
        NetworkDiagnostic::local(QStringLiteral("CLIENT_LOCAL_ERROR"), QStringLiteral("TavixDraftWriteFailure"));
    event.cause = QStringLiteral("other");
    diagnostics_->add(event);
}

}  // namespace verdane
