/*
 * Ties the life of an OfflineSyncRunner to a widget and hands lifecycle states and sync requests
 * on to it.
 */
#include "features/offline_records/presentation/offline_sync_coordinator.h"

#include "features/offline_records/application/offline_sync_runner.h"

#include <QVBoxLayout>

namespace verdane {

OfflineSyncCoordinator::OfflineSyncCoordinator(ProviderContainer& container, QWidget* child, QWidget* parent,
                                               std::shared_ptr<OneShotTimers> timers)
    : QWidget(parent), runner_(std::make_unique<OfflineSyncRunner>(container, nullptr, std::move(timers))) {
    setObjectName(QStringLiteral("offline-sync-coordinator"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        // Adding the child to the layout makes this widget its parent, so the two are deleted
        // together.
        layout->addWidget(child);
    }
}

// Defined here because unique_ptr needs the complete OfflineSyncRunner to delete it, and the
// header only declares that type.
OfflineSyncCoordinator::~OfflineSyncCoordinator() = default;

void OfflineSyncCoordinator::setLifecycleState(Qt::ApplicationState state) { runner_->setLifecycleState(state); }

bool OfflineSyncCoordinator::foreground() const { return runner_->foreground(); }

void OfflineSyncCoordinator::synchronize() { runner_->synchronize(); }

}  // namespace verdane
