/*
 * Pushes the diagnostics page and suspends until the router's stack has become shorter than it was
 * just after the push. With no RouterView for the context it finishes at once and pushes nothing.
 */
#include "core/diagnostics/views/open_diagnostics.h"

#include "core/diagnostics/views/diagnostic_page.h"
#include "core/navigation/app_router.h"
#include "core/navigation/router_view.h"

#include <QPointer>
#include <qcorosignal.h>

namespace verdane {

PageBuilder diagnosticPageBuilder() {
    return [](const RouteState&) -> QWidget* { return new DiagnosticPage(); };
}

QCoro::Task<> openDiagnostics(QWidget* context) {
    RouterView* view = RouterView::of(context);
    if (view == nullptr) {
        co_return;
    }
    QPointer<AppRouter> router(&view->router());
    router->push(kDiagnosticsRoutePath);
    const std::size_t depth = router->stack().size();
    // A change that leaves the stack at depth or deeper, such as another page on top, keeps the
    // wait going.
    while (router && router->stack().size() >= depth) {
        auto changed = qCoro(router.data(), &AppRouter::changed);
        co_await std::move(changed);
    }
}

}  // namespace verdane
