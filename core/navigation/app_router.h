#pragma once
// The navigation state: a stack of resolved locations. `go` replaces the stack,
// `push` adds a page over the current one, `pop` removes the top page.
#include "core/navigation/route_matcher.h"

#include <QObject>

#include <memory>

namespace verdane {

class AppRouter : public QObject {
    Q_OBJECT
public:
    explicit AppRouter(RouterConfig config, QObject* parent = nullptr);

    void go(const QString& location, const QVariant& extra = {});
    void push(const QString& location, const QVariant& extra = {});
    // Replaces the top page, so that pages opened one from another do not pile up.
    void replace(const QString& location, const QVariant& extra = {});
    bool canPop() const { return stack_.size() > 1; }
    void pop();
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
    std::unique_ptr<RouterConfig> config_;
    std::unique_ptr<RouteMatcher> matcher_;
    std::vector<RouteMatch> stack_;
};

}  // namespace verdane
