/*
 * Runs the app's real route table without the app around it. routerFor feeds appRouterConfig a
 * sign-in flag and a shell that adds nothing, so the tests see only what matching and redirects
 * decide. One test follows locations to the route that ends up showing them, another pins the
 * table's order, and the rest look at a path parameter, a view carried along with a navigation,
 * and the rule for when a page slides in.
 */
#include "app/app_routes.h"
#include "app/route_pages.h"
#include "core/navigation/app_router.h"
#include "core/navigation/page_transition_rule.h"
#include "core/navigation/route_view_builder.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace verdane {
namespace {

// One navigation and where it must end. shownPath is the location after redirects, while pattern
// is the route's own template: /inspirations/5 is shown as itself but matched by
// /inspirations/:id.
struct Case {
    bool signedIn;
    const char* path;
    const char* shownPath;
    const char* pattern;  // the route that shows it
};

// The router keeps a reference to the caller's flag, not a copy. The flag must outlive the router,
// and a literal or temporary must not be passed.
std::unique_ptr<AppRouter> routerFor(const bool& signedIn) {
    AppRouteInputs inputs;
    inputs.signedIn = [&signedIn] { return signedIn; };
    inputs.shell = [](QWidget* content) { return content; };
    return std::make_unique<AppRouter>(appRouterConfig(std::move(inputs)));
}

TEST(AppRoutesTest, EveryPathEndsOnItsRouteOrItsRedirectTarget) {
    // Some rows guard the order of overlapping routes. /practice/checkins/history must reach its
    // own route and not be read as a :checkinId, and /inspirations/new must not be read as an :id.
    // /practice/page/x falls back to /practice because go() carries no view for it; a later test
    // pushes one.
    const Case cases[] = {
        {false, "/goals", "/login", "/login"},
        {false, "/", "/login", "/login"},
        {false, "/register", "/register", "/register"},
        {false, "/reset-password", "/reset-password", "/reset-password"},
        {false, "/no/such/page", "/login", "/login"},
        // Connection help and the update page are pushed as pages, not reached by a location.
        {false, "/diagnostics", "/login", "/login"},
        {false, "/app-updates?minimumBuild=120", "/login", "/login"},
        {true, "/login", "/verdane", "/verdane"},
        {true, "/register", "/register", "/register"},
        {true, "/reset-password", "/reset-password", "/reset-password"},
        {true, "/", "/verdane", "/verdane"},
        {true, "/home", "/verdane", "/verdane"},
        {true, "/goals", "/goals", "/goals"},
        {true, "/tavix", "/practice", "/practice"},
        {true, "/tavix/", "/practice", "/practice"},
        {true, "/tavix/courses/7/stages", "/practice", "/practice"},
        {true, "/tavix/checkins", "/practice", "/practice"},
        {true, "/action-assistant", "/agent-center/agents/action-assistant", "/agent-center/agents/:agentCode"},
        {true, "/practice/checkins/history", "/practice/checkins/history", "/practice/checkins/history"},
        {true, "/practice/checkins/12", "/practice/checkins/12", "/practice/checkins/:checkinId"},
        {true, "/practice/checkins/12/history", "/practice/checkins/12/history",
         "/practice/checkins/:checkinId/history"},
        {true, "/practice/page/x", "/practice", "/practice"},
        {true, "/practice/service-points", "/practice/service-points", "/practice/service-points"},
        {true, "/inspirations/new", "/inspirations/new", "/inspirations/new"},
        {true, "/inspirations/local/d1", "/inspirations/local/d1", "/inspirations/local/:id"},
        {true, "/inspirations/5/edit", "/inspirations/5/edit", "/inspirations/:id/edit"},
        {true, "/inspirations/5/discussions/c9", "/inspirations/5/discussions/c9",
         "/inspirations/:id/discussions/:conversationId"},
        {true, "/inspirations/5", "/inspirations/5", "/inspirations/:id"},
        {true, "/settings/account-security", "/settings/account-security", "/settings/account-security"},
        {true, "/profile/ai-feedback", "/profile/ai-feedback", "/profile/ai-feedback"},
        {true, "/practice/checkin-records/r1", "/practice/checkin-records/r1", "/practice/checkin-records/:recordId"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.signedIn ? "signed in " : "signed out ") + c.path);
        // A local declared ahead of the router, so the reference the router holds stays valid
        // until the router is gone.
        bool signedIn = c.signedIn;
        auto router = routerFor(signedIn);
        router->go(QString::fromLatin1(c.path));
        EXPECT_EQ(router->path(), QString::fromLatin1(c.shownPath));
        // Fatal on purpose: the pattern below means nothing unless a route matched.
        ASSERT_TRUE(router->current().matched());
        EXPECT_EQ(router->current().state.pattern, QString::fromLatin1(c.pattern));
    }
}

