#include "features/auth/presentation/auth_routes.h"

#include "core/theme/app_scope.h"
#include "features/auth/presentation/account_security_page.h"
#include "features/auth/presentation/login_page.h"
#include "features/auth/presentation/register_page.h"
#include "features/auth/presentation/reset_password_page.h"

#include <QApplication>
#include <QWidget>

namespace verdane {
namespace {

// The router builds pages before it places them, so without a given container
// the page takes the one published on the application's root view.
ProviderContainer* publishedContainer() {
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (ProviderContainer* container = appProviderContainerOf(top)) {
            return container;
        }
    }
    return nullptr;
}

template <typename Page>
PageBuilder pageWith(ProviderContainer* given) {
    return [given](const RouteState&) -> QWidget* {
        ProviderContainer* container = given ? given : publishedContainer();
        return container ? new Page(*container) : new QWidget;
    };
}

}  // namespace

GoRoute loginRoute(ProviderContainer* container) {
    return GoRoute{QStringLiteral("/login"), QStringLiteral("login"), pageWith<LoginPage>(container), {}};
}

GoRoute registerRoute(ProviderContainer* container) {
    return GoRoute{QStringLiteral("/register"), QStringLiteral("register"), pageWith<RegisterPage>(container), {}};
}

GoRoute resetPasswordRoute(ProviderContainer* container) {
    return GoRoute{
        QStringLiteral("/reset-password"), QStringLiteral("resetPassword"), pageWith<ResetPasswordPage>(container), {}};
}

PageBuilder accountSecurityPageBuilder() { return pageWith<AccountSecurityPage>(nullptr); }
PageBuilder accountSecurityPageBuilder(ProviderContainer* container) {
    return pageWith<AccountSecurityPage>(container);
}

}  // namespace verdane
