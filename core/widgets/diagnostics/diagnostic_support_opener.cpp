/*
 * Provides the default opener, which shows the report in the copy-or-save dialog and ignores the
 * user id, since that dialog sends nothing.
 */
#include "core/widgets/diagnostics/diagnostic_support_opener.h"

#include "core/widgets/diagnostics/diagnostic_support_dialog.h"

namespace verdane {

const Provider<DiagnosticSupportOpener> diagnosticSupportOpenerProvider{
    "diagnosticSupportOpenerProvider", [](Ref&) {
        return std::make_shared<DiagnosticSupportOpener>([](QWidget* context, SupportDiagnostic diagnostic, QString) {
            return showDiagnosticSupportDialog(context, diagnostic);
        });
    }};

}  // namespace verdane
