/*
 * Turns changes of the signed-in flag into router actions. signedInChanged() only queues react(),
 * which compares the flag with the value from its last run and acts when the two differ.
 */
#include "app/sign_in_route_reactions.h"

#include "core/navigation/app_router.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/refresh/refresh_snack_bar.h"

#include <QApplication>
#include <QTimer>

namespace verdane {

// The first reading is the starting point, so being signed in from the outset does not count as
// signing in.
SignInRouteReactions::SignInRouteReactions(AppRouter& router, std::function<bool()> signedIn, QObject* parent)
    : QObject(parent), router_(&router), signedIn_(std::move(signedIn)), last_(signedIn_()) {}

void SignInRouteReactions::signedInChanged() { QTimer::singleShot(0, this, &SignInRouteReactions::react); }

void SignInRouteReactions::react() {
    if (disposed_ || !router_) {
        return;
    }
    const bool now = signedIn_();
    // last_ is updated before acting. Of two runs queued in one task, the first sees the change
    // and the second finds none.
    const bool was = std::exchange(last_, now);
    if (!was && now) {
        router_->refresh();
    } else if (was && !now) {
        leaveForSignIn();
    }
}

void SignInRouteReactions::leaveForSignIn() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        for (RefreshSnackBar* snackBar : window->findChildren<RefreshSnackBar*>()) {
            snackBar->hide();
            snackBar->deleteLater();
        }
        if (auto* route = qobject_cast<AppDialogRoute*>(window); route && route->isVisible() && !route->closing()) {
            route->dismiss();
        }
    }
    router_->go(QStringLiteral("/login"));
}

}  // namespace verdane
