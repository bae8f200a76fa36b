/*
 * Builds the router's configuration: three public pages, then one shell that holds the pages of
 * the signed-in application. Small factories turn a path and a view function into a route with its
 * page frame, or a path and a target into a redirect. shellRoutes lists these in matching order,
 * and appRouterConfig adds the caller's sign-in check, scaffold and plugin routes. Views take
 * their input from the RouteState: path parameters, query parameters, or a ready-made view in its
 * extra value.
 */
#include "app/app_routes.h"

#include "app/app_not_found_page.h"
#include "app/route_pages.h"
#include "core/navigation/route_view_builder.h"
#include "features/agent_center/presentation/agent_center_routes.h"
#include "features/auth/presentation/auth_routes.h"
#include "features/course_services/presentation/course_services_routes.h"
#include "features/courses/presentation/course_routes.h"
#include "features/checkins/presentation/checkins_routes.h"
#include "features/goals/presentation/goals_routes.h"
#include "features/inspirations/presentation/inspiration_routes.h"
#include "features/profile/presentation/profile_routes.h"
#include "features/settings/presentation/settings_routes.h"
#include "features/verdane/presentation/pages/verdane_home.h"
#include "core/widgets/feedback/app_placeholder_page.h"

namespace verdane {
namespace {

using ViewBuilder = std::function<QWidget*(const RouteState&)>;

// Both tested and returned by appTopLevelRedirect: if the two differed, a signed-out user sent to
// the target would be redirected again from there. It has to be the path that loginRoute() serves.
const QString loginPath = QStringLiteral("/login");

// The shared page of places whose feature has not landed yet.
QWidget* placeholderView(const RouteState&) { return new AppPlaceholderPage(true); }
// Section roots and the public pages have nothing to go back to.
QWidget* rootPlaceholderView(const RouteState&) { return new AppPlaceholderPage(false); }

// The view function is stored in the route and runs when the page is built, so making the table
// creates no page widgets.
GoRoute sectionRoute(QString path, QString name, ViewBuilder view = rootPlaceholderView) {
    return GoRoute{std::move(path), std::move(name),
                   [view = std::move(view)](const RouteState& state) { return sectionPage(view(state)); }};
}

// Differs from sectionRoute in the frame: secondaryPage also receives the route state, not just
// the finished view.
GoRoute secondaryRoute(QString path, QString name = {}, ViewBuilder view = placeholderView) {
    return GoRoute{std::move(path), std::move(name),
                   [view = std::move(view)](const RouteState& state) { return secondaryPage(state, view(state)); }};
}

GoRoute tavixRoute(QString path, ViewBuilder view = placeholderView) {
    return GoRoute{std::move(path), {}, [view = std::move(view)](const RouteState& state) {
                       return buildTavixSecondaryPage(state, view(state));
                   }};
}

// Inspiration dialogs: the view is the dialog page, which the router lays over the current page.
GoRoute dialogRoute(QString path, ViewBuilder view) { return GoRoute{std::move(path), {}, std::move(view)}; }

// The target is a fixed string, so nothing of the requested address is carried over: "/tavix/a/b"
// lands on plain "/practice". The builder stays empty because the redirect returns a target for
// every state.
GoRoute redirectRoute(QString path, QString name, QString target) {
    return GoRoute{std::move(path), std::move(name), {}, [target = std::move(target)](const RouteState&) {
                       return std::optional<QString>(target);
                   }};
}

// A page opened with a ready-made view; without one (opened by its path alone) it is the practice section.
GoRoute practicePageRoute() {
    // Calls the view builder found in the extra value without testing it, so it relies on the
    // redirect below having turned away a state that has none.
    GoRoute route = tavixRoute(QStringLiteral("/practice/page/:pageId"),
                               [](const RouteState& state) { return routeViewBuilderOf(state.extra)(); });
    // Makes the same lookup as the builder above, so the two agree on what counts as a ready-made
    // view. The page id in the path plays no part in the choice.
    route.redirect = [](const RouteState& state) -> std::optional<QString> {
        if (routeViewBuilderOf(state.extra)) {
            return std::nullopt;
        }
        return QStringLiteral("/practice");
    };
    return route;
}

// Order matters where a fixed path also fits a parameter: the fixed one has to come first. With
// "/practice/checkins/:checkinId" ahead of "/practice/checkins/history", the word "history" would
// be taken as an id, checkinIdParameter would give 0, and the editor would open instead of the
// history. The same holds for "/inspirations/new", "/inspirations/tags" and
// "/inspirations/assistants" before "/inspirations/:id".
std::vector<GoRoute> shellRoutes() {
    // A braced list copies its elements into the vector, so a route and whatever its functions
    // capture must be copyable.
    return {
        secondaryRoute(QStringLiteral("/practice/service-points"), {},
                       [](const RouteState& state) { return servicePointsRouteView(state); }),
        secondaryRoute(QStringLiteral("/practice/team-summaries"), {},
                       [](const RouteState& state) { return teamSummariesRouteView(state); }),
        secondaryRoute(QStringLiteral("/profile/ai-feedback"), {},
                       [](const RouteState& state) { return aiFeedbackHistoryRouteView(state); }),
        redirectRoute(QStringLiteral("/"), QStringLiteral("root"), QStringLiteral("/verdane")),
        sectionRoute(QStringLiteral("/verdane"), QStringLiteral("verdane"), verdaneHomeViewBuilder()),
        sectionRoute(QStringLiteral("/goals"), QStringLiteral("goals"),
                     [](const RouteState& state) { return goalsRouteView(state); }),
        sectionRoute(QStringLiteral("/inspirations"), QStringLiteral("inspirations"), inspirationsRouteView),
        secondaryRoute(QStringLiteral("/inspirations/assistants"), {},
                       [](const RouteState& state) { return inspirationAssistantsRouteView(state); }),
        dialogRoute(QStringLiteral("/inspirations/new"), inspirationEditorRouteView),
        dialogRoute(QStringLiteral("/inspirations/tags"), inspirationTagsRouteView),
        dialogRoute(QStringLiteral("/inspirations/local/:id"), inspirationEditorRouteView),
        dialogRoute(QStringLiteral("/inspirations/:id/edit"), inspirationEditorRouteView),
        secondaryRoute(QStringLiteral("/inspirations/:id/discussions/:conversationId"), {},
                       inspirationDiscussionRouteView),
        secondaryRoute(QStringLiteral("/inspirations/:id"), {}, inspirationDetailRouteView),
        secondaryRoute(QStringLiteral("/practice/ai-services"), {},
                       [](const RouteState& state) { return courseAiConsentsRouteView(state); }),
        secondaryRoute(QStringLiteral("/practice/ai-services/:id"), {},
                       [](const RouteState& state) { return courseAiConsentRouteView(state); }),
        secondaryRoute(QStringLiteral("/profile"), QStringLiteral("profile"),
                       [](const RouteState& state) { return profileRouteView(state); }),
        secondaryRoute(QStringLiteral("/profile/points"), QStringLiteral("balanceDetails"),
                       [](const RouteState& state) { return balanceDetailRouteView(state); }),
        sectionRoute(QStringLiteral("/practice"), QStringLiteral("practice"), practiceCoursesRouteView),
        practicePageRoute(),
        redirectRoute(QStringLiteral("/home"), QStringLiteral("home"), QStringLiteral("/verdane")),
        secondaryRoute(QStringLiteral("/settings"), QStringLiteral("settings"), settingsPageBuilder()),
        secondaryRoute(QStringLiteral("/settings/personalization"), {}, personalizationOptionsPageBuilder()),
        secondaryRoute(QStringLiteral("/settings/account-security"), {}, accountSecurityPageBuilder()),
        secondaryRoute(QStringLiteral("/plugins"), QStringLiteral("plugins"), pluginsPageBuilder()),
        secondaryRoute(QStringLiteral("/about"), QStringLiteral("about"), aboutPageBuilder()),
        secondaryRoute(QStringLiteral("/agent-center"), {},
                       [](const RouteState& state) { return agentCenterRouteView(state); }),
        secondaryRoute(QStringLiteral("/agent-center/agents/:agentCode"), {},
                       [](const RouteState& state) { return agentChatRouteView(state); }),
        redirectRoute(QStringLiteral("/action-assistant"), {}, QStringLiteral("/agent-center/agents/action-assistant")),
        redirectRoute(QStringLiteral("/tavix"), {}, QStringLiteral("/practice")),
        redirectRoute(QStringLiteral("/tavix/:legacyPath(.*)"), {}, QStringLiteral("/practice")),
        tavixRoute(QStringLiteral("/practice/checkins"), [](const RouteState&) { return checkinsPageView(); }),
        tavixRoute(QStringLiteral("/practice/checkins/history"), [](const RouteState&) { return checkinHistoryView(); }),
        tavixRoute(QStringLiteral("/practice/checkins/:checkinId/history"),
                   [](const RouteState& state) {
                       // Looked up with constFind rather than value() to keep two cases apart: no
                       // "name" in the query gives nullopt, while "?name=" gives an empty name.
                       const auto name = state.queryParameters.constFind(QStringLiteral("name"));
                       return checkinProjectHistoryView(checkinIdParameter(state),
                                                        name == state.queryParameters.cend() ? std::nullopt
                                                                                             : std::optional<QString>(*name));
                   }),
        tavixRoute(QStringLiteral("/practice/checkins/:checkinId"),
                   [](const RouteState& state) { return checkinEditorView(checkinIdParameter(state)); }),
        tavixRoute(QStringLiteral("/practice/checkin-records/:recordId"),
                   [](const RouteState& state) {
                       // Only the exact text "1" turns the flag on; a missing parameter, "true" or
                       // "01" leaves it off. The record id is passed on as text, unlike the
                       // numeric check-in id.
                       return checkinRecordView(state.pathParameters.value(QStringLiteral("recordId")),
                                                state.queryParameters.value(QStringLiteral("feedback")) == QLatin1String("1"));
                   }),
        secondaryRoute(QStringLiteral("/practice/credits"), {}, courseCreditsRouteView),
        tavixRoute(QStringLiteral("/practice/feedback"), [](const RouteState&) { return checkinFeedbackTicketsView(); }),
    };
}

}  // namespace

// Paths are compared whole, so a page below a public one is not public itself: signed out,
// "/register" stays but "/register/x" goes to "/login".
std::optional<QString> appTopLevelRedirect(bool signedIn, const QString& path) {
    if (signedIn && path == loginPath) {
        return QStringLiteral("/verdane");
    }
    if (!signedIn && path != loginPath && path != QLatin1String("/register") &&
        path != QLatin1String("/reset-password")) {
        return loginPath;
    }
    // Also the result for a signed-in user on "/register" or "/reset-password": only "/login" is
    // left automatically.
    return std::nullopt;
}

// "42" gives 42; "abc", a missing parameter and a number too large for 64 bits all give 0. A
// literal "0" looks the same as a failure, and a negative number passes through, so callers can't
// take a nonzero result as proof of a positive id.
qint64 checkinIdParameter(const RouteState& state) {
    bool ok = false;
    const qint64 id = state.pathParameters.value(QStringLiteral("checkinId")).toLongLong(&ok, 10);
    return ok ? id : 0;
}

// Takes the inputs by value because it moves the scaffold function and the plugin routes out of
// them.
RouterConfig appRouterConfig(AppRouteInputs inputs) {
    RouterConfig config;
    // "/" has no page of its own. Signed out, the top-level redirect turns it into "/login";
    // signed in, that redirect lets it pass and the "root" route sends it on to "/verdane".
    config.initialLocation = QStringLiteral("/");
    // The function itself is captured, not its present answer, so a later sign-in or sign-out
    // counts at the next navigation. It is called untested and must not be empty.
    config.redirect = [signedIn = inputs.signedIn](const RouteState& state) {
        return appTopLevelRedirect(signedIn(), state.path);
    };
    config.errorBuilder = [](const RouteState&) { return new AppNotFoundPage; };
    config.routes.push_back(loginRoute());
    config.routes.push_back(registerRoute());
    config.routes.push_back(resetPasswordRoute());
    ShellRoute shell;
    shell.builder = std::move(inputs.shell);
    shell.routes = shellRoutes();
    // Appended last, so that on a path both could match, the application's own route comes first
    // and a plugin can't replace it.
    for (GoRoute& route : inputs.pluginRoutes) {
        shell.routes.push_back(std::move(route));
    }
    config.routes.push_back(std::move(shell));
    return config;
}

}  // namespace verdane
