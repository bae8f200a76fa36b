#pragma once
// The app bar's check-in button: a gift icon with a red dot while a check-in
// is possible. With `showOnlyWhenClaimable` it shows only then (the main
// scaffold); the profile route always shows it. A tap opens the check-in
// dialog; its close and every return to the foreground read the status again.
#include "core/di/provider.h"

#include <QCoroTask>
#include <QToolButton>

namespace verdane {

class DailyRewardButton : public QToolButton {
    Q_OBJECT
public:
    DailyRewardButton(ProviderContainer& container, bool showOnlyWhenClaimable, QWidget* parent = nullptr);
    // The dot view ("daily-reward-badge"), shown while a check-in is possible.
    QWidget* badge() const { return badge_; }

protected:
    bool event(QEvent* event) override;

private:
    void follow();
    // Draws the gift in the current theme's colour.
    void paintIcon();
    QCoro::Task<> openDialog();

    ProviderContainer& container_;
    bool showOnlyWhenClaimable_;
    bool claimable_ = false;
    QWidget* badge_ = nullptr;
    ProviderSubscription availability_;
};

}  // namespace verdane
