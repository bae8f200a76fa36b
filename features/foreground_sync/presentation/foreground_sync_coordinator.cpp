/*
 * Wraps the routed pages in a plain widget and forwards lifecycle changes and queries to the
 * runner it owns.
 */
#include "features/foreground_sync/presentation/foreground_sync_coordinator.h"

#include "features/foreground_sync/application/foreground_sync_runner.h"

#include <QVBoxLayout>

namespace verdane {

// The runner gets no QObject parent, since the unique_ptr alone owns it. Zero margins let the
// child fill the whole widget, and a null child leaves the layout empty.
ForegroundSyncCoordinator::ForegroundSyncCoordinator(ProviderContainer& container, QWidget* child, QWidget* parent,
                                                     std::shared_ptr<OneShotTimers> timers)
    : QWidget(parent), runner_(std::make_unique<ForegroundSyncRunner>(container, nullptr, std::move(timers))) {
    setObjectName(QStringLiteral("foreground-sync-coordinator"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        layout->addWidget(child);
    }
}

// Defined here because unique_ptr needs the complete ForegroundSyncRunner to delete it, and the
// header only declares that class.
ForegroundSyncCoordinator::~ForegroundSyncCoordinator() = default;

void ForegroundSyncCoordinator::setLifecycleState(Qt::ApplicationState state) { runner_->setLifecycleState(state); }

bool ForegroundSyncCoordinator::foreground() const { return runner_->foreground(); }

const SyncInvalidations& ForegroundSyncCoordinator::invalidations() const { return runner_->invalidations(); }

const ForegroundSyncClient* ForegroundSyncCoordinator::client() const { return runner_->client(); }

}  // namespace verdane
