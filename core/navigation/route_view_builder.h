#pragma once
// A view handed to a route as its navigation's extra value, for pages that
// are opened with a ready-made view instead of a path of their own.
#include <QMetaType>
#include <QVariant>

#include <functional>

class QWidget;

namespace verdane {

using RouteViewBuilder = std::function<QWidget*()>;

// The builder an extra value carries, or an empty function.
inline RouteViewBuilder routeViewBuilderOf(const QVariant& extra) {
    return extra.canConvert<RouteViewBuilder>() ? extra.value<RouteViewBuilder>() : RouteViewBuilder{};
}

}  // namespace verdane

Q_DECLARE_METATYPE(verdane::RouteViewBuilder)
