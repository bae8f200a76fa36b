#pragma once
// The "report to support" button of the diagnostics page and the
// error-details dialog. Signed-in users only. Pressing it hands the report to
// `diagnosticSupportOpenerProvider` (to copy or save it, or to send it to support).
#include "core/diagnostics/support_diagnostic.h"
#include "core/platform/owned_tasks.h"

#include <QPushButton>

#include <functional>

namespace verdane {

class DiagnosticSupportAction : public QPushButton {
    Q_OBJECT
public:
    // `produce` makes the support diagnostic when the button is pressed.
    explicit DiagnosticSupportAction(std::function<SupportDiagnostic()> produce, QWidget* parent = nullptr);

    static QString label(const QLocale& locale);

protected:
    bool event(QEvent* event) override;

private:
    void resolve();
    void syncLook();
    void open();

    std::function<SupportDiagnostic()> produce_;
    QMetaObject::Connection userConnection_;
    bool resolved_ = false;
    OwnedTasks tasks_;
};

}  // namespace verdane
