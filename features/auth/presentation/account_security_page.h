#pragma once
// The account security page of the settings: the password-reset entry and
// "Signed-in devices", which opens the sessions page over this one (a page
// of its own stack, not a route).
#include <QPointer>
#include <QStackedWidget>

namespace verdane {

class ProviderContainer;

class AccountSecurityPage : public QStackedWidget {
    Q_OBJECT
public:
    explicit AccountSecurityPage(ProviderContainer& container, QWidget* parent = nullptr);
    // Shows the sessions page over the list.
    void openSessions();
    // Back from the sessions page to the list.
    void closeSessions();

private:
    ProviderContainer& container_;
    QWidget* list_;
    QPointer<QWidget> sessions_;
};

}  // namespace verdane
