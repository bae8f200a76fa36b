#pragma once
// What "report to support" offers until the app can send messages to
// support: the support report to copy or to save as its attachment file.
#include "core/diagnostics/support_diagnostic.h"
#include "core/widgets/dialogs/app_adaptive_dialog.h"

#include <QCoroTask>

#include <functional>

class QLabel;
class QPushButton;

namespace verdane {

class DiagnosticSupportDialog : public AppAdaptiveAlertDialog {
    Q_OBJECT
public:
    using ClipboardWriter = std::function<bool(const QString&)>;

    DiagnosticSupportDialog(SupportDiagnostic diagnostic, QWidget* context, ClipboardWriter clipboard);

    const SupportDiagnostic& diagnostic() const { return diagnostic_; }
    void copyReport();
    QCoro::Task<> saveReport();

private:
    struct Parts;
    DiagnosticSupportDialog(SupportDiagnostic diagnostic, QWidget* context, ClipboardWriter clipboard, Parts parts);
    static Parts makeParts(QWidget* context);
    void showStatus(const QString& text);

    SupportDiagnostic diagnostic_;
    ClipboardWriter clipboard_;
    QLabel* status_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* copy_ = nullptr;
};

// Opens the dialog over `context`'s window; completes when it closes.
QCoro::Task<> showDiagnosticSupportDialog(QWidget* context, const SupportDiagnostic& diagnostic);

}  // namespace verdane
