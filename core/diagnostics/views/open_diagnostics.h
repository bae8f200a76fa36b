#pragma once
// How the diagnostics page is reached: its route's page builder, and
// openDiagnostics, which pushes it over the current page.
#include "core/navigation/route.h"

#include <QCoroTask>

class QWidget;

namespace verdane {

inline const QString kDiagnosticsRoutePath = QStringLiteral("/diagnostics");

// The page of kDiagnosticsRoutePath, over the container's diagnostics store.
PageBuilder diagnosticPageBuilder();

// Pushes the diagnostics page; completes when it has been closed.
QCoro::Task<> openDiagnostics(QWidget* context);

}  // namespace verdane
