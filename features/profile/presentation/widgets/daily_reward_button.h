#pragma once
// The app bar's check-in button: a gift icon with a red dot while a check-in
// is possible. With `showOnlyWhenClaimable` it shows only then (the main
// scaffold); the profile route always shows it. A tap opens the check-in
// dialog; its close and every return to the foreground read the status again.
#include "core/di/provider.h"
#include "core/platform/owned_tasks.h"

#include <QCoroTask>
#include <QToolButton>

namespace verdane {

class DailyRewardButton : public QToolButton {
    Q_OBJECT
public:
    DailyRewardButton(ProviderContainer& container, bool showOnlyWhenClaimable, QWidget* parent = nullptr);
    // The dot view ("daily-reward-badge"), shown while a check-in is possible.
    QWidget* badge() const { return badge_; }

private:
    void follow();
    QCoro::Task<> openDialog();

    ProviderContainer& container_;
    bool showOnlyWhenClaimable_;
    bool claimable_ = false;
    QWidget* badge_ = nullptr;
    ProviderSubscription availability_;
    OwnedTasks tasks_;
};

}  // namespace verdane
