#pragma once
// The account security page of the settings: the password-reset entry and
// "Signed-in devices", which opens the sessions page over this one (a page
// of its own stack, not a route).
#include "features/auth/presentation/auth_localized_page.h"

#include <QPointer>

class QStackedWidget;

namespace verdane {

class ProviderContainer;

class AccountSecurityPage : public AuthLocalizedPage {
    Q_OBJECT
public:
    explicit AccountSecurityPage(ProviderContainer& container, QWidget* parent = nullptr);
    // Shows the sessions page over the list.
    void openSessions();
    // Back from the sessions page to the list.
    void closeSessions();

protected:
    QWidget* buildContent() override;

private:
    ProviderContainer& container_;
    QStackedWidget* stack_ = nullptr;
    QWidget* list_ = nullptr;
    QPointer<QWidget> sessions_;
};

}  // namespace verdane
