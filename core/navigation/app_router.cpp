#include "core/navigation/app_router.h"

namespace verdane {

AppRouter::AppRouter(RouterConfig config, QObject* parent)
    : QObject(parent),
      config_(std::make_unique<RouterConfig>(std::move(config))),
      matcher_(std::make_unique<RouteMatcher>(*config_)) {
    stack_.push_back(matcher_->resolve(config_->initialLocation));
}

void AppRouter::go(const QString& location, const QVariant& extra) {
    stack_.clear();
    stack_.push_back(matcher_->resolve(location, extra));
    Q_EMIT changed();
}

void AppRouter::push(const QString& location, const QVariant& extra) {
    stack_.push_back(matcher_->resolve(location, extra));
    Q_EMIT changed();
}

void AppRouter::replace(const QString& location, const QVariant& extra) {
    stack_.back() = matcher_->resolve(location, extra);
    Q_EMIT changed();
}

void AppRouter::pop() {
    if (!canPop()) {
        return;
    }
    stack_.pop_back();
    Q_EMIT changed();
}

void AppRouter::refresh() {
    const RouteMatch& top = current();
    RouteMatch again = matcher_->resolve(top.state.location, top.state.extra);
    if (again.state.location == top.state.location && again.route == top.route) {
        return;
    }
    go(again.state.location, again.state.extra);
}

}  // namespace verdane
