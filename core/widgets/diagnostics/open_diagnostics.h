#pragma once
// How the diagnostics page is reached: pushed over the current page, signed in or not,
// without a location of its own.
#include <QCoroTask>

class QWidget;

namespace verdane {

// Pushes the diagnostics page; completes when it has been closed.
QCoro::Task<> openDiagnostics(QWidget* context);

}  // namespace verdane
