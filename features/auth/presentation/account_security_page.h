#pragma once
// The account security page of the settings: the password-reset entry,
// "Signed-in devices" (the sessions page over this one, a page of its own
// stack, not a route), signing out of this device, and the permanent
// cancellation of the account behind a confirmation with a 10-second wait.
#include "core/platform/owned_tasks.h"
#include "features/auth/presentation/auth_localized_page.h"

#include <QCoroTask>
#include <QPointer>

#include <memory>

class QStackedWidget;

namespace verdane {

class OneShotTimers;
struct AppTheme;
class ProviderContainer;

class AccountSecurityPage : public AuthLocalizedPage {
    Q_OBJECT
public:
    // `timers` run the cancellation dialog's countdown.
    explicit AccountSecurityPage(ProviderContainer& container, std::shared_ptr<OneShotTimers> timers = {},
                                 QWidget* parent = nullptr);
    // Shows the sessions page over the list.
    void openSessions();
    // Back from the sessions page to the list.
    void closeSessions();
    // The confirmation, then the cancellation, the clean-up of the account's
    // state and the way to the sign-in page.
    QCoro::Task<> showCancelAccountDialog();
    // The question, then signing out, the clean-up and the way to the sign-in page.
    QCoro::Task<> signOut();

protected:
    QWidget* buildContent() override;
    bool event(QEvent* event) override;

private:
    ProviderContainer& container_;
    std::shared_ptr<OneShotTimers> timers_;
    QStackedWidget* stack_ = nullptr;
    QWidget* list_ = nullptr;
    QPointer<QWidget> sessions_;
    // The theme the list was built in; its colours and, on frosted glass, the
    // cancellation's own panel are made again in a new one.
    std::shared_ptr<const AppTheme> builtTheme_;
    OwnedTasks tasks_;
};

}  // namespace verdane
