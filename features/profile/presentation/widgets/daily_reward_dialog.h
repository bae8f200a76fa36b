#pragma once
// The daily check-in dialog over its controller: loading, the status or its
// error with Retry, the reward to claim and the claim button, and the claimed
// view with the next check-in time. Nothing closes it while a claim runs.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"
#include "features/profile/application/daily_reward_dialog_controller.h"

#include <QCoroTask>
#include <QWidget>

#include <memory>

namespace verdane {

class DailyRewardDialog : public QWidget {
    Q_OBJECT
public:
    explicit DailyRewardDialog(ProviderContainer& container, QWidget* parent = nullptr);
    ~DailyRewardDialog() override;
    DailyRewardDialogController& controller() const { return *controller_; }

private:
    void render();
    QWidget* buildContent(QList<class QAbstractButton*>& actions);

    ProviderContainer& container_;
    std::shared_ptr<DailyRewardDialogController> controller_;
    QWidget* frame_ = nullptr;
    OwnedTasks tasks_;
};

}  // namespace verdane
