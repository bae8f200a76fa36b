/*
 * Closes a page from a zero-delay timer, so the caller's own work finishes before the page goes.
 */
#include "features/course_services/presentation/widgets/course_service_leave.h"

#include "core/navigation/router_view.h"
#include "core/widgets/dialogs/app_page_route.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace verdane {

void closeCourseServicePage(QWidget* page, std::function<bool()> stillMayGo) {
    QPointer<QWidget> shown(page);
    QTimer::singleShot(0, page, [shown, stillMayGo = std::move(stillMayGo)] {
        // The page may be gone by now, and it is checked first because `stillMayGo` may use it.
        if (!shown || !stillMayGo()) {
            return;
        }
        RouterView* view = RouterView::of(shown);
        if (view && view->pageIndexOf(shown) >= 0) {
            view->router().pop();
        } else if (AppPageRoute* route = AppPageRoute::of(shown)) {
            route->close();
        }
    });
}

}  // namespace verdane
