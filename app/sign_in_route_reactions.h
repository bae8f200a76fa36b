#pragma once
// Moves the router along with sign-in changes: signing in runs the redirects
// again (from "/login" to "/verdane"); signing out clears the snack bars,
// closes every dialog and page over the root and goes to "/login".
#include <QObject>
#include <QPointer>

#include <functional>

namespace verdane {

class AppRouter;

class SignInRouteReactions : public QObject {
    Q_OBJECT
public:
    SignInRouteReactions(AppRouter& router, std::function<bool()> signedIn, QObject* parent = nullptr);

    // The signed-in flag may have changed; it is read again right after the current task.
    void signedInChanged();
    void dispose() { disposed_ = true; }

private:
    void react();
    void leaveForSignIn();

    QPointer<AppRouter> router_;
    std::function<bool()> signedIn_;
    bool last_;
    bool disposed_ = false;
};

}  // namespace verdane
