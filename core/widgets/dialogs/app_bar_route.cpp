/*
 * Finds what a back button should close for a given widget. The kinds of route are tried in a
 * fixed order, and the returned callback keeps guarded pointers, so calling it after its target
 * has gone does nothing.
 */
#include "core/widgets/dialogs/app_bar_route.h"

#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"
#include "core/widgets/dialogs/app_page_route.h"

#include <QPointer>

namespace verdane {

std::optional<AppBarRoute> appBarRouteOf(const QWidget* inside) {
    QPointer<const QWidget> guard(inside);
    if (AppDialogRoute::of(inside)) {
        return AppBarRoute{true, [guard] {
                               if (guard)
                                   dismissAppDialog(guard);
                           }};
    }
    // Tested before the router, because a page route lies inside a router page and the lookup
    // below would find that page instead.
    if (AppPageRoute* page = AppPageRoute::of(inside)) {
        return AppBarRoute{true, [route = QPointer<AppPageRoute>(page)] {
                               if (route)
                                   route->close();
                           }};
    }
    QPointer<RouterView> view(RouterView::of(inside));
    if (!view) {
        return std::nullopt;
    }
    const int index = view->pageIndexOf(inside);
    if (index < 0) {
        return std::nullopt;
    }
    // With three pages on the stack only index 2 may pop; a covered page's callback does nothing.
    return AppBarRoute{index > 0, [view, guard] {
                           // Only the page on top goes back.
                           if (view && guard && view->pageIndexOf(guard) == int(view->router().stack().size()) - 1 &&
                               view->router().canPop()) {
                               view->router().pop();
                           }
                       }};
}

}  // namespace verdane
