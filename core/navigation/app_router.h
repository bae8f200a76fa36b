#pragma once
// The navigation state: a stack of resolved locations. `go` replaces the stack,
// `push` adds a page over the current one, `pop` removes the top page.
#include "core/navigation/route_matcher.h"

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <memory>

namespace verdane {

class RoutePopWait;

class AppRouter : public QObject {
    Q_OBJECT
public:
    // Asked before the top page is popped: true lets it go. A page that answers
    // false keeps its place and runs its own leave (it pops itself when done).
    using PopGuard = std::function<bool()>;

    explicit AppRouter(RouterConfig config, QObject* parent = nullptr);
    ~AppRouter() override;

    void go(const QString& location, const QVariant& extra = {});
    void push(const QString& location, const QVariant& extra = {});
    // Pushes like `push` and completes once that page has left the stack: with
    // the result its pop gave, or an invalid value when it went another way
    // (replaced, a `go`, the router gone).
    QCoro::Task<QVariant> pushForResult(const QString& location, const QVariant& extra = {});
    // Replaces the top page, so that pages opened one from another do not pile up.
    void replace(const QString& location, const QVariant& extra = {});
    bool canPop() const { return stack_.size() > 1; }
    // Pops the top page unless its guard refuses; `result` goes to whoever
    // pushed it for a result. True when the page was popped.
    bool pop(const QVariant& result = {});
    // The guard of the page at `index` of the stack, replacing an earlier one;
    // it goes with that page. An empty guard removes it.
    void setPopGuard(int index, PopGuard guard);
    // Runs the redirects again for the current location (after sign-in changes).
    void refresh();

    // The pages shown, bottom first; never empty once constructed.
    const std::vector<RouteMatch>& stack() const { return stack_; }
    const RouteMatch& current() const { return stack_.back(); }
    // Location of the top page: path and query.
    QString location() const { return current().state.location; }
    // Path of the top page without query.
    QString path() const { return current().state.path; }
    const RouterConfig& config() const { return *config_; }
    const RouteMatcher& matcher() const { return *matcher_; }

Q_SIGNALS:
    // After every change of the stack.
    void changed();

private:
    struct Entry {
        std::shared_ptr<RoutePopWait> wait;  // set by pushForResult
        PopGuard guard;
    };
    void pushEntry(const QString& location, const QVariant& extra, std::shared_ptr<RoutePopWait> wait);
    static void settle(Entry& entry, const QVariant& result);

    std::unique_ptr<RouterConfig> config_;
    std::unique_ptr<RouteMatcher> matcher_;
    std::vector<RouteMatch> stack_;
    std::vector<Entry> entries_;  // one per stack page
};

}  // namespace verdane
