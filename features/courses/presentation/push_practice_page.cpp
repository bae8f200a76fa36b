/*
 * Opens course pages and plain app routes through the router view found from a widget. Without a
 * router view the push gives an empty QVariant and the plain route is ignored.
 */
#include "features/courses/presentation/push_practice_page.h"

#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"

namespace verdane {

QCoro::Task<QVariant> pushPracticePage(QWidget* context, RouteViewBuilder builder) {
    static qint64 pushed = 0;
    RouterView* view = RouterView::of(context);
    if (!view) {
        co_return QVariant();
    }
    // Raised before use, so the first push opens "/practice/page/1".
    ++pushed;
    auto opened = view->router().pushForResult(QStringLiteral("/practice/page/") + QString::number(pushed),
                                               QVariant::fromValue(std::move(builder)));
    co_return co_await std::move(opened);
}

void openCourseRoute(QWidget* context, const QString& location) {
    if (RouterView* view = RouterView::of(context)) {
        view->router().push(location);
    }
}

}  // namespace verdane
