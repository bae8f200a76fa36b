#pragma once
// A record a seed partner shared with the user, read-only: title, time,
// description, seed and goal names, and its images.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/personal/application/shared_seed_action_controller.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>

class QVBoxLayout;

namespace verdane {

class ProviderContainer;

class SharedSeedActionPage : public QWidget {
    Q_OBJECT
public:
    SharedSeedActionPage(ProviderContainer& container, QString actionId, QWidget* parent = nullptr);

    QCoro::Task<> reload();

private:
    void render();
    void showRecord(const SharedSeedRecord& record);
    void showFailure(const std::exception_ptr& failure);
    void showState(QWidget* view);

    ProviderSubscription subscription_;
    std::shared_ptr<SharedSeedActionController> controller_;
    QVBoxLayout* content_ = nullptr;
    OwnedTasks tasks_;
};

}  // namespace verdane
