#include "app/app_routes.h"

#include "app/app_not_found_page.h"
#include "app/route_pages.h"
#include "core/diagnostics/views/open_diagnostics.h"
#include "core/navigation/route_view_builder.h"
#include "features/auth/presentation/auth_routes.h"
#include "features/checkins/presentation/checkins_routes.h"
#include "features/goals/presentation/goals_routes.h"
#include "features/profile/presentation/profile_routes.h"
#include "features/updates/presentation/open_app_updates.h"
#include "features/settings/presentation/settings_routes.h"
#include "features/verdane/presentation/pages/verdane_home.h"
#include "core/widgets/feedback/app_placeholder_page.h"

namespace verdane {
namespace {

using ViewBuilder = std::function<QWidget*(const RouteState&)>;

const QString loginPath = QStringLiteral("/login");

// The shared page of places whose feature has not landed yet.
QWidget* placeholderView(const RouteState&) { return new AppPlaceholderPage(true); }
// Section roots and the public pages have nothing to go back to.
QWidget* rootPlaceholderView(const RouteState&) { return new AppPlaceholderPage(false); }

GoRoute sectionRoute(QString path, QString name, ViewBuilder view = rootPlaceholderView) {
    return GoRoute{std::move(path), std::move(name),
                   [view = std::move(view)](const RouteState& state) { return sectionPage(view(state)); }};
}

GoRoute secondaryRoute(QString path, QString name = {}, ViewBuilder view = placeholderView) {
    return GoRoute{std::move(path), std::move(name),
                   [view = std::move(view)](const RouteState& state) { return secondaryPage(state, view(state)); }};
}

GoRoute tavixRoute(QString path, ViewBuilder view = placeholderView) {
    return GoRoute{std::move(path), {}, [view = std::move(view)](const RouteState& state) {
                       return buildTavixSecondaryPage(state, view(state));
                   }};
}

// Inspiration dialogs show as secondary pages until their dialog pages land.
GoRoute dialogRoute(QString path) { return secondaryRoute(std::move(path)); }

GoRoute redirectRoute(QString path, QString name, QString target) {
    return GoRoute{std::move(path), std::move(name), {}, [target = std::move(target)](const RouteState&) {
                       return std::optional<QString>(target);
                   }};
}

// A page opened with a ready-made view; without one (opened by its path alone) it is the practice section.
GoRoute practicePageRoute() {
    GoRoute route = tavixRoute(QStringLiteral("/practice/page/:pageId"),
                               [](const RouteState& state) { return routeViewBuilderOf(state.extra)(); });
    route.redirect = [](const RouteState& state) -> std::optional<QString> {
        if (routeViewBuilderOf(state.extra)) {
            return std::nullopt;
        }
        return QStringLiteral("/practice");
    };
    return route;
}

// A personal page opened with a ready-made view; without one it is the profile.
GoRoute profilePersonalPageRoute() {
    GoRoute route = secondaryRoute(QStringLiteral("/profile/personal/:pageId"), {}, personalPageRouteView);
    route.redirect = [](const RouteState& state) -> std::optional<QString> {
        if (routeViewBuilderOf(state.extra)) {
            return std::nullopt;
        }
        return QStringLiteral("/profile");
    };
    return route;
}

std::vector<GoRoute> shellRoutes() {
    return {
        secondaryRoute(QStringLiteral("/practice/service-points")),
        secondaryRoute(QStringLiteral("/practice/team-summaries")),
        secondaryRoute(QStringLiteral("/profile/ai-feedback")),
        redirectRoute(QStringLiteral("/"), QStringLiteral("root"), QStringLiteral("/verdane")),
        sectionRoute(QStringLiteral("/verdane"), QStringLiteral("verdane"), verdaneHomeViewBuilder()),
        sectionRoute(QStringLiteral("/goals"), QStringLiteral("goals"),
                     [](const RouteState& state) { return goalsRouteView(state); }),
        sectionRoute(QStringLiteral("/inspirations"), QStringLiteral("inspirations")),
        secondaryRoute(QStringLiteral("/inspirations/assistants")),
        dialogRoute(QStringLiteral("/inspirations/new")),
        dialogRoute(QStringLiteral("/inspirations/tags")),
        dialogRoute(QStringLiteral("/inspirations/local/:id")),
        dialogRoute(QStringLiteral("/inspirations/:id/edit")),
        secondaryRoute(QStringLiteral("/inspirations/:id/discussions/:conversationId")),
        secondaryRoute(QStringLiteral("/inspirations/:id")),
        secondaryRoute(QStringLiteral("/practice/ai-services")),
        secondaryRoute(QStringLiteral("/practice/ai-services/:id")),
        secondaryRoute(QStringLiteral("/profile"), QStringLiteral("profile"),
                       [](const RouteState& state) { return profileRouteView(state); }),
        secondaryRoute(QStringLiteral("/profile/points"), QStringLiteral("balanceDetails"),
                       [](const RouteState& state) { return balanceDetailRouteView(state); }),
        profilePersonalPageRoute(),
        sectionRoute(QStringLiteral("/practice"), QStringLiteral("practice")),
        practicePageRoute(),
        redirectRoute(QStringLiteral("/home"), QStringLiteral("home"), QStringLiteral("/verdane")),
        secondaryRoute(QStringLiteral("/settings"), QStringLiteral("settings"), settingsPageBuilder()),
        secondaryRoute(QStringLiteral("/settings/personalization"), {}, personalizationOptionsPageBuilder()),
        secondaryRoute(QStringLiteral("/settings/account-security"), {}, accountSecurityPageBuilder()),
        secondaryRoute(QStringLiteral("/plugins"), QStringLiteral("plugins"), pluginsPageBuilder()),
        secondaryRoute(QStringLiteral("/about"), QStringLiteral("about"), aboutPageBuilder()),
        secondaryRoute(QStringLiteral("/agent-center")),
        secondaryRoute(QStringLiteral("/agent-center/agents/:agentCode")),
        redirectRoute(QStringLiteral("/action-assistant"), {}, QStringLiteral("/agent-center/agents/action-assistant")),
        redirectRoute(QStringLiteral("/tavix"), {}, QStringLiteral("/practice")),
        redirectRoute(QStringLiteral("/tavix/:legacyPath(.*)"), {}, QStringLiteral("/practice")),
        tavixRoute(QStringLiteral("/practice/checkins"), [](const RouteState&) { return checkinsPageView(); }),
        tavixRoute(QStringLiteral("/practice/checkins/history"), [](const RouteState&) { return checkinHistoryView(); }),
        tavixRoute(QStringLiteral("/practice/checkins/:checkinId/history"),
                   [](const RouteState& state) {
                       const auto name = state.queryParameters.constFind(QStringLiteral("name"));
                       return checkinProjectHistoryView(checkinIdParameter(state),
                                                        name == state.queryParameters.cend() ? std::nullopt
                                                                                             : std::optional<QString>(*name));
                   }),
        tavixRoute(QStringLiteral("/practice/checkins/:checkinId"),
                   [](const RouteState& state) { return checkinEditorView(checkinIdParameter(state)); }),
        tavixRoute(QStringLiteral("/practice/checkin-records/:recordId"),
                   [](const RouteState& state) {
                       return checkinRecordView(state.pathParameters.value(QStringLiteral("recordId")),
                                                state.queryParameters.value(QStringLiteral("feedback")) == QLatin1String("1"));
                   }),
        secondaryRoute(QStringLiteral("/practice/credits")),
        tavixRoute(QStringLiteral("/practice/feedback"), [](const RouteState&) { return checkinFeedbackTicketsView(); }),
    };
}

}  // namespace

std::optional<QString> appTopLevelRedirect(bool signedIn, const QString& path) {
    if (signedIn && path == loginPath) {
        return QStringLiteral("/verdane");
    }
    if (!signedIn && path != loginPath && path != QLatin1String("/register") &&
        path != QLatin1String("/reset-password") && path != kDiagnosticsRoutePath && path != kAppUpdatesRoutePath) {
        return loginPath;
    }
    return std::nullopt;
}

qint64 checkinIdParameter(const RouteState& state) {
    bool ok = false;
    const qint64 id = state.pathParameters.value(QStringLiteral("checkinId")).toLongLong(&ok, 10);
    return ok ? id : 0;
}

RouterConfig appRouterConfig(AppRouteInputs inputs) {
    RouterConfig config;
    config.initialLocation = QStringLiteral("/");
    config.redirect = [signedIn = inputs.signedIn](const RouteState& state) {
        return appTopLevelRedirect(signedIn(), state.path);
    };
    config.errorBuilder = [](const RouteState&) { return new AppNotFoundPage; };
    config.routes.push_back(loginRoute());
    config.routes.push_back(registerRoute());
    config.routes.push_back(resetPasswordRoute());
    // Connection help is pushed over whatever is shown, signed in or not.
    config.routes.push_back(GoRoute{kDiagnosticsRoutePath, QStringLiteral("diagnostics"), diagnosticPageBuilder(), {}});
    // So is the update page, which a forced update prompt opens before sign-in too.
    config.routes.push_back(appUpdatesRoute());
    ShellRoute shell;
    shell.builder = std::move(inputs.shell);
    shell.routes = shellRoutes();
    for (GoRoute& route : inputs.pluginRoutes) {
        shell.routes.push_back(std::move(route));
    }
    config.routes.push_back(std::move(shell));
    return config;
}

}  // namespace verdane
