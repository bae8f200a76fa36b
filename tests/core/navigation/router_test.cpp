/*
 * Checks routing from pattern matching up to the widgets on screen. RouterFixture supplies the
 * route table: the matcher tests resolve locations against it directly, the AppRouter tests change
 * the stack and read the path, and the RouterView tests find the built pages by object name. Its
 * top-level redirect reads the fixture's signedIn flag on each call, so a test can flip the flag
 * and resolve or refresh again, and the fixture has to outlive the router built from it.
 * Transitions, shell removal, push results and path publishing finish later, so those tests run
 * the event loop before they check the outcome.
 */
#include "core/navigation/app_router.h"
#include "core/navigation/desktop_back_shortcut.h"
#include "core/navigation/modal_route_page.h"
#include "core/navigation/route_path_sync.h"
#include "core/navigation/page_transition.h"
#include "core/navigation/route_pop_guard.h"
#include "core/navigation/router_view.h"
#include "core/theme/app_motion.h"

#include "tests/support/async.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace verdane {
namespace {

// The object name carries the pattern, not the concrete path, so the page for /inspirations/9 is
// found as "page:/inspirations/:id".
QWidget* labelPage(const RouteState& state) {
    auto* label = new QLabel(state.pattern);
    label->setObjectName(QStringLiteral("page:") + state.pattern);
    return label;
}

GoRoute page(QString path, QString name = {}) { return GoRoute{std::move(path), std::move(name), labelPage, {}}; }

// Adds no behaviour of its own; the ModalRoutePage base is what sets it apart from the plain
// labels of labelPage.
class ModalLabel : public QLabel, public ModalRoutePage {
public:
    using QLabel::QLabel;
};

// Uses the prefix "modal:" where labelPage uses "page:", so a test can tell from the name which
// builder made the widget.
GoRoute modalPage(QString path) {
    return GoRoute{std::move(path), {}, [](const RouteState& state) -> QWidget* {
                       auto* label = new ModalLabel(state.pattern);
                       label->setObjectName(QStringLiteral("modal:") + state.pattern);
                       return label;
                   }, {}};
}

// Has no builder, because its redirect answers with a target each time and the route never has to
// show a page. The target is captured by value, since the route outlives this call.
GoRoute redirectRoute(QString path, QString target) {
    return GoRoute{std::move(path), {}, {}, [target](const RouteState&) { return std::optional<QString>(target); }};
}

// A small table shaped like the app's: public pages, then a shell with
// specific paths declared before the parameterised ones.
struct RouterFixture {
    bool signedIn = true;
    // The returned config holds a redirect that captures this, so the fixture must stay in place
    // and alive while a matcher or router uses the config.
    RouterConfig config() {
        RouterConfig c;
        c.initialLocation = QStringLiteral("/home");
        c.routes.push_back(page(QStringLiteral("/login"), QStringLiteral("login")));
        c.routes.push_back(page(QStringLiteral("/register")));
        ShellRoute shell;
        // Adding the content to the scaffold's layout also makes the scaffold its parent, which
        // the isAncestorOf checks rely on.
        shell.builder = [](QWidget* content) {
            auto* scaffold = new QWidget;
            scaffold->setObjectName(QStringLiteral("scaffold"));
            auto* layout = new QVBoxLayout(scaffold);
            layout->addWidget(content);
            return scaffold;
        };
        // The order decides which route wins. /practice/checkins/history would also fit
        // /practice/checkins/:checkinId with the id "history", and /inspirations/new would fit
        // /inspirations/:id with the id "new", so the literal paths come first.
        shell.routes = {
            redirectRoute(QStringLiteral("/"), QStringLiteral("/verdane")),
            page(QStringLiteral("/verdane"), QStringLiteral("verdane")),
            redirectRoute(QStringLiteral("/home"), QStringLiteral("/verdane")),
            page(QStringLiteral("/practice/checkins/history")),
            page(QStringLiteral("/practice/checkins/:checkinId/history")),
            page(QStringLiteral("/practice/checkins/:checkinId")),
            modalPage(QStringLiteral("/inspirations/new")),
            page(QStringLiteral("/inspirations/:id/discussions/:conversationId")),
            page(QStringLiteral("/inspirations/:id")),
            redirectRoute(QStringLiteral("/tavix/:legacyPath(.*)"), QStringLiteral("/practice")),
            page(QStringLiteral("/practice")),
            GoRoute{QStringLiteral("/practice/page/:pageId"),
                    {},
                    labelPage,
                    [](const RouteState& s) -> std::optional<QString> {
                        // The page opens only when the caller hands over an extra value.
                        // /practice/page/3 with QVariant(42) stays on the route, while the bare
                        // location goes to /practice.
                        if (s.extra.isValid()) {
                            return std::nullopt;
                        }
                        return QStringLiteral("/practice");
                    }},
        };
        c.routes.push_back(shell);
        c.redirect = [this](const RouteState& s) -> std::optional<QString> {
            // Without this exception a signed-out visit to /login would be redirected to /login
            // again and never settle. /register is open to both states.
            const bool publicPath = s.path == QStringLiteral("/login") || s.path == QStringLiteral("/register");
            if (signedIn && s.path == QStringLiteral("/login")) {
                return QStringLiteral("/verdane");
            }
            if (!signedIn && !publicPath) {
                return QStringLiteral("/login");
            }
            return std::nullopt;
        };
        return c;
    }
};

TEST(RouteMatcher, ResolvesInDeclarationOrderWithRedirects) {
    RouterFixture fixture;
    const RouterConfig config = fixture.config();
    RouteMatcher matcher(config);
    // The pattern is that of the route reached after the redirects, not the one the location
    // matched first.
    struct Case {
        bool signedIn;
        QString location;
        QString pattern;
        QMap<QString, QString> parameters;
    };
    // Two rows need a closer look. In /practice/checkins/12/history?name=x the query takes no part
    // in matching, so checkinId is just "12". In c%2F1 the escaped slash does not split the
    // segment; it is decoded afterwards, which gives the single value "c/1".
    const std::vector<Case> cases = {
        {true, "/practice/checkins/history", "/practice/checkins/history", {}},
        {true, "/practice/checkins/12/history?name=x", "/practice/checkins/:checkinId/history", {{"checkinId", "12"}}},
        {true, "/practice/checkins/abc", "/practice/checkins/:checkinId", {{"checkinId", "abc"}}},
        {true,
         "/inspirations/7/discussions/c%2F1",
         "/inspirations/:id/discussions/:conversationId",
         {{"id", "7"}, {"conversationId", "c/1"}}},
        {true, "/", "/verdane", {}},
        {true, "/home", "/verdane", {}},
        {true, "/login", "/verdane", {}},
        {true, "/tavix/a/b/c", "/practice", {}},
        {true, "/practice/page/3", "/practice", {}},
        {true, "/register", "/register", {}},
        {false, "/inspirations/7", "/login", {}},
        {false, "/register", "/register", {}},
    };
    for (const Case& c : cases) {
        // The matcher was built once, before the loop; setting the flag is enough because the
        // redirect reads it during resolve().
        fixture.signedIn = c.signedIn;
        const RouteMatch match = matcher.resolve(c.location);
        ASSERT_TRUE(match.matched()) << c.location.toStdString() << ": " << match.error.toStdString();
        EXPECT_EQ(match.state.pattern, c.pattern) << c.location.toStdString();
        EXPECT_EQ(match.state.pathParameters, c.parameters) << c.location.toStdString();
    }
}

TEST(RouteMatcher, QueryExtraAndFailures) {
    RouterFixture fixture;
    const RouterConfig config = fixture.config();
    RouteMatcher matcher(config);
    const RouteMatch withExtra = matcher.resolve(QStringLiteral("/practice/page/3"), QVariant(42));
    EXPECT_EQ(withExtra.state.pattern, QStringLiteral("/practice/page/:pageId"));
    EXPECT_EQ(withExtra.state.extra.toInt(), 42);

    // The key name occurs twice and the first value is the one returned, decoded from "a%20b" to
    // "a b". The path is kept without its query.
    const RouteMatch query = matcher.resolve(QStringLiteral("/practice/checkins/5/history?name=a%20b&name=c"));
    EXPECT_EQ(query.state.queryParameters.value(QStringLiteral("name")), QStringLiteral("a b"));
    EXPECT_EQ(query.state.path, QStringLiteral("/practice/checkins/5/history"));

    EXPECT_FALSE(matcher.resolve(QStringLiteral("/nowhere")).matched());
    // A plain parameter such as :checkinId takes one segment, so "5/extra" fits neither the
    // checkin page nor its history page.
    EXPECT_FALSE(matcher.resolve(QStringLiteral("/practice/checkins/5/extra")).matched());

    // The two routes point at each other, /a to /b and back to /a. resolve() has to end with an
    // unmatched result that carries an error, instead of following them forever.
    RouterConfig looping;
    looping.routes.push_back(redirectRoute(QStringLiteral("/a"), QStringLiteral("/b")));
    looping.routes.push_back(redirectRoute(QStringLiteral("/b"), QStringLiteral("/a")));
    const RouteMatch loop = RouteMatcher(looping).resolve(QStringLiteral("/a"));
    EXPECT_FALSE(loop.matched());
    EXPECT_TRUE(loop.error.startsWith(QStringLiteral("Redirect loop"))) << loop.error.toStdString();
}

TEST(RoutePattern, FillsParametersAsSingleSegments) {
    // A value placed in a pattern must not add segments or start a query. "../x?y" therefore
    // becomes "..%2Fx%3Fy", and the text after the parameter still follows it.
    RoutePattern pattern(QStringLiteral("/inspirations/:id/edit"));
    EXPECT_EQ(pattern.fill({{QStringLiteral("id"), QStringLiteral("../x?y")}}),
              QStringLiteral("/inspirations/..%2Fx%3Fy/edit"));
    // The round trip: "a/b" is filled in as one escaped segment, and match() decodes it to the
    // same value.
    EXPECT_EQ(pattern.match(pattern.fill({{QStringLiteral("id"), QStringLiteral("a/b")}}))->value(QStringLiteral("id")),
              QStringLiteral("a/b"));
}

TEST(RoutePattern, MatchesTheWholePathOnly) {
    struct Case {
        const char* pattern;
        const char* path;
        bool matches;
    };
    // The rows ending in a line break matter because a "$" anchor in a Perl-style expression also
    // matches just before a final newline, so "/goals\n" could pass for "/goals". The (.*)
    // parameter may span several segments, as in "a/b", but does not accept the newline either.
    const Case cases[] = {
        {"/goals", "/goals", true},
        {"/goals", "/goals\n", false},
        {"/goals", "/goals\r\n", false},
        {"/goals", "/go\nals", false},
        {"/goals", "\n/goals", false},
        {"/inspirations/:id", "/inspirations/7", true},
        {"/inspirations/:id", "/inspirations/7/edit", false},
        {"/legacy/:legacyPath(.*)", "/legacy/a/b", true},
        {"/legacy/:legacyPath(.*)", "/legacy/a\n", false},
    };
    for (const Case& c : cases) {
        // The path is percent-encoded in the failure message so that a line break shows up as %0A
        // instead of breaking the output.
        EXPECT_EQ(RoutePattern(QString::fromUtf8(c.pattern)).match(QString::fromUtf8(c.path)).has_value(), c.matches)
            << c.pattern << " " << QByteArray(c.path).toPercentEncoding().constData();
    }
}

TEST(AppRouter, GoPushPopAndRefresh) {
    RouterFixture fixture;
    AppRouter router(fixture.config());
    // The configured start is /home, and its redirect has already been followed when the
    // constructor returns.
    EXPECT_EQ(router.path(), QStringLiteral("/verdane"));
    router.push(QStringLiteral("/inspirations/1"));
    EXPECT_EQ(router.stack().size(), 2u);
    router.pop();
    EXPECT_EQ(router.path(), QStringLiteral("/verdane"));
    // The last entry cannot be popped: the stack keeps its size of 1, so the router has a current
    // path at all times here.
    router.pop();
    EXPECT_EQ(router.stack().size(), 1u);
    fixture.signedIn = false;
    // refresh() applies the redirects again to the current location. Signed out, /verdane turns
    // into /login; signed in again, /login turns into /verdane.
    router.refresh();
    EXPECT_EQ(router.path(), QStringLiteral("/login"));
    fixture.signedIn = true;
    router.refresh();
    EXPECT_EQ(router.path(), QStringLiteral("/verdane"));
}

// A page pushed for a result hands its pop's value to its opener; a page that
// leaves another way gives an invalid value, and only after the change is done.
TEST(AppRouter, PushForResultCompletesWhenThePageLeaves) {
    struct Case {
        const char* name;
        // The one step that differs between the rows: how the page opened for a result is taken
        // off the stack.
        std::function<void(AppRouter&)> leave;
        QVariant expected;
    };
    const Case cases[] = {
        {"popped with a value", [](AppRouter& r) { r.pop(QVariant(42)); }, QVariant(42)},
        {"popped without one", [](AppRouter& r) { r.pop(); }, QVariant()},
        {"replaced", [](AppRouter& r) { r.replace(QStringLiteral("/inspirations/2")); }, QVariant()},
        {"stack replaced by go", [](AppRouter& r) { r.go(QStringLiteral("/practice")); }, QVariant()},
    };
    for (const Case& c : cases) {
        RouterFixture fixture;
        AppRouter router(fixture.config());
        auto opened = test::startTask(router.pushForResult(QStringLiteral("/inspirations/1")));
        router.push(QStringLiteral("/inspirations/3"));
        router.pop(QVariant(7));  // the page above it leaves first: not its result
        // Gives a wrongly delivered 7 the chance to arrive before the check that the task is still
        // waiting.
        test::runPendingEvents();
        EXPECT_FALSE(opened.done()) << c.name;
        c.leave(router);
        EXPECT_FALSE(opened.done()) << c.name << ": resumed inside the router change";
        // Runs the deferred completion. Resuming the opener inside the router call would let its
        // code act on a stack that is still being changed.
        test::finish(opened);
        ASSERT_FALSE(opened.error()) << c.name;
        EXPECT_EQ(*opened.value(), c.expected) << c.name;
    }
}

TEST(AppRouter, PushForResultEndsWhenTheRouterGoes) {
    RouterFixture fixture;
    // Held by pointer so that the router can be destroyed while the task is still waiting on it.
    auto router = std::make_unique<AppRouter>(fixture.config());
    auto opened = test::startTask(router->pushForResult(QStringLiteral("/inspirations/1")));
    // Nothing can pop the page any more, so the waiting task has to be ended here with an invalid
    // value, or it would hang.
    router.reset();
    test::finish(opened);
    EXPECT_FALSE(opened.value()->isValid());
}

// A refusing guard keeps its page and runs its leave; once it lets go, the page pops.
TEST(RouterView, PopGuardKeepsAPageUntilItLetsGo) {
    RouterFixture fixture;
    AppRouter router(fixture.config());
    RouterView view(router);
    view.resize(400, 300);
    view.show();
    router.push(QStringLiteral("/inspirations/1"));
    router.push(QStringLiteral("/inspirations/2"));
    // The guard is tied to this widget, the page of /inspirations/2, and not to the router as a
    // whole.
    QWidget* guarded = view.currentPage();
    bool dirty = true;
    int leaves = 0;
    // Returning true lets the page go. The counter rises only on a refusal, so it tells how often
    // the guard held the page back.
    guardRoutePop(guarded, [&] {
        if (dirty) {
            ++leaves;
        }
        return !dirty;
    });
    EXPECT_FALSE(router.pop());
    EXPECT_EQ(leaves, 1);
    EXPECT_EQ(view.currentPage(), guarded);
    // Escape goes through the same guard.
    EXPECT_TRUE(popTopMostRoute(router));
    // popTopMostRoute() reports true although the page stays, whereas router.pop() reported false
    // for the same refusal: the back step was used up by the guard.
    EXPECT_EQ(leaves, 2);
    EXPECT_EQ(view.currentPage(), guarded);
    dirty = false;
    EXPECT_TRUE(router.pop());
    EXPECT_EQ(router.path(), QStringLiteral("/inspirations/1"));
    // The guard went with its page: the page below pops freely.
    EXPECT_TRUE(router.pop());
    // Still 2: neither the allowed pop nor the one of the page below counted as a refusal.
    EXPECT_EQ(leaves, 2);
}

TEST(RouterView, ShellWrapsItsPagesAndPopKeepsPageState) {
    RouterFixture fixture;
    AppRouter router(fixture.config());
    RouterView view(router);
    view.resize(400, 300);
    view.show();
    auto* scaffold = view.findChild<QWidget*>(QStringLiteral("scaffold"));
    ASSERT_NE(scaffold, nullptr);
    auto* home = view.findChild<QLabel*>(QStringLiteral("page:/verdane"));
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(scaffold->isAncestorOf(home));
    // A marker for page state. A rebuilt page would show its pattern again, so finding this text
    // after the pop proves that the same widget was kept.
    home->setText(QStringLiteral("scrolled state"));

    router.push(QStringLiteral("/inspirations/9"));
    EXPECT_EQ(view.currentPage()->objectName(), QStringLiteral("page:/inspirations/:id"));
    EXPECT_TRUE(view.currentPage()->isVisible());
    router.pop();
    EXPECT_EQ(view.currentPage(), home);
    EXPECT_EQ(home->text(), QStringLiteral("scrolled state"));

    // /register is declared outside the shell, so the new page must not sit in the scaffold, and
    // the scaffold itself is no longer needed.
    router.go(QStringLiteral("/register"));
    EXPECT_EQ(view.currentPage()->objectName(), QStringLiteral("page:/register"));
    EXPECT_FALSE(scaffold->isAncestorOf(view.currentPage()));
    // The scaffold does not have to be gone as soon as go() returns, so the loop runs until it is.
    // The check that counts is the next one, since this result is not used.
    test::spinUntil([&] { return view.findChild<QWidget*>(QStringLiteral("scaffold")) == nullptr; });
    EXPECT_EQ(view.findChild<QWidget*>(QStringLiteral("scaffold")), nullptr);
}

// A modal page lies over the whole view while the page below stays shown under it;
// a page pushed over the modal one covers both, and popping brings them back in turn.
TEST(RouterView, ModalPageLiesOverThePageBelowIt) {
    RouterFixture fixture;
    AppRouter router(fixture.config());
    RouterView view(router);
    view.resize(400, 300);
    view.show();
    auto* home = view.findChild<QLabel*>(QStringLiteral("page:/verdane"));
    ASSERT_NE(home, nullptr);

    router.push(QStringLiteral("/inspirations/new"));
    QWidget* modal = view.currentPage();
    ASSERT_NE(modal, nullptr);
    EXPECT_EQ(modal->objectName(), QStringLiteral("modal:/inspirations/new"));
    EXPECT_TRUE(modal->isVisible());
    EXPECT_TRUE(home->isVisible());
    // The modal page takes the full rectangle of the view, not just the content area inside the
    // scaffold.
    EXPECT_EQ(modal->geometry(), view.rect());
    EXPECT_EQ(view.pageIndexOf(modal), 1);
    // The overlay has to follow the view when it is resized, or a strip of the page below would be
    // left uncovered.
    view.resize(500, 360);
    EXPECT_EQ(modal->geometry(), view.rect());

    router.push(QStringLiteral("/inspirations/4"));
    EXPECT_EQ(view.currentPage()->objectName(), QStringLiteral("page:/inspirations/:id"));
    EXPECT_TRUE(view.currentPage()->isVisible());
    // An ordinary page hides what is under it, so both the modal page and the page beneath that
    // one disappear until it is popped.
    EXPECT_FALSE(modal->isVisible());
    EXPECT_FALSE(home->isVisible());

    router.pop();
    EXPECT_EQ(view.currentPage(), modal);
    EXPECT_TRUE(modal->isVisible());
    EXPECT_TRUE(home->isVisible());
    EXPECT_EQ(modal->geometry(), view.rect());

    router.pop();
    EXPECT_EQ(view.currentPage(), home);
    EXPECT_FALSE(modal->isVisible());
}

// Which transition a page change starts, and over which area.
TEST(RouterView, PageChangesFadeForwardsAndBackUnlessMotionIsReduced) {
    for (bool motion : {true, false}) {
        RouterFixture fixture;
        AppRouter router(fixture.config());
        QWidget root;
        // Published on the root before the view is created beneath it, so the setting is in place
        // when the first page is built.
        AppElegantMotionScope::publish(&root, motion);
        auto* view = new RouterView(router, &root);
        root.resize(400, 300);
        view->resize(400, 300);
        root.show();
        EXPECT_EQ(view->findChild<PageTransition*>(), nullptr) << "the first page just shows";
        auto* scaffold = view->findChild<QWidget*>(QStringLiteral("scaffold"));
        ASSERT_NE(scaffold, nullptr);

        // Searches again on each call, because a transition is removed when it ends and a stored
        // pointer would then dangle.
        auto running = [&] { return view->findChild<PageTransition*>(); };
        router.push(QStringLiteral("/inspirations/9"));
        // With reduced motion the page changes at once, and the checks below have no transition to
        // look at.
        if (!motion) {
            EXPECT_EQ(running(), nullptr);
            continue;
        }
        ASSERT_NE(running(), nullptr);
        EXPECT_EQ(running()->direction(), PageTransition::Direction::forwards);
        // Inside the shell only the content area moves; the scaffold stays.
        EXPECT_TRUE(scaffold->isAncestorOf(running()));
        EXPECT_TRUE(test::spinUntil([&] { return running() == nullptr; }));

        router.pop();
        ASSERT_NE(running(), nullptr);
        EXPECT_EQ(running()->direction(), PageTransition::Direction::backwards);
        // Waiting for some progress first shows that the backward transition really plays, and is
        // not just created and dropped. The null check covers it ending between two polls.
        EXPECT_TRUE(test::spinUntil([&] { return running() && running()->progress() > 0; }));
        EXPECT_TRUE(test::spinUntil([&] { return running() == nullptr; }));

        router.go(QStringLiteral("/register"));
        ASSERT_NE(running(), nullptr);
        // The change leaves the shell, so the transition belongs to the whole view and not to the
        // content area.
        EXPECT_EQ(running()->parentWidget(), view);
        EXPECT_TRUE(test::spinUntil([&] { return running() == nullptr; }));
        EXPECT_TRUE(view->currentPage()->isVisible());
    }
}

TEST(RoutePathSync, PublishesThePathOnceAfterABurst) {
    RouterFixture fixture;
    AppRouter router(fixture.config());
    // Starts at a path the signed-in router is not on, so the first published value is certain to
    // be a change.
    auto path = std::make_shared<StateController<QString>>(QStringLiteral("/login"));
    int changes = 0;
    QObject::connect(path.get(), &StateNotifierBase::stateChanged, [&] { ++changes; });
    RoutePathSync sync(router, path);
    router.push(QStringLiteral("/inspirations/1?x=1"));
    router.push(QStringLiteral("/practice/checkins/history"));
    // Neither push has been published yet: publishing waits for the event loop, which is how the
    // two changes collapse into one.
    EXPECT_EQ(path->state(), QStringLiteral("/login"));
    ASSERT_TRUE(test::spinUntil([&] { return changes > 0; }));
    EXPECT_EQ(path->state(), QStringLiteral("/practice/checkins/history"));
    // A single change means that the path in between, /inspirations/1, was never seen by
    // listeners.
    EXPECT_EQ(changes, 1);
    sync.dispose();
    router.go(QStringLiteral("/verdane"));
    // The condition is never true, so this just runs the loop for a short while, long enough for a
    // late publish to show up after dispose().
    test::spinUntil([] { return false; }, 50);
    EXPECT_EQ(path->state(), QStringLiteral("/practice/checkins/history"));
}

}  // namespace
}  // namespace verdane
