#pragma once
// What the "report to support" button does with its report. By default it
// offers the report to copy or to save; the messages feature, which can send
// it to support, fills in its composer.
#include "core/di/provider.h"
#include "core/diagnostics/support_diagnostic.h"

#include <QCoroTask>

#include <functional>

class QWidget;

namespace verdane {

// `userId`: the account the report was made for.
using DiagnosticSupportOpener = std::function<QCoro::Task<>(QWidget* context, SupportDiagnostic diagnostic, QString userId)>;
extern const Provider<DiagnosticSupportOpener> diagnosticSupportOpenerProvider;

}  // namespace verdane
