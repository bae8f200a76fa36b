/*
 * Builds the route entries that turn a path into a sign-in page. Each route function hands its
 * container, or null, to one shared template, and the page itself is created only when the router
 * calls the resulting builder.
 */
#include "features/auth/presentation/auth_routes.h"

#include "core/theme/app_scope.h"
#include "features/auth/presentation/account_security_page.h"
#include "features/auth/presentation/login_page.h"
#include "features/auth/presentation/register_page.h"
#include "features/auth/presentation/reset_password_page.h"

#include <QWidget>

namespace verdane {
namespace {

template <typename Page>
PageBuilder pageWith(ProviderContainer* given) {
    // A null container is resolved on each call, not when the route table is made, so the table
    // may be set up before a container is published. If there is still none, the router gets an
    // empty widget instead of a null pointer.
    return [given](const RouteState&) -> QWidget* {
        ProviderContainer* container = given ? given : publishedAppProviderContainer();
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
