/*
 * Shows the diagnostics page over the given context and completes once it has closed; a null
 * context does nothing.
 */
#include "core/widgets/diagnostics/open_diagnostics.h"

#include "core/widgets/diagnostics/diagnostic_page.h"
#include "core/widgets/dialogs/app_page_route.h"

namespace verdane {

QCoro::Task<> openDiagnostics(QWidget* context) {
    if (context == nullptr) {
        co_return;
    }
    auto shown = pushAppPage(context, new DiagnosticPage());
    co_await std::move(shown);
}

}  // namespace verdane
