#pragma once
// The update page's confirmation before installing: "Install update" or "Not now".
#include <QCoroTask>

class QWidget;

namespace verdane {

// True only when the user confirmed. `windows` chooses the Windows text.
QCoro::Task<bool> showUpdateInstallDialog(QWidget* context, bool windows);

}  // namespace verdane
