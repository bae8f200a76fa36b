/*
 * Wraps a child widget in a layout without margins and ties the life of an InspirationSyncBinding
 * to the wrapper, passing lifecycle changes and the sync lookup straight on to that binding.
 */
#include "features/inspirations/presentation/inspiration_sync_coordinator.h"

#include "features/inspirations/application/inspiration_sync_binding.h"

#include <QVBoxLayout>

namespace verdane {

InspirationSyncCoordinator::InspirationSyncCoordinator(ProviderContainer& container, QWidget* child, QWidget* parent,
                                                       std::shared_ptr<OneShotTimers> timers)
    : QWidget(parent), binding_(std::make_unique<InspirationSyncBinding>(container, nullptr, std::move(timers))) {
    setObjectName(QStringLiteral("inspiration-sync-coordinator"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    if (child) {
        layout->addWidget(child);
    }
}

// Defaulted here because the header only forward-declares InspirationSyncBinding, and the
// unique_ptr needs the complete type to delete it.
InspirationSyncCoordinator::~InspirationSyncCoordinator() = default;

void InspirationSyncCoordinator::setLifecycleState(Qt::ApplicationState state) { binding_->setLifecycleState(state); }

InspirationSync* InspirationSyncCoordinator::sync() const { return binding_->sync(); }

}  // namespace verdane