TEST(AppRoutesTest, ShellHoldsTheThirtyEightRoutesInTableOrderAfterTheThreePublicPages) {
    bool signedIn = true;
    const RouterConfig config = appRouterConfig({[&] { return signedIn; }, [](QWidget* c) { return c; }, {}});
    ASSERT_EQ(config.routes.size(), 4u);
    EXPECT_EQ(std::get<GoRoute>(config.routes[0]).path, QStringLiteral("/login"));
    EXPECT_EQ(std::get<GoRoute>(config.routes[1]).path, QStringLiteral("/register"));
    EXPECT_EQ(std::get<GoRoute>(config.routes[2]).path, QStringLiteral("/reset-password"));
    // std::get throws if the fourth entry is not a ShellRoute, which fails the test.
    const auto& shell = std::get<ShellRoute>(config.routes[3]);
    // The first, twentieth and last positions are sampled, so an insertion that shifts them shows
    // up as well as a changed count.
    ASSERT_EQ(shell.routes.size(), 38u);
    EXPECT_EQ(shell.routes.front().path, QStringLiteral("/practice/service-points"));
    EXPECT_EQ(shell.routes[19].path, QStringLiteral("/practice/page/:pageId"));
    EXPECT_EQ(shell.routes.back().path, QStringLiteral("/practice/feedback"));
    // Counts routes that can only redirect. A route that has a builder, such as
    // /practice/page/:pageId, is left out even if it sometimes redirects.
    const int pureRedirects = int(std::count_if(shell.routes.begin(), shell.routes.end(),
                                                [](const GoRoute& r) { return !r.builder && r.redirect; }));
    EXPECT_EQ(pureRedirects, 5);
}

TEST(AppRoutesTest, CheckinIdIsTheDecimalSegmentOrZero) {
    bool signedIn = true;
    auto router = routerFor(signedIn);
    // The whole segment must be decimal: "12x" does not become 12, and "0x10" does not become 16.
    // A bad id still matches the route and gives 0, so the page has to cope with 0.
    const std::pair<const char*, qint64> cases[] = {{"42", 42}, {"abc", 0}, {"12x", 0}, {"0x10", 0}};
    for (const auto& [segment, id] : cases) {
        router->go(QStringLiteral("/practice/checkins/") + QString::fromLatin1(segment));
        EXPECT_EQ(router->current().state.pattern, QStringLiteral("/practice/checkins/:checkinId")) << segment;
        EXPECT_EQ(checkinIdParameter(router->current().state), id) << segment;
    }
}

TEST(AppRoutesTest, PracticePageShowsTheViewItsNavigationCarries) {
    bool signedIn = true;
    auto router = routerFor(signedIn);
    // The variable is typed as RouteViewBuilder because QVariant stores the exact type it is
    // given; a bare lambda would not be found under that type.
    RouteViewBuilder view = [] { return new QLabel(QStringLiteral("carried")); };
    router->push(QStringLiteral("/practice/page/summary"), QVariant::fromValue(view));
    EXPECT_EQ(router->path(), QStringLiteral("/practice/page/summary"));
    // No RouterView is present, so the test calls the builder itself and owns the parentless page
    // it returns.
    std::unique_ptr<QWidget> page(router->current().route->builder(router->current().state));
    auto* label = page->findChild<QLabel*>();
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->text(), QStringLiteral("carried"));
    auto* secondary = qobject_cast<SecondaryPage*>(page.get());
    ASSERT_NE(secondary, nullptr);
    EXPECT_EQ(secondary->surface()->objectName(), QStringLiteral("tavix-route-background"));
}

TEST(AppRoutesTest, SecondaryPagesSlideInExceptInTheExpandedLandscapeLayout) {
    struct Size {
        int width, height;
        bool animates;
    };
    // The sizes sit around the limit. 839 wide still slides and 840 by 600 does not, while 900 by
    // 900 is wide enough but not landscape, so it slides.
    for (const Size& size :
         {Size{839, 600, true}, Size{840, 600, false}, Size{900, 900, true}, Size{1400, 800, false}}) {
        QWidget window;
        window.resize(size.width, size.height);
        // The window is never shown; its size is enough for the rule. It owns both pages and
        // deletes them at the end of each round.
        auto* page = new SecondaryPage(new QLabel, SecondaryPage::Surface::plain, &window);
        EXPECT_EQ(PageTransitionRule::animates(page), size.animates) << size.width << "x" << size.height;
        // A SectionPage must not slide at any of these sizes, including those where a
        // SecondaryPage does.
        EXPECT_FALSE(PageTransitionRule::animates(new SectionPage(new QLabel, &window)));
    }
}

}  // namespace
}  // namespace verdane
