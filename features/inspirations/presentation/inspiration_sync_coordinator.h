#pragma once
// An invisible view around the routed pages that holds the inspirations' sync
// binding for as long as the app shows them. Shows its child unchanged.
#include "core/di/provider.h"
#include "core/utils/one_shot_timers.h"

#include <QWidget>

#include <memory>

namespace verdane {

class InspirationSync;
class InspirationSyncBinding;

class InspirationSyncCoordinator : public QWidget {
    Q_OBJECT
public:
    InspirationSyncCoordinator(ProviderContainer& container, QWidget* child, QWidget* parent = nullptr,
                               std::shared_ptr<OneShotTimers> timers = systemOneShotTimers());
    ~InspirationSyncCoordinator() override;

    void setLifecycleState(Qt::ApplicationState state);
    InspirationSync* sync() const;

private:
    std::unique_ptr<InspirationSyncBinding> binding_;
};

}  // namespace verdane
