#pragma once
// Which stage label and which advice the diagnostics page shows for one
// result of a connection check.
#include "core/diagnostics/network_diagnostic.h"
#include "core/widgets/diagnostics/diagnostic_page_texts.h"

#include <QLocale>

namespace verdane {

DiagnosticPageText diagnosticStage(const NetworkDiagnostic& result);
// The advice for a result that did not pass.
QString diagnosticAdvice(const QLocale& locale, const NetworkDiagnostic& result);

}  // namespace verdane
